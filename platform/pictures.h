// Bitmaps and icons by resource number or name, compiled in with the Qt resource system:
// a library's own under ":/<module>/bitmaps/N.png", the program's under ":/kvpro/...".
#pragma once

#include <optional>

#include <QIcon>
#include <QPixmap>
#include <QString>

#include "platform/kvplatform_export.h"

namespace kv {

// The bitmap resource `id` of a module ("zkctrl", "kvpro", "kvlib2") as drawn, one pixel per
// picture pixel, or nullopt when it has none.
KVPLATFORM_EXPORT std::optional<QPixmap> LoadModuleBitmap(const QString& module, int id);
// The icon resource `name` ("AA_1", "PLAY1", ...) of a module as it shows here (LoadPicture); a
// null pixmap when missing.
KVPLATFORM_EXPORT QPixmap LoadModuleIcon(const QString& module, const QString& name);

// Every picture is drawn at 1x and in finer sets, "name@1.25x.png" and so on: pixels per picture
// pixel, and the suffix.
struct PictureSet {
  double ratio;
  const char* suffix;
};
inline constexpr PictureSet kPictureSets[] = {{1, ""}, {1.25, "@1.25x"}, {1.5, "@1.5x"}, {2, "@2x"}, {3, "@3x"}};

// How much larger than drawn the pictures show beside the application's font: the growth of its
// layout unit over the standard 2 pixels, down to a drawn set, never below 1. Picture buttons
// grow with a large font so that they keep their place among the texts and fields around them.
KVPLATFORM_EXPORT double PictureScale();
// The picture at `path` (a resource path without ".png") shown `scale` times its drawn size on
// this screen: the set that has as many pixels as the screen shows, or the next finer one, its
// device pixel ratio set so that it measures `scale` times the drawn picture in pixels. nullopt
// when there is no such picture.
KVPLATFORM_EXPORT std::optional<QPixmap> LoadPicture(const QString& path, double scale);

// The module whose bitmaps a button created in this process falls back on ("kvpro" in the program).
KVPLATFORM_EXPORT void SetApplicationModule(const QString& module);
KVPLATFORM_EXPORT QString ApplicationModule();

// The screen the old button picked its picture set by: lines and colours.
struct DisplayInfo {
  int screenHeight = 1080;
  int colours = 1 << 24;
};
KVPLATFORM_EXPORT DisplayInfo CurrentDisplay();
KVPLATFORM_EXPORT void SetDisplayForTesting(std::optional<DisplayInfo> display);

}  // namespace kv
