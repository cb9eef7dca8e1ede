// Bitmaps and icons by resource number or name, compiled in with the Qt resource system:
// a library's own under ":/<module>/bitmaps/N.png", the program's under ":/kvpro/...".
#pragma once

#include <optional>

#include <QIcon>
#include <QPixmap>
#include <QString>

#include "platform/kvplatform_export.h"

namespace kv {

// The bitmap resource `id` of a module ("zkctrl", "kvpro", "kvlib2"), or nullopt when it has none.
KVPLATFORM_EXPORT std::optional<QPixmap> LoadModuleBitmap(const QString& module, int id);
// The icon resource `name` ("AA_1", "PLAY1", ...) of a module; a null pixmap when missing.
KVPLATFORM_EXPORT QPixmap LoadModuleIcon(const QString& module, const QString& name);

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
