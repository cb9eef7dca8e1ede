// "PURGING": the notice shown while the empty patterns are squeezed out of the document.
#pragma once

#include <memory>

#include <QWidget>

namespace kv {

// Shows the notice over `frame` and paints it at once (the purge that follows does not return to
// the event loop); the notice goes when the answer is destroyed.
std::unique_ptr<QWidget> ShowPurgingNotice(QWidget* frame);

}  // namespace kv
