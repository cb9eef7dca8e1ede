// How the picture button finds its faces: by its control id, in the library's own bitmaps, then
// the dialog editor's or the application's, then the generic face; and how it greys a face.
#pragma once

#include <cstdint>
#include <optional>

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "platform/pictures.h"

namespace kv {

inline constexpr int kNormalBase = 1000, kLowResolutionBase = 2000, kPushedOffset = 2000;
inline const QString kButtonModule = QStringLiteral("zkctrl");

// 1000 on a VGA-class display, 2000 with fewer than 480 lines or fewer than 16 colours.
int FaceBase(const DisplayInfo& display);

// The bitmap `number` of a module as it shows here: the drawn set for this screen and the
// application's font (LoadPicture, PictureScale).
std::optional<QPixmap> LoadButtonBitmap(const QString& module, int number);

// True when the widget's parent chain ends at a window of class "rwswnd" (the dialog editor).
bool InsideDialogEditor(const QWidget* widget);

// The face for picture `number` of a button with control id `id`: the library's bitmap, else the
// editor's (inside the dialog editor) or the application's, else the library's generic face
// number - id. A null pixmap only when the library's own pictures are missing.
QPixmap ResolveFace(int number, int id, const QWidget* parent);

// The disabled face: a grey fill, then the face combined with the 8 x 8 pattern as
// destination AND (pattern OR source). `origin` is where the face's top-left pixel sits in the
// button, which fixes the pattern's phase (the pattern repeats from the button's corner).
QImage DisabledFace(const QImage& face, const QImage& pattern, QPoint origin);

}  // namespace kv
