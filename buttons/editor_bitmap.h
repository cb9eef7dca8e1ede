// The button's pictures while it lives inside a dialog editor: they come from the resources being
// edited, which the editor hands out through the load routine it gave to LISTCLASSES.
#pragma once

#include <cstdint>
#include <optional>

#include <QPixmap>

#include "buttons/global_memory.h"
#include "buttons/picture_handles.h"
#include "buttons/zkctrl_export.h"

namespace kv {

// Resource types and names given as numbers, as the old MAKEINTRESOURCE spelled them.
inline const char* IntResource(std::uint16_t number) {
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(number));
}
inline bool IsIntResource(const char* name) {
  return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF;
}
inline std::uint16_t IntResourceNumber(const char* name) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(name));
}
inline constexpr std::uint16_t RT_BITMAP = 2;

// The editor's routine: a global block holding a copy of the resource's bytes (the caller frees
// it), or 0 when the edited resources have no such resource. Called on the UI thread.
using EditorLoadRoutine = GlobalHandle (*)(const char* type, const char* name);

// Kept from LISTCLASSES until the library is unloaded; a later LISTCLASSES replaces it.
ZKCTRL_EXPORT void SetEditorLoadRoutine(EditorLoadRoutine routine);
ZKCTRL_EXPORT EditorLoadRoutine CurrentEditorLoadRoutine();

// LoadEditorBitmap as a picture: nullopt when no editor is known, it has no such bitmap, or the
// bitmap is not an uncompressed one with the 40-byte header. The editor's block is freed.
ZKCTRL_EXPORT std::optional<QPixmap> LoadEditorPixmap(int id);

}  // namespace kv

extern "C" {
// The editor's bitmap `id` as a new bitmap handle (the caller deletes it), 0 when there is none.
ZKCTRL_EXPORT kv::PictureHandle LoadEditorBitmap(std::uint16_t id);
}
