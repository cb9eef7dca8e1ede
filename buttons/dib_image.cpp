/*
 * Turns the bytes of a bitmap into opaque 32-bit pixels. DecodeDib checks the header fields, works
 * out where the colour table and the rows end, and only then reads them. Word and Dword do no
 * bounds checking, so that order has to stay. DibColourTableEntries settles the table's length and
 * with it where the pixels start.
 */
#include "buttons/dib_image.h"

namespace kv {

namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCompressionNone = 0;
// Far beyond any button picture; keeps the size arithmetic small and an absurd header harmless.
constexpr std::int64_t kMaxSide = 16384;

std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t Dword(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint32_t Opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
}

}  // namespace

std::uint32_t DibColourTableEntries(std::uint16_t bitsPerPixel, std::uint32_t coloursUsed) {
  // A stated count holds at any depth: a 24-bit bitmap may carry a table too, and its pixels start
  // after it.
  if (coloursUsed != 0) return coloursUsed;
  switch (bitsPerPixel) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

std::optional<DibImage> DecodeDib(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kInfoHeaderSize || Dword(bytes, 0) != kInfoHeaderSize) return std::nullopt;
  const auto width = static_cast<std::int32_t>(Dword(bytes, 4));
  const auto rawHeight = static_cast<std::int32_t>(Dword(bytes, 8));
  const std::uint16_t bits = Word(bytes, 14);
  const std::uint32_t compression = Dword(bytes, 16);
  const std::uint32_t used = Dword(bytes, 32);
  if (compression != kCompressionNone) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  // A negative height is a top-down bitmap.
  const std::int64_t height = rawHeight < 0 ? -static_cast<std::int64_t>(rawHeight) : rawHeight;
  // The height was widened before its sign was changed, so the lowest 32-bit value arrives as
  // 2147483648 and is refused here.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;

  const std::uint64_t entries = DibColourTableEntries(bits, used);
  const std::uint64_t tableEnd = kInfoHeaderSize + entries * 4;
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3, so 12 bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
  const std::uint64_t end = tableEnd + stride * static_cast<std::uint64_t>(height);
  // Must come before the table is allocated: it bounds the entry count, taken from the header, by
  // the bytes really present.
  if (tableEnd > bytes.size() || end > bytes.size()) return std::nullopt;

  std::vector<std::uint32_t> table(static_cast<std::size_t>(entries));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::size_t at = kInfoHeaderSize + i * 4;  // blue, green, red, reserved
    table[i] = Opaque(bytes[at + 2], bytes[at + 1], bytes[at]);
  }

  DibImage image;
  image.width = width;
  image.height = static_cast<int>(height);
  image.colourTableEntries = static_cast<int>(entries);
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int64_t row = 0; row < height; ++row) {
    // With 3 rows stored bottom-up, output row 0 reads stored row 2.
    const std::int64_t stored = rawHeight < 0 ? row : height - 1 - row;  // bottom-up unless top-down
    const std::span<const std::uint8_t> line =
        bytes.subspan(static_cast<std::size_t>(tableEnd + stride * static_cast<std::uint64_t>(stored)),
                      static_cast<std::size_t>(stride));
    std::uint32_t* out = image.pixels.data() + row * width;
    for (std::int32_t x = 0; x < width; ++x) {
      if (bits >= 24) {
        const std::size_t at = static_cast<std::size_t>(x) * (bits / 8);
        // At 32 bits the fourth byte is ignored; the result is opaque regardless.
        out[x] = Opaque(line[at + 2], line[at + 1], line[at]);
        continue;
      }
      const std::size_t bit = static_cast<std::size_t>(x) * bits;
      const std::uint8_t byte = line[bit / 8];
      // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
      const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
      const std::uint32_t index = (byte >> shift) & ((1u << bits) - 1);
      out[x] = index < table.size() ? table[index] : Opaque(0, 0, 0);
    }
  }
  return image;
}

}  // namespace kv
