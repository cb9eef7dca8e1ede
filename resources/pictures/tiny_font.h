// Capitals five pixels high for the smallest labels (REC, NEW PATTERN, EXIT), where no outline
// font stays readable at 1x. Letters are three pixels wide except M, N and W; one pixel between.
#pragma once

#include <functional>
#include <string>

#include <QString>

namespace kvpictures {

struct TinyGlyph {
  char letter;
  const char* rows[5];
};

inline constexpr TinyGlyph kTinyGlyphs[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}},           {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}},           {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}},           {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}},           {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}},           {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},           {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}}, {'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}},           {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}},           {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}},           {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},           {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},           {'Z', {"###", "..#", ".#.", "#..", "###"}},
};

inline const TinyGlyph* FindTinyGlyph(QChar ch) {
  for (const auto& g : kTinyGlyphs)
    if (g.letter == ch.toUpper().toLatin1()) return &g;
  return nullptr;
}

inline int TinyGlyphWidth(const TinyGlyph* g) {
  return g ? static_cast<int>(std::char_traits<char>::length(g->rows[0])) : 2;
}

inline int TinyTextWidth(const QString& text) {
  int width = 0;
  for (QChar ch : text) width += TinyGlyphWidth(FindTinyGlyph(ch)) + 1;
  return width > 0 ? width - 1 : 0;
}

// Calls `dot` for every lit pixel, relative to the top-left corner of the text.
inline void TinyTextPixels(const QString& text, const std::function<void(int, int)>& dot) {
  int x = 0;
  for (QChar ch : text) {
    const TinyGlyph* g = FindTinyGlyph(ch);
    if (g)
      for (int row = 0; row < 5; ++row)
        for (int col = 0; g->rows[row][col]; ++col)
          if (g->rows[row][col] == '#') dot(x + col, row);
    x += TinyGlyphWidth(g) + 1;
  }
}

}  // namespace kvpictures
