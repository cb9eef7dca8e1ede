// Modal dialogs, message boxes and file dialogs own the program until they close. Mouse and keys
// cannot get past them, but an assistive tool's action, a menu item pressed through the
// accessibility bus or a posted command can: every such way in asks here first. UI thread only.
#pragma once

#include <functional>

#include <QWidget>

#include "platform/kvplatform_export.h"

namespace kv {

// The modal window that `target` is not part of and that keeps it from taking input, or nullptr.
// A window inside the top modal one (its own message box, a combo box's list) is not blocked.
KVPLATFORM_EXPORT QWidget* BlockingModalWindow(const QWidget* target);

// True when `target` is blocked: the action is refused with a beep, as a click on a window
// behind a modal dialog is.
KVPLATFORM_EXPORT bool RefusedWhileModal(const QWidget* target);

// Runs `action` from the event loop, after the caller has returned, unless `target` is gone or
// blocked by then: an assistive tool's press must not wait for a dialog its click opens.
KVPLATFORM_EXPORT void PostUnlessModal(QWidget* target, std::function<void()> action);

}  // namespace kv
