// Device-independent bitmaps as a dialog editor keeps them in the resources it edits: a 40-byte
// information header, the colour table, then the rows of pixels (see docs/formats/zkctrl-editor.md).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv {

struct DibImage {
  int width = 0;
  int height = 0;
  int colourTableEntries = 0;         // as taken from the header (the zero count rule applied)
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB, top row first
};

// Decodes an uncompressed bitmap of 1, 4, 8, 24 or 32 bits per pixel. Reads only the bytes given:
// nullopt when the header is not the 40-byte kind, the bitmap is compressed, its sizes are
// unusable or the colour table or the pixels run past the end. A pixel naming a colour beyond the
// table is black.
std::optional<DibImage> DecodeDib(std::span<const std::uint8_t> bytes);

// The number of colour table entries of a header: the count of used colours when it is not zero,
// else 2, 16 or 256 for 1, 4 or 8 bits per pixel, and none for deeper bitmaps.
std::uint32_t DibColourTableEntries(std::uint16_t bitsPerPixel, std::uint32_t coloursUsed);

}  // namespace kv
