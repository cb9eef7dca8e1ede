// Where a dialog or prompt goes on the screen: plain geometry, so that every case can be checked
// without a window. Rectangles are in screen pixels; a window's frame is its outer rectangle, title
// bar and borders included.
#pragma once

#include <vector>

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/kvplatform_export.h"

namespace kv {

// The top-left corner of a frame of `frame` centred on `over`, moved inside `available` where it
// would leave it. A frame larger than `available` keeps its top-left corner in it, so its title bar
// stays within reach.
KVPLATFORM_EXPORT QPoint FramePositionOver(QSize frame, QRect over, QRect available);

// The top-left corner, inside `available`, for a frame the size of `wanted` that covers none of
// `keepFree`, as near to `wanted` as can be; where every place covers one of them, the place that
// covers the least of them.
KVPLATFORM_EXPORT QPoint FramePositionBeside(QRect wanted, QRect available, const std::vector<QRect>& keepFree);

// Window > Cascade: the frames, in the order given, one `step` lower and further right than the one
// before, from the top-left corner of `area`, starting again at the top once a frame's title would
// leave the area. Each frame keeps its size but grows to its minimum and shrinks to what the area
// leaves it from its place, never below its minimum.
KVPLATFORM_EXPORT std::vector<QRect> CascadeFrames(const std::vector<QSize>& sizes, const std::vector<QSize>& minimums,
                                                   QRect area, int step);

// Window > Tile: the frames side by side in rows that fill `area`, in the order given. Each row is as
// high as the highest minimum in it and each frame at least as wide as its own; what is left is
// shared out equally. The number of frames a row is the one that leaves the frame with the least
// room the most. Where the minimums cannot all fit, a frame keeps its minimum, moved back inside the
// area, and frames overlap.
KVPLATFORM_EXPORT std::vector<QRect> TileFrames(const std::vector<QSize>& minimums, QRect area);

}  // namespace kv
