// Bitmaps and cursors by 16-bit handle, as the old graphics objects were handed between the button
// library and a dialog editor: the blocks of the editor interface hold these handles, and whoever
// receives one deletes it. One table in the process, in this library.
//
// Exported with C names so a host that loads the library with QLibrary can resolve them.
// UI thread only.
#pragma once

#include <cstdint>

#include <QCursor>
#include <QPixmap>

#include "buttons/zkctrl_export.h"

namespace kv {
using PictureHandle = std::uint16_t;

// A new handle for a copy of the picture; 0 when the table is full.
ZKCTRL_EXPORT PictureHandle CreateBitmapHandle(const QPixmap& bitmap);
ZKCTRL_EXPORT PictureHandle CreateCursorHandle(const QCursor& cursor);
}  // namespace kv

extern "C" {
// The bitmap or cursor a handle stands for; nullptr when the handle is not one of that kind.
ZKCTRL_EXPORT const QPixmap* ZkBitmapOf(kv::PictureHandle handle);
ZKCTRL_EXPORT const QCursor* ZkCursorOf(kv::PictureHandle handle);
// Deletes the object: 1, or 0 when the handle named none.
ZKCTRL_EXPORT int ZkDeleteObject(kv::PictureHandle handle);
// Tests: the number of live objects, to see that every handle handed over is deleted.
ZKCTRL_EXPORT std::uint32_t ZkLivePictureObjects();
}  // extern "C"
