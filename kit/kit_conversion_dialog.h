// "CONVERT": the drum kit conversion dialog. The user loads a destination kit (or a saved
// conversion), says which destination line each line of the current kit becomes, and OK rewrites
// every pattern and replaces the kit.
#pragma once

#include <QWidget>

#include "kit/kit_conversion.h"

namespace kv {

class FrameServices;

// Ids of the dialog's controls.
inline constexpr int kConversionList = 3001;
inline constexpr int kConversionNewButton = 3003;
inline constexpr int kConversionLoadButton = 3004;
inline constexpr int kConversionSaveAsButton = 3005;
inline constexpr int kConversionFromField = 3006;
inline constexpr int kConversionToList = 3007;
inline constexpr int kConversionDescriptionEdit = 3008;

// Runs the dialog modally, owned by `owner`, on the conversion state that outlives it. OK with a
// destination kit converts the document of `frame` and repaints its open pattern windows; the
// caller refills the kit window afterwards.
void RunKitConversionDialog(QWidget* owner, FrameServices& frame, ConversionState& state);

}  // namespace kv
