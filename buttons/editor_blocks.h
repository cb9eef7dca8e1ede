// The byte layout of the blocks the button library and the dialog editor exchange (all numbers
// little-endian; docs/formats/zkctrl-editor.md). The "far address" fields hold routine handles
// (routine_handles.h), the bitmap and cursor fields picture handles (picture_handles.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv::editor {

// Class list, the answer of LISTCLASSES.
inline constexpr std::size_t kClassListSize = 34;
inline constexpr std::size_t kListCount = 0, kListInfo = 2, kListStyle = 6, kListFlags = 10, kListClass = 14;
inline constexpr std::size_t kClassNameSize = 20;

// Class description, the answer of ZkCtrlInfo.
inline constexpr std::size_t kClassInfoSize = 560;
inline constexpr std::size_t kInfoVersion = 0, kInfoTypeCount = 2, kInfoClass = 4, kInfoTitle = 24, kInfoReserved = 118,
                             kInfoTypes = 128;
inline constexpr std::size_t kTitleSize = 94, kReservedSize = 10;
inline constexpr std::uint16_t kInterfaceVersion = 0x0100;

// Control type record, two of them at kInfoTypes.
inline constexpr std::size_t kTypeRecordSize = 36;
inline constexpr std::size_t kTypeType = 0, kTypeWidth = 2, kTypeHeight = 4, kTypeStyle = 6, kTypeDescription = 10,
                             kTypeBitmap = 32, kTypeCursor = 34;
inline constexpr std::size_t kDescriptionSize = 22;
// 63 x 39 with the high bit set: the size is in pixels, not dialog units.
inline constexpr std::uint16_t kDefaultWidth = 0x803F, kDefaultHeight = 0x8027;

// The editor's control style block (only the fields the library uses).
inline constexpr std::size_t kStyleId = 8, kStyleStyle = 10, kStyleCaption = 34;
inline constexpr std::size_t kCaptionSize = 94;
inline constexpr std::size_t kStyleBlockMinimumSize = kStyleCaption + kCaptionSize;

// Parameter block of the style dialog.
inline constexpr std::size_t kParamsSize = 10;
inline constexpr std::size_t kParamsStyleBlock = 0, kParamsStrToId = 2, kParamsIdToStr = 6;

inline std::uint16_t GetWord(const std::uint8_t* b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t GetDword(const std::uint8_t* b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline void PutWord(std::uint8_t* b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutDword(std::uint8_t* b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

}  // namespace kv::editor
