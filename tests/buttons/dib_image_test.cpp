// The bitmaps a dialog editor hands the button: the colour table's length by the header's rules,
// rows bottom-up and padded to 4 bytes, and every malformed block refused without reading past it.
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "buttons/dib_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as the bitmap format stores its numbers. The caller must make sure that both
// bytes lie inside `b`.
void PutWord(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
// Also low byte first: 124 becomes 7C 00 00 00, and -2 cast to unsigned becomes FE FF FF FF.
void PutDword(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A bitmap of `indices` (top row first; colour indices for 1, 4 and 8 bits, 0xRRGGBB for 24),
// stored bottom-up with the table written out in full.
Bytes MakeDib(int bits, std::uint32_t coloursUsed, const std::vector<std::uint32_t>& table,
              const std::vector<std::vector<std::uint32_t>>& rows, std::uint32_t headerSize = 40,
              std::uint32_t compression = 0) {
  // The width comes from the first row alone, so all rows must be of the same length.
  const int width = static_cast<int>(rows[0].size()), height = static_cast<int>(rows.size());
  // Rounds a row up to whole 32-bit units: 3 pixels of 4 bits are 12 bits, (12 + 31) / 32 = 1
  // unit, so 4 bytes.
  const std::size_t stride = ((width * bits + 31) / 32) * 4;
  // The layout uses a 40-byte header whatever `headerSize` says; that argument changes just the
  // stored field. Starting from zeros leaves the row padding and the unset header fields at zero.
  Bytes b(40 + table.size() * 4 + stride * height, 0);
  PutDword(b, 0, headerSize);
  PutDword(b, 4, width);
  PutDword(b, 8, height);
  PutWord(b, 12, 1);
  PutWord(b, 14, static_cast<std::uint16_t>(bits));
  PutDword(b, 16, compression);
  // Stored as given, not taken from `table`, so a full table can go with a count of zero.
  PutDword(b, 32, coloursUsed);
  for (std::size_t i = 0; i < table.size(); ++i) {
    b[40 + i * 4] = table[i] & 0xFF;              // blue
    b[40 + i * 4 + 1] = (table[i] >> 8) & 0xFF;   // green
    b[40 + i * 4 + 2] = (table[i] >> 16) & 0xFF;  // red
  }
  const std::size_t pixels = 40 + table.size() * 4;
  for (int r = 0; r < height; ++r) {
    // With two rows, row 0 goes one stride after the start of the pixels and row 1 right at the
    // start, which makes the block bottom-up.
    const std::size_t line = pixels + stride * (height - 1 - r);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = rows[r][x];
      if (bits == 24) {
        b[line + x * 3] = v & 0xFF;
        b[line + x * 3 + 1] = (v >> 8) & 0xFF;
        b[line + x * 3 + 2] = (v >> 16) & 0xFF;
      } else {
        const int bit = x * bits;
        // The leftmost pixel takes the highest bits: at 4 bits, indices 15 and 9 shift by 4 and 0
        // and share the byte F9. The OR keeps the neighbours already written, and each index must
        // fit in `bits`.
        b[line + bit / 8] |= static_cast<std::uint8_t>(v << (8 - bits - bit % 8));
      }
    }
  }
  return b;
}

// The order matters, since tests name colours by index: 7 is light grey, 9 red, 12 blue, 14 cyan
// and 15 white.
std::vector<std::uint32_t> Vga16() {
  return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
          0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
}

// Pixels are stored row by row from the top. The top byte is dropped, so tests compare colour
// only.
std::uint32_t Px(const kv::DibImage& image, int x, int y) {
  return image.pixels[y * image.width + x] & 0xFFFFFF;
}

TEST(DibImage, SixteenColourBitmapWithZeroColourCountHasSixteenEntries) {
  // 3 pixels a row: 2 bytes of pixels padded to 4; the last colour only reads right when the
  // pixels are taken after all sixteen entries.
  const Bytes dib = MakeDib(4, 0, Vga16(), {{15, 9, 0}, {7, 12, 14}});
  const auto image = kv::DecodeDib(dib);
  // Stops here on a refused block, as the lines below dereference the result.
  ASSERT_TRUE(image);
  EXPECT_EQ(image->colourTableEntries, 16);
  ASSERT_EQ(image->width, 3);
  ASSERT_EQ(image->height, 2);
  EXPECT_EQ(Px(*image, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(Px(*image, 1, 0), 0xFF0000u);
  EXPECT_EQ(Px(*image, 2, 0), 0x000000u);
  EXPECT_EQ(Px(*image, 0, 1), 0xC0C0C0u);
  EXPECT_EQ(Px(*image, 1, 1), 0x0000FFu);
  EXPECT_EQ(Px(*image, 2, 1), 0x00FFFFu);
}

struct TableCase {
  const char* name;
  int bits;
  std::uint32_t coloursUsed;
  int entries;
};

class DibTableTest : public testing::TestWithParam<TableCase> {};

TEST_P(DibTableTest, ColourTableLengthFollowsTheHeader) {
  const TableCase& c = GetParam();
  std::vector<std::uint32_t> table(static_cast<std::size_t>(c.entries));
  // Every entry gets a different colour and none is black: the first is 0x010203, the second
  // 0x020406. A table read one entry off therefore shows up as a wrong colour.
  for (int i = 0; i < c.entries; ++i) table[i] = (0x010203u * static_cast<std::uint32_t>(i + 1)) & 0xFFFFFF;
  // The first pixel uses the last table entry, such as index 4 of five, so it reads right only if
  // the whole table is there and the pixels start right after it. At 24 bits the pixel is the
  // colour itself.
  const std::uint32_t last = c.bits == 24 ? 0x123456u : static_cast<std::uint32_t>(c.entries - 1);
  const Bytes dib = MakeDib(c.bits, c.coloursUsed, table, {{last, c.bits == 24 ? 0xABCDEFu : 0u}});
  const auto image = kv::DecodeDib(dib);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->colourTableEntries, c.entries);
  EXPECT_EQ(Px(*image, 0, 0), c.bits == 24 ? 0x123456u : table.back());
  // The length function must agree with what the decoder reported for the same header.
  EXPECT_EQ(kv::DibColourTableEntries(static_cast<std::uint16_t>(c.bits), c.coloursUsed),
            static_cast<std::uint32_t>(c.entries));
}

// A count of zero means the full table for the depth, 16 at 4 bits, while a count of 5 means just
// five. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Headers, DibTableTest,
                         testing::Values(TableCase{"Monochrome", 1, 0, 2}, TableCase{"Sixteen", 4, 0, 16},
                                         TableCase{"SixteenUsingFive", 4, 5, 5}, TableCase{"TwoFiftySix", 8, 0, 256},
                                         TableCase{"EightBitUsingThree", 8, 3, 3},
                                         TableCase{"TrueColourHasNone", 24, 0, 0}),
                         [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(DibImage, TopDownBitmapKeepsItsRowOrder) {
  // MakeDib stores the row {1} first and {0} second. Once the height is -2, that first stored row
  // is the top one, so white is expected at y = 0.
  Bytes dib = MakeDib(8, 2, {0x000000, 0xFFFFFF}, {{0}, {1}});
  // the same bytes read as top-down: the stored first row is the top one
  PutDword(dib, 8, static_cast<std::uint32_t>(-2));
  const auto image = kv::DecodeDib(dib);
  ASSERT_TRUE(image);
  EXPECT_EQ(Px(*image, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(Px(*image, 0, 1), 0x000000u);
}

TEST(DibImage, IndexBeyondTheTableIsBlack) {
  // The table has two entries, so index 1 is the last one in it and index 9 falls outside. The
  // bitmap is still accepted, and only that pixel turns black.
  const auto image = kv::DecodeDib(MakeDib(4, 2, {0xFFFFFF, 0xFF0000}, {{1, 9}}));
  ASSERT_TRUE(image);
  EXPECT_EQ(Px(*image, 0, 0), 0xFF0000u);
  EXPECT_EQ(Px(*image, 1, 0), 0x000000u);
}

// `spoil` damages a well-formed bitmap in place and may also shorten it.
struct BadCase {
  const char* name;
  std::function<void(Bytes&)> spoil;
};

class DibRefusedTest : public testing::TestWithParam<BadCase> {};

TEST_P(DibRefusedTest, IsRefused) {
  // The starting block is 40 bytes of header, 64 of table and two rows of 4 bytes, 112 in all.
  // Each case then spoils one field or the length, so the refusal can be put down to that change.
  Bytes dib = MakeDib(4, 0, Vga16(), {{1, 2, 3, 4}, {5, 6, 7, 8}});
  GetParam().spoil(dib);
  EXPECT_FALSE(kv::DecodeDib(dib));
}

// The huge values would wrap in 32-bit arithmetic: 0xFFFFFFFF entries of 4 bytes come to
// 0xFFFFFFFC, and adding the header gives a small number that seems to fit. A negative width is
// refused, unlike the negative height of a top-down bitmap.
INSTANTIATE_TEST_SUITE_P(Malformed, DibRefusedTest,
                         testing::Values(BadCase{"CoreHeader", [](Bytes& b) { PutDword(b, 0, 12); }},
                                         BadCase{"VersionFiveHeader", [](Bytes& b) { PutDword(b, 0, 124); }},
                                         BadCase{"RunLengthCompressed", [](Bytes& b) { PutDword(b, 16, 2); }},
                                         BadCase{"PixelsCutShort", [](Bytes& b) { b.resize(b.size() - 1); }},
                                         BadCase{"TableCutShort", [](Bytes& b) { b.resize(40 + 10 * 4); }},
                                         BadCase{"HeaderCutShort", [](Bytes& b) { b.resize(39); }},
                                         BadCase{"Empty", [](Bytes& b) { b.clear(); }},
                                         BadCase{"HugeColourCount", [](Bytes& b) { PutDword(b, 32, 0xFFFFFFFF); }},
                                         BadCase{"HugeWidth", [](Bytes& b) { PutDword(b, 4, 0x7FFFFFFF); }},
                                         BadCase{"ZeroWidth", [](Bytes& b) { PutDword(b, 4, 0); }},
                                         BadCase{"NegativeWidth",
                                                 [](Bytes& b) { PutDword(b, 4, static_cast<std::uint32_t>(-4)); }},
                                         BadCase{"ZeroHeight", [](Bytes& b) { PutDword(b, 8, 0); }},
                                         BadCase{"TwoBitsPerPixel", [](Bytes& b) { PutWord(b, 14, 2); }}),
                         [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
