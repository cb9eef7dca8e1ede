// The old fonts by face name, mapped to what today's desktops have.
#pragma once

#include <QFont>
#include <QString>

#include "platform/kvplatform_export.h"

namespace kv {

// "Helv" and "MS Sans Serif" become the desktop's sans-serif face, "Arial" a metric-compatible one.
KVPLATFORM_EXPORT QFont OldFont(const QString& face, int pointSize, bool bold = false);
// A font of the given pixel height (the old logical fonts with a height in pixels).
KVPLATFORM_EXPORT QFont OldPixelFont(const QString& face, int pixelHeight, bool bold = false);

}  // namespace kv

class QFontMetrics;

namespace kv {

// The old average character width: the mean advance of the 52 letters, rounded, as the old
// platform measured its dialog base units. Wider than Qt's averageCharWidth for most faces, so
// texts laid out in these units fit their controls.
KVPLATFORM_EXPORT int AverageCharWidth(const QFontMetrics& metrics);

}  // namespace kv
