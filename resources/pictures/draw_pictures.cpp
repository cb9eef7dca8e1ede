// Draws every bitmap, cursor and icon of the program into the source tree as PNG files, at 1x and
// in the finer sets for screens (and fonts) that show them larger: name@1.25x.png, @1.5x, @2x and
// @3x. Run by hand after changing a picture, then commit the PNG files:
//
//   cmake --build build --target draw_pictures
//   QT_QPA_PLATFORM=offscreen build/bin/draw_pictures <source folder> [--preview sheet.png [name part]]
//
// Needs the DejaVu fonts (fonts-dejavu-core and fonts-dejavu-extra for the condensed face); it
// refuses to draw with a substitute so the committed pictures never depend on what a machine has.
// The 1x faces are drawn without antialiasing in the sixteen colours of the old 16-colour
// bitmaps and saved as 16-colour palette PNGs; the finer sets are antialiased, with every filled
// rectangle snapped to whole pixels of its set so edges stay sharp at 1.25x and 1.5x too.
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "resources/pictures/tiny_font.h"

namespace {

using kvpictures::TinyTextPixels;
using kvpictures::TinyTextWidth;

const QColor kBlack(0, 0, 0), kDarkRed(128, 0, 0), kDarkGreen(0, 128, 0), kOlive(128, 128, 0), kNavy(0, 0, 128),
    kPurple(128, 0, 128), kTeal(0, 128, 128), kGrey(192, 192, 192), kDarkGrey(128, 128, 128), kRed(255, 0, 0),
    kGreen(0, 255, 0), kYellow(255, 255, 0), kBlue(0, 0, 255), kMagenta(255, 0, 255), kCyan(0, 255, 255),
    kWhite(255, 255, 255);

const QList<QRgb>& Palette16() {
  static const QList<QRgb> palette = [] {
    QList<QRgb> p;
    for (const QColor& c : {kBlack, kDarkRed, kDarkGreen, kOlive, kNavy, kPurple, kTeal, kGrey, kDarkGrey, kRed, kGreen,
                            kYellow, kBlue, kMagenta, kCyan, kWhite})
      p << c.rgb();
    return p;
  }();
  return palette;
}

// One picture being drawn: the painter works in 1x pixel units whatever the scale.
struct Canvas {
  QPainter& p;
  double scale;
  bool smooth;  // antialiased even at 1x (the icons, which keep no palette)
  bool Fine() const { return scale > 1 || smooth; }
};

void Fill(Canvas& c, double x, double y, double w, double h, const QColor& colour) {
  const QRectF device = c.p.worldTransform().mapRect(QRectF(x, y, w, h));
  const auto snap = [](double v) { return static_cast<int>(std::lround(v)); };
  const QRect whole(QPoint(snap(device.left()), snap(device.top())),
                    QPoint(snap(device.right()) - 1, snap(device.bottom()) - 1));
  c.p.save();
  c.p.resetTransform();
  c.p.fillRect(whole, colour);
  c.p.restore();
}
void Dot(Canvas& c, int x, int y, const QColor& colour) {
  Fill(c, x, y, 1, 1, colour);
}
void HLine(Canvas& c, int x0, int x1, int y, const QColor& colour) {
  Fill(c, x0, y, x1 - x0 + 1, 1, colour);
}
void VLine(Canvas& c, int x, int y0, int y1, const QColor& colour) {
  Fill(c, x, y0, 1, y1 - y0 + 1, colour);
}

void Polygon(Canvas& c, const QPolygonF& points, const QColor& colour) {
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(colour);
  c.p.drawPolygon(points);
}

void Ellipse(Canvas& c, const QRectF& r, const QColor& colour) {
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(colour);
  c.p.drawEllipse(r);
}

void Ring(Canvas& c, const QRectF& outer, double thickness, const QColor& colour) {
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  path.addEllipse(outer);
  path.addEllipse(outer.adjusted(thickness, thickness, -thickness, -thickness));
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(colour);
  c.p.drawPath(path);
}

// Strokes through pixel centres: give points as x + 0.5 to hit whole pixels at 1x.
void Stroke(Canvas& c, const QPolygonF& points, double width, const QColor& colour, Qt::PenCapStyle cap = Qt::SquareCap,
            Qt::PenJoinStyle join = Qt::MiterJoin) {
  c.p.setPen(QPen(colour, width, Qt::SolidLine, cap, join));
  c.p.setBrush(Qt::NoBrush);
  c.p.drawPolyline(points);
}

void Dotted(Canvas& c, const QRect& r, const QColor& colour) {
  for (int x = r.left(); x <= r.right(); ++x) {
    if ((x + r.top()) % 2 == 0) Dot(c, x, r.top(), colour);
    if ((x + r.bottom()) % 2 == 0) Dot(c, x, r.bottom(), colour);
  }
  for (int y = r.top() + 1; y < r.bottom(); ++y) {
    if ((r.left() + y) % 2 == 0) Dot(c, r.left(), y, colour);
    if ((r.right() + y) % 2 == 0) Dot(c, r.right(), y, colour);
  }
}

// --- Text ------------------------------------------------------------------------------------

QFont LabelFont(const Canvas& c, int pixelSize, bool condensed = true) {
  QFont f(condensed ? "DejaVu Sans Condensed" : "DejaVu Sans");
  f.setPixelSize(pixelSize);
  f.setBold(true);
  f.setStyleStrategy(QFont::PreferAntialias);
  f.setHintingPreference(c.Fine() ? QFont::PreferNoHinting : QFont::PreferFullHinting);
  return f;
}

// Text at 1x is rendered with grey levels and then snapped: well covered pixels take the ink,
// half covered ones the `soft` colour; without one, a lower threshold keeps the strokes
// whole. The rest stays background. That
// keeps the sixteen colours and reads better than the outline font's monochrome rendering.
void Text(Canvas& c, const QPointF& baselineLeft, const QString& text, const QFont& font, const QColor& ink,
          const QColor& soft = QColor()) {
  if (c.Fine()) {
    c.p.setFont(font);
    c.p.setPen(ink);
    c.p.drawText(baselineLeft, text);
    return;
  }
  const QPaintDevice* device = c.p.device();
  QImage coverage(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
  coverage.fill(Qt::transparent);
  {
    QPainter m(&coverage);
    m.setTransform(c.p.worldTransform());
    m.setRenderHint(QPainter::TextAntialiasing, true);
    m.setFont(font);
    m.setPen(Qt::white);
    m.drawText(baselineLeft, text);
  }
  QImage overlay(coverage.size(), QImage::Format_ARGB32);
  overlay.fill(Qt::transparent);
  for (int y = 0; y < coverage.height(); ++y)
    for (int x = 0; x < coverage.width(); ++x) {
      const int a = qAlpha(coverage.pixel(x, y));
      if (a >= (soft.isValid() ? 150 : 100))
        overlay.setPixel(x, y, ink.rgb());
      else if (a >= 70 && soft.isValid())
        overlay.setPixel(x, y, soft.rgb());
    }
  c.p.save();
  c.p.resetTransform();
  c.p.drawImage(0, 0, overlay);
  c.p.restore();
}

// The ink of `text` drawn with its baseline at y and centred on cx; answers the ink rectangle
// (1x units) so callers can underline a letter or frame the label.
QRect Label(Canvas& c, double cx, int baseline, const QString& text, const QFont& font, const QColor& colour,
            int underlined = -1, const QColor& soft = QColor()) {
  const QFontMetricsF m(font);
  const double width = m.horizontalAdvance(text);
  const double x = std::round(cx - width / 2);
  Text(c, QPointF(x, baseline), text, font, colour, soft);
  if (underlined >= 0) {
    const double before = m.horizontalAdvance(text.left(underlined));
    const QRectF glyph = m.boundingRect(text.at(underlined));
    Fill(c, std::floor(x + before + glyph.left()), baseline + 1, std::ceil(glyph.width()), 1, colour);
  }
  return QRect(static_cast<int>(x), baseline - static_cast<int>(std::ceil(m.capHeight())),
               static_cast<int>(std::ceil(width)),
               static_cast<int>(std::ceil(m.capHeight())) + (underlined >= 0 ? 2 : 0));
}

// Capitals five pixels high: a hand-made pixel font at 1x, DejaVu fitted to the same box at 2x.
void Tiny(Canvas& c, int x, int top, const QString& text, const QColor& colour) {
  const int width = TinyTextWidth(text);
  if (!c.Fine()) {
    TinyTextPixels(text, [&](int px, int py) { Dot(c, x + px, top + py, colour); });
    return;
  }
  const QFont f = LabelFont(c, 7, true);
  const double advance = QFontMetricsF(f).horizontalAdvance(text);
  c.p.save();
  c.p.translate(x, top + 5.0);
  if (advance > width) c.p.scale(width / advance, 1.0);
  Text(c, QPointF(0, 0), text, f, colour);
  c.p.restore();
}

// A small picture given as rows of characters, each naming a colour ('.' leaves the pixel).
void PixelArt(Canvas& c, int x, int y, std::initializer_list<const char*> rows, const std::map<char, QColor>& colours) {
  int row = 0;
  for (const char* line : rows) {
    for (int col = 0; line[col]; ++col) {
      const auto it = colours.find(line[col]);
      if (it != colours.end()) Dot(c, x + col, y + row, it->second);
    }
    ++row;
  }
}

// --- Symbols ---------------------------------------------------------------------------------

void Tick(Canvas& c, const QRectF& r, const QColor& colour) {
  const double w = r.width(), h = r.height();
  const double t = std::max(2.0, std::round(h / 4.5));
  QPolygonF pts{{r.left() + w * 0.08, r.top() + h * 0.52},
                {r.left() + w * 0.38, r.top() + h * 0.82},
                {r.left() + w * 0.94, r.top() + h * 0.12}};
  Stroke(c, pts, t, colour, Qt::FlatCap, Qt::MiterJoin);
}

void Cross(Canvas& c, const QRectF& r, const QColor& colour) {
  const double t = std::max(2.0, std::round(r.height() / 4.5));
  const QRectF in = r.adjusted(t / 2, t / 2, -t / 2, -t / 2);
  Stroke(c, {in.topLeft(), in.bottomRight()}, t, colour, Qt::FlatCap);
  Stroke(c, {in.topRight(), in.bottomLeft()}, t, colour, Qt::FlatCap);
}

void Prohibition(Canvas& c, const QRectF& r, const QColor& colour) {
  const double t = std::max(2.0, std::round(r.height() / 6.0));
  Ring(c, r, t, colour);
  const double k = 0.5 - 0.5 / std::sqrt(2.0);
  const QPointF a(r.left() + r.width() * k + t / 3, r.top() + r.height() * k + t / 3);
  const QPointF b(r.right() - r.width() * k - t / 3, r.bottom() - r.height() * k - t / 3);
  Stroke(c, {a, b}, t, colour, Qt::FlatCap);
}

void PlayTriangle(Canvas& c, const QRectF& r, const QColor& colour) {
  Polygon(c, {r.topLeft(), r.bottomLeft(), {r.right(), r.center().y()}}, colour);
}

// --- Button faces ----------------------------------------------------------------------------

// A raised grey face: black outline with the corners left out, highlight and shadow `depth` deep.
void RaisedFace(Canvas& c, int w, int h, int depth) {
  Fill(c, 0, 0, w, h, kGrey);
  HLine(c, 1, w - 2, 0, kBlack);
  HLine(c, 1, w - 2, h - 1, kBlack);
  VLine(c, 0, 1, h - 2, kBlack);
  VLine(c, w - 1, 1, h - 2, kBlack);
  for (int i = 0; i < depth; ++i) {
    HLine(c, 1, w - 3 - i, 1 + i, kWhite);
    VLine(c, 1 + i, 1, h - 3 - i, kWhite);
    HLine(c, 1 + i, w - 2, h - 2 - i, kDarkGrey);
    VLine(c, w - 2 - i, 1 + i, h - 2, kDarkGrey);
  }
}

// The same face held down: only a one-pixel shadow along the top and the left.
void SunkenFace(Canvas& c, int w, int h) {
  Fill(c, 0, 0, w, h, kGrey);
  HLine(c, 1, w - 2, 0, kBlack);
  HLine(c, 1, w - 2, h - 1, kBlack);
  VLine(c, 0, 1, h - 2, kBlack);
  VLine(c, w - 1, 1, h - 2, kBlack);
  HLine(c, 1, w - 2, 1, kDarkGrey);
  VLine(c, 1, 1, h - 2, kDarkGrey);
}

// The low-resolution faces: white with a black border; held down, the border is doubled along the
// top and the left.
void FlatFace(Canvas& c, int w, int h, bool pushed) {
  Fill(c, 0, 0, w, h, kWhite);
  HLine(c, 0, w - 1, 0, kBlack);
  HLine(c, 0, w - 1, h - 1, kBlack);
  VLine(c, 0, 0, h - 1, kBlack);
  VLine(c, w - 1, 0, h - 1, kBlack);
  if (pushed) {
    HLine(c, 1, w - 2, 1, kBlack);
    VLine(c, 1, 1, h - 2, kBlack);
  }
}

enum class DialogFace { NoBitmap, Ok, Cancel, Yes, No };

// The dialog buttons of the button library: 63 x 39 grey faces, or 63 x 30 white ones for
// low-resolution displays; pushed, the picture moves one pixel down and right and the label gets
// a dotted frame.
void DrawDialogFace(Canvas& c, DialogFace face, bool lowRes, bool pushed) {
  const int w = 63, h = lowRes ? 30 : 39;
  if (lowRes)
    FlatFace(c, w, h, pushed);
  else if (pushed)
    SunkenFace(c, w, h);
  else
    RaisedFace(c, w, h, 2);
  const int shift = pushed ? 1 : 0;
  c.p.save();
  c.p.translate(shift, shift);
  const QColor ink = kBlack, soft = lowRes ? QColor() : kDarkGrey;
  const QColor good = lowRes ? kBlack : kDarkGreen, bad = lowRes ? kBlack : kRed;
  QRect ink_rect;
  if (face == DialogFace::NoBitmap) {
    const QFont f = LabelFont(c, 10);
    const int mid = h / 2;
    const QRect a = Label(c, w / 2.0, mid - 2, "NO", f, ink, -1, soft);
    const QRect b = Label(c, w / 2.0, mid + 10, "BITMAP", f, ink, -1, soft);
    ink_rect = a.united(b);
  } else {
    const int symbol = lowRes ? 12 : 14;
    const double sx = lowRes ? 6 : 6, sy = (h - symbol) / 2.0;
    const QRectF box(sx, sy, symbol, symbol);
    switch (face) {
      case DialogFace::Ok:
      case DialogFace::Yes:
        Tick(c, box, good);
        break;
      case DialogFace::Cancel:
        Cross(c, box.adjusted(1, 1, -1, -1), bad);
        break;
      case DialogFace::No:
        Prohibition(c, box, bad);
        break;
      case DialogFace::NoBitmap:
        break;
    }
    const QFont f = LabelFont(c, lowRes ? 10 : 11);
    const double left = sx + symbol + 2, right = w - 4;
    const int baseline = static_cast<int>(std::round(h / 2.0 + QFontMetricsF(f).capHeight() / 2.0));
    const char* text = face == DialogFace::Ok       ? "OK"
                       : face == DialogFace::Cancel ? "Cancel"
                       : face == DialogFace::Yes    ? "Yes"
                                                    : "No";
    const bool underline = face == DialogFace::Yes || face == DialogFace::No;
    ink_rect = Label(c, (left + right) / 2, baseline, text, f, ink, underline ? 0 : -1, soft);
  }
  if (pushed) Dotted(c, ink_rect.adjusted(-2, -2, 2, 2), kBlack);
  c.p.restore();
}

// The toolbox pictures of the dialog editor: a small OK button drawn as the default one (thick
// border) and a small Cancel button.
void DrawToolboxButton(Canvas& c, bool okDefault) {
  Fill(c, 0, 0, 24, 24, kGrey);
  const int x0 = 1, y0 = 4, w = 22, h = 16;
  c.p.save();
  c.p.translate(x0, y0);
  RaisedFace(c, w, h, 1);
  if (okDefault) {
    HLine(c, 0, w - 1, 0, kBlack);
    HLine(c, 0, w - 1, h - 1, kBlack);
    VLine(c, 0, 0, h - 1, kBlack);
    VLine(c, w - 1, 0, h - 1, kBlack);
    HLine(c, 1, w - 2, 1, kBlack);
    HLine(c, 1, w - 2, h - 2, kBlack);
    VLine(c, 1, 1, h - 2, kBlack);
    VLine(c, w - 2, 1, h - 2, kBlack);
    Tick(c, QRectF(3, 4, 8, 8), kDarkGreen);
    Tiny(c, 12, 6, "OK", kBlack);
  } else {
    Cross(c, QRectF(7, 4, 8, 8), kRed);
  }
  c.p.restore();
}

// The drag cursors of the dialog editor: an arrow with its tip at (2, 4) over a small button; the
// default button's has a doubled border. Black and white on transparent.
void DrawDragCursor(Canvas& c, bool defaultButton) {
  PixelArt(
      c, 2, 4,
      {"#", "##", "#.#", "#..#", "#...#", "#....#", "#.....#", "#......#", "#.......#", "#........#", "#.....#####",
       "#..#..#", "#.# #..#", "##  #..#", "#    #..#", "     #..#", "      #..#", "      #..#", "       ##"},
      {{'#', kBlack}, {'.', kWhite}});
  const int x = 14, y = 18, w = 16, h = 11;
  Fill(c, x, y, w, h, kWhite);
  const int border = defaultButton ? 2 : 1;
  for (int i = 0; i < border; ++i) {
    HLine(c, x + i, x + w - 1 - i, y + i, kBlack);
    HLine(c, x + i, x + w - 1 - i, y + h - 1 - i, kBlack);
    VLine(c, x + i, y + i, y + h - 1 - i, kBlack);
    VLine(c, x + w - 1 - i, y + i, y + h - 1 - i, kBlack);
  }
  HLine(c, x + 5, x + w - 6, y + h / 2, kBlack);
}

// --- The program's button pictures -----------------------------------------------------------

// A picture button of the program: a raised face with the picture, or the pushed face with the
// picture one pixel down and right. The picture is clipped to the inside of the face.
void DrawAppFace(Canvas& c, int w, int h, bool pushed, const std::function<void(Canvas&)>& picture) {
  if (pushed)
    SunkenFace(c, w, h);
  else
    RaisedFace(c, w, h, 1);
  c.p.save();
  c.p.setClipRect(QRectF(2, 2, w - 4, h - 4));
  if (pushed) c.p.translate(1, 1);
  picture(c);
  c.p.restore();
}

// Control bar 30: the words New Pattern above a row of red and white cells.
void NewPatternPicture(Canvas& c) {
  Tiny(c, (32 - TinyTextWidth("NEW")) / 2, 4, "NEW", kBlack);
  Tiny(c, (32 - TinyTextWidth("PATTERN")) / 2, 11, "PATTERN", kBlack);
  const bool hits[5] = {true, false, true, true, false};
  const int x0 = 3, y0 = 19, cw = 5, ch = 7;
  Fill(c, x0, y0, 5 * cw + 1, ch + 1, kBlack);
  for (int i = 0; i < 5; ++i) Fill(c, x0 + 1 + i * cw, y0 + 1, cw - 1, ch - 1, hits[i] ? kRed : kWhite);
}

// Control bar 31: the word Exit, an arrow and a walking figure.
void ExitPicture(Canvas& c) {
  Tiny(c, 4, 4, "EXIT", kBlack);
  // the arrow, pointing out to the right
  Fill(c, 19, 6, 5, 2, kRed);
  Polygon(c, {{24, 3.5}, {28.5, 7}, {24, 10.5}}, kRed);
  // the figure, walking to the right
  if (c.Fine()) {
    Ellipse(c, QRectF(14, 11, 5, 5), kNavy);
    Stroke(c, {{15.5, 16.5}, {14.5, 22.5}}, 2, kNavy, Qt::RoundCap);
    Stroke(c, {{11.5, 20.5}, {15.5, 17.5}, {19.5, 19.5}}, 1.6, kNavy, Qt::RoundCap, Qt::RoundJoin);
    Stroke(c, {{9.5, 28.5}, {12.5, 25.5}, {14.5, 22.5}, {17.5, 25.5}, {19.5, 28.5}}, 1.8, kNavy, Qt::RoundCap,
           Qt::RoundJoin);
  } else {
    PixelArt(c, 9, 12,
             {".....##....", "....####...", "....####...", ".....##....", "....###....", "...#.##.#..", "..#..##..#.",
              ".#...##....", ".....##....", "....#..#...", "....#...#..", "...#....#..", "...#.....#.", "..#......#.",
              "..#.......#", ".##........"},
             {{'#', kNavy}});
  }
  // the door it leaves through
  Fill(c, 22, 13, 7, 16, kDarkGrey);
  Fill(c, 23, 14, 5, 15, kOlive);
  Dot(c, 24, 21, kYellow);
}

// A treble clef drawn as one stroke over a staff whose lines are `gap` apart, bottom line at y.
void TrebleClef(Canvas& c, double x, double bottomLine, double gap, const QColor& colour, double width) {
  QPainterPath path;
  const double g = gap;
  const double cx = x + g * 1.1;
  path.moveTo(cx + g * 0.1, bottomLine - g * 1.0);
  path.cubicTo(cx + g * 0.9, bottomLine - g * 1.0, cx + g * 0.9, bottomLine - g * 2.2, cx, bottomLine - g * 2.2);
  path.cubicTo(cx - g * 1.2, bottomLine - g * 2.2, cx - g * 1.2, bottomLine - g * 0.2, cx + g * 0.2,
               bottomLine - g * 0.1);
  path.cubicTo(cx + g * 1.5, bottomLine, cx + g * 1.4, bottomLine - g * 2.6, cx + g * 0.6, bottomLine - g * 3.4);
  path.cubicTo(cx, bottomLine - g * 4.0, cx - g * 0.1, bottomLine - g * 4.6, cx + g * 0.2, bottomLine - g * 5.0);
  path.cubicTo(cx + g * 0.6, bottomLine - g * 4.6, cx + g * 0.5, bottomLine - g * 4.0, cx + g * 0.1,
               bottomLine - g * 3.6);
  path.lineTo(cx + g * 0.3, bottomLine + g * 1.0);
  path.cubicTo(cx + g * 0.3, bottomLine + g * 1.5, cx - g * 0.4, bottomLine + g * 1.5, cx - g * 0.4,
               bottomLine + g * 1.0);
  c.p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  c.p.setBrush(Qt::NoBrush);
  c.p.drawPath(path);
}

// Control bar 32: a staff with a clef and the time signature.
void DivBeatPicture(Canvas& c) {
  const int top = 8, gap = 4;
  for (int i = 0; i < 5; ++i) HLine(c, 3, 28, top + i * gap, kBlack);
  if (c.Fine()) {
    TrebleClef(c, 2.5, top + 3.5 * gap, gap, kNavy, 1.3);
  } else {
    // a stroke of the outline clef is thinner than a pixel here: drawn by hand instead
    PixelArt(c, 3, 2,
             {".....##..", "....#..#.", "....#..#.", "....#.#..", "....#.#..", "....##...", "....#....", "...##....",
              "..#.#....", ".#..#....", "#...#....", "#..###...", "#.#.#.#..", "#.#.#..#.", "#.#.#..#.", ".#..#..#.",
              "..#.#.#..", "...###...", "....#....", "....#....", ".##.#....", ".##.#....", "..##....."},
             {{'#', kNavy}});
  }
  // 4 over 4, each digit filling two spaces of the staff
  const QFont f = LabelFont(c, 10, false);
  const double dx = 20 - QFontMetricsF(f).horizontalAdvance("4") / 2;
  Text(c, QPointF(dx, top + 2 * gap), "4", f, kDarkRed);
  Text(c, QPointF(dx, top + 4 * gap), "4", f, kDarkRed);
}

// Control bar 33: a keyboard cabled to a computer.
void MidiConfigurePicture(Canvas& c) {
  // the computer: a monitor on a case
  Fill(c, 15, 3, 14, 11, kBlack);
  Fill(c, 16, 4, 12, 9, kTeal);
  Fill(c, 17, 5, 6, 1, kCyan);
  Fill(c, 18, 14, 8, 2, kDarkGrey);
  Fill(c, 14, 16, 16, 3, kWhite);
  HLine(c, 14, 29, 19, kDarkGrey);
  Dot(c, 27, 17, kGreen);
  // the keyboard
  const int kx = 3, ky = 22, kw = 25, kh = 8;
  Fill(c, kx, ky, kw, kh, kBlack);
  for (int i = 0; i < 8; ++i) Fill(c, kx + 1 + i * 3, ky + 1, 2, kh - 2, kWhite);
  for (int i : {0, 1, 3, 4, 5}) Fill(c, kx + 3 + i * 3, ky + 1, 1, 4, kBlack);
  // the cable from the keyboard up to the computer
  QPainterPath cable;
  cable.moveTo(6.5, 21.5);
  cable.cubicTo(4.5, 12.5, 9.5, 8.5, 14.5, 9.5);
  c.p.setPen(QPen(kDarkRed, c.Fine() ? 1.5 : 1.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  c.p.setBrush(Qt::NoBrush);
  c.p.drawPath(cable);
}

// Control bar 34: a metronome.
void TempoPicture(Canvas& c) {
  // the body
  Polygon(c, {{11, 5}, {20, 5}, {26, 28}, {5, 28}}, kDarkRed);
  Polygon(c, {{12, 7}, {19, 7}, {22, 20}, {9, 20}}, kYellow);
  for (int y = 9; y <= 19; y += 2) HLine(c, 15, 16, y, kOlive);
  Fill(c, 4, 28, 23, 2, kBlack);
  // the pendulum with its weight, swung to the right
  Stroke(c, {{15.5, 24.5}, {24.5, 4.5}}, c.Fine() ? 1.3 : 1.0, kBlack, Qt::RoundCap);
  Polygon(c, {{20, 10}, {24, 12}, {22.5, 15}, {18.5, 13}}, kBlack);
  Ellipse(c, QRectF(14, 23, 3, 3), kBlack);
}

// Pattern window 50, 51, 52 and 53, and song window 18, 19 and 20.
void PlayPicture(Canvas& c, int size) {
  const double m = size / 4.0;
  PlayTriangle(c, QRectF(m + 0.5, m - 0.5, size - 2 * m, size - 2 * m + 1), kDarkGreen);
}

void RecordPicture(Canvas& c) {
  if (c.Fine())
    Ellipse(c, QRectF(4.5, 1.5, 6, 6), kRed);
  else
    PixelArt(c, 5, 2, {".###.", "#####", "#####", "#####", ".###."}, {{'#', kRed}});
  Tiny(c, 2, 8, "REC", kBlack);
}

void StopPicture(Canvas& c, int size) {
  const int m = size / 4 + (size >= 24 ? 1 : 0);
  Fill(c, m, m, size - 2 * m, size - 2 * m, kBlack);
}

void TitlePicture(Canvas& c) {
  const QFont f = LabelFont(c, 10, false);
  Label(c, 16, 12, "Title", f, kNavy);
}

void RewindPicture(Canvas& c) {
  Polygon(c, {{4, 12}, {12, 6}, {12, 18}}, kBlack);
  Polygon(c, {{12, 12}, {20, 6}, {20, 18}}, kBlack);
}

// --- Icons (32 x 32, transparent) ------------------------------------------------------------

// A snare drum seen from the front and a little above; `hit` < 0 both sticks at rest, 0 the left
// stick striking, 1 the right one.
void SnareDrum(Canvas& c, int hit) {
  const QColor shell = kRed, rim = kDarkGrey;
  Fill(c, 5, 17, 22, 9, shell);
  Ellipse(c, QRectF(5, 22, 22, 8), shell);
  Ellipse(c, QRectF(4, 13, 24, 9), rim);
  Ellipse(c, QRectF(5, 14, 22, 7), kWhite);
  for (int x : {8, 14, 20, 25}) VLine(c, x, 21, 27, kYellow);
  auto stick = [&](QPointF a, QPointF b) { Stroke(c, {a, b}, c.Fine() ? 2.0 : 2.0, kOlive, Qt::RoundCap); };
  if (hit < 0) {
    stick({6.5, 10.5}, {20.5, 16.5});
    stick({25.5, 10.5}, {11.5, 16.5});
  } else if (hit == 0) {
    stick({3.5, 11.5}, {13.5, 16.5});
    stick({27.5, 2.5}, {21.5, 11.5});
    Stroke(c, {{9.5, 9.5}, {11.5, 12.5}}, 1, kBlack);
    Stroke(c, {{13.5, 8.5}, {14.5, 12.5}}, 1, kBlack);
    Stroke(c, {{17.5, 9.5}, {16.5, 12.5}}, 1, kBlack);
  } else {
    stick({28.5, 11.5}, {18.5, 16.5});
    stick({4.5, 2.5}, {10.5, 11.5});
    Stroke(c, {{22.5, 9.5}, {20.5, 12.5}}, 1, kBlack);
    Stroke(c, {{18.5, 8.5}, {17.5, 12.5}}, 1, kBlack);
    Stroke(c, {{14.5, 9.5}, {15.5, 12.5}}, 1, kBlack);
  }
}

// The idle indicator: the drum with its sticks crossed at rest, in greys.
void IdleIcon(Canvas& c) {
  Fill(c, 5, 17, 22, 9, kDarkGrey);
  Ellipse(c, QRectF(5, 22, 22, 8), kDarkGrey);
  Ellipse(c, QRectF(4, 13, 24, 9), kBlack);
  Ellipse(c, QRectF(5, 14, 22, 7), kGrey);
  for (int x : {8, 14, 20, 25}) VLine(c, x, 21, 27, kGrey);
  Stroke(c, {{6.5, 10.5}, {20.5, 16.5}}, 2, kBlack, Qt::RoundCap);
  Stroke(c, {{25.5, 10.5}, {11.5, 16.5}}, 2, kBlack, Qt::RoundCap);
}

void Sheet(Canvas& c, int x, int y, int w, int h) {
  Fill(c, x, y, w, h, kBlack);
  Fill(c, x + 1, y + 1, w - 2, h - 2, kWhite);
}

// The pattern window: a small grid of hits.
void PatternIcon(Canvas& c) {
  Sheet(c, 2, 4, 28, 24);
  Fill(c, 3, 5, 26, 4, kNavy);
  const char* rows[] = {"x...x...", "..x...x.", "x.x.x.x.", "xxxxxxxx"};
  for (int r = 0; r < 4; ++r)
    for (int s = 0; s < 8; ++s) {
      const int x = 4 + s * 3, y = 11 + r * 4;
      const char ch = rows[r][s];
      Fill(c, x, y, 2, 3, ch == 'x' ? (r == 3 ? QColor(255, 128, 128) : kRed) : kGrey);
    }
}

// The drum kit window: a bass drum with a tom and a cymbal.
void KitIcon(Canvas& c) {
  Stroke(c, {{7.5, 7.5}, {7.5, 29.5}}, 1, kDarkGrey);
  Ellipse(c, QRectF(1, 5, 13, 4), kYellow);
  Ellipse(c, QRectF(3, 6, 9, 2), kOlive);
  Ellipse(c, QRectF(9, 12, 22, 19), kBlue);
  Ellipse(c, QRectF(11, 14, 18, 15), kWhite);
  Ellipse(c, QRectF(17, 19, 6, 5), kGrey);
  Fill(c, 21, 5, 9, 6, kBlue);
  Ellipse(c, QRectF(21, 3, 9, 4), kWhite);
  Ellipse(c, QRectF(21, 9, 9, 4), kBlue);
}

// The song window: a row of patterns joined in order under a note.
void SongIcon(Canvas& c) {
  const QColor colours[] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 3; ++i) {
    Fill(c, 1 + i * 10, 17, 9, 9, kBlack);
    Fill(c, 2 + i * 10, 18, 7, 7, colours[i]);
    if (i < 2) HLine(c, 10 + i * 10, 10 + i * 10, 21, kBlack);
  }
  Ellipse(c, QRectF(8, 9, 6, 5), kBlack);
  Ellipse(c, QRectF(18, 7, 6, 5), kBlack);
  Fill(c, 13, 2, 1, 10, kBlack);
  Fill(c, 23, 1, 1, 9, kBlack);
  Polygon(c, {{13, 2}, {24, 0}, {24, 3}, {13, 5}}, kBlack);
}

// The pattern list window: a list of numbered patterns.
void PatternListIcon(Canvas& c) {
  Sheet(c, 3, 2, 26, 28);
  for (int r = 0; r < 5; ++r) {
    const int y = 5 + r * 5;
    Fill(c, 6, y, 4, 3, r == 1 ? kRed : kNavy);
    HLine(c, 12, 25 - (r % 2) * 4, y + 1, kBlack);
  }
}

// The librarian: books on a shelf.
void LibrarianIcon(Canvas& c) {
  const struct {
    int x, w, h;
    QColor colour;
  } books[] = {
      {3, 5, 20, kDarkRed}, {8, 4, 17, kNavy}, {12, 6, 22, kDarkGreen}, {18, 4, 18, kPurple}, {22, 6, 21, kTeal}};
  for (const auto& b : books) {
    Fill(c, b.x, 27 - b.h, b.w, b.h, kBlack);
    Fill(c, b.x + 1, 28 - b.h, b.w - 2, b.h - 2, b.colour);
    HLine(c, b.x + 1, b.x + b.w - 2, 31 - b.h, kYellow);
  }
  Fill(c, 1, 27, 30, 3, kOlive);
  HLine(c, 1, 30, 30, kBlack);
}

// The About box: the program's emblem, a drum with the letters KV in a gold disc.
void ProspIcon(Canvas& c) {
  Ellipse(c, QRectF(0, 0, 32, 32), kBlack);
  Ellipse(c, QRectF(1, 1, 30, 30), kYellow);
  Ellipse(c, QRectF(3, 3, 26, 26), kOlive);
  Ellipse(c, QRectF(4, 4, 24, 24), kDarkRed);
  QFont f = LabelFont(c, 14, true);
  const QFontMetricsF m(f);
  Text(c, QPointF(16 - m.horizontalAdvance("KV") / 2, 16 + m.capHeight() / 2), "KV", f, kWhite);
}

// The engine library's icon: a MIDI socket.
void MidiSocketIcon(Canvas& c) {
  Ellipse(c, QRectF(1, 1, 30, 30), kBlack);
  Ellipse(c, QRectF(3, 3, 26, 26), kDarkGrey);
  Ellipse(c, QRectF(5, 5, 22, 22), kBlack);
  const double r = 7.5;
  for (int i = 0; i < 5; ++i) {
    const double a = (180.0 + 45.0 * i) * M_PI / 180.0;
    const double x = 16 + r * std::cos(a), y = 16 + r * std::sin(a) * -1 + 1;
    Ellipse(c, QRectF(x - 1.5, y - 1.5, 3, 3), kWhite);
  }
  Fill(c, 14, 24, 4, 3, kDarkGrey);
}

// --- Writing ---------------------------------------------------------------------------------

// The sets drawn, as the program looks them up: pixels per picture pixel and the file suffix.
const std::pair<double, const char*> kSets[] = {{1, ""}, {1.25, "@1.25x"}, {1.5, "@1.5x"}, {2, "@2x"}, {3, "@3x"}};

struct Picture {
  QString path;  // under the source folder, without ".png"
  int width, height;
  bool transparent;  // icons and cursors; faces are opaque
  std::function<void(Canvas&)> draw;
  bool smooth = false;       // icons are antialiased at 1x too
  bool withFineSets = true;  // the engine's icon is only ever shown at 1x
};

std::vector<Picture> AllPictures() {
  std::vector<Picture> all;
  auto face = [&](const QString& path, int w, int h, std::function<void(Canvas&)> draw) {
    all.push_back({path, w, h, false, std::move(draw)});
  };
  auto icon = [&](const QString& path, std::function<void(Canvas&)> draw) {
    all.push_back({path, 32, 32, true, std::move(draw), true});
  };

  // The button library's own pictures.
  face("buttons/bitmaps/100", 8, 8, [](Canvas& c) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) Dot(c, x, y, (x + y) % 2 == 0 ? kBlack : kWhite);
  });
  face("buttons/bitmaps/101", 24, 24, [](Canvas& c) { DrawToolboxButton(c, true); });
  face("buttons/bitmaps/102", 24, 24, [](Canvas& c) { DrawToolboxButton(c, false); });
  const std::pair<int, DialogFace> dialogFaces[] = {{0, DialogFace::NoBitmap},
                                                    {1, DialogFace::Ok},
                                                    {2, DialogFace::Cancel},
                                                    {6, DialogFace::Yes},
                                                    {7, DialogFace::No}};
  for (const auto& [id, kind] : dialogFaces) {
    for (int set : {1000, 2000, 3000, 4000}) {
      const bool lowRes = set == 2000 || set == 4000, pushed = set >= 3000;
      face(QString("buttons/bitmaps/%1").arg(set + id), 63, lowRes ? 30 : 39,
           [kind, lowRes, pushed](Canvas& c) { DrawDialogFace(c, kind, lowRes, pushed); });
    }
  }
  all.push_back({"buttons/cursors/100", 32, 32, true, [](Canvas& c) { DrawDragCursor(c, true); }});
  all.push_back({"buttons/cursors/101", 32, 32, true, [](Canvas& c) { DrawDragCursor(c, false); }});

  // The program's picture buttons: normal face 1000 + id, pushed face 3000 + id.
  struct AppPicture {
    int id, w, h;
    std::function<void(Canvas&)> draw;
  };
  const AppPicture appPictures[] = {
      {18, 24, 24, [](Canvas& c) { PlayPicture(c, 24); }},
      {19, 24, 24, [](Canvas& c) { StopPicture(c, 24); }},
      {20, 24, 24, [](Canvas& c) { RewindPicture(c); }},
      {30, 32, 32, NewPatternPicture},
      {31, 32, 32, ExitPicture},
      {32, 32, 32, DivBeatPicture},
      {33, 32, 32, MidiConfigurePicture},
      {34, 32, 32, TempoPicture},
      {50, 16, 16, [](Canvas& c) { PlayPicture(c, 16); }},
      {51, 16, 16, RecordPicture},
      {52, 16, 16, [](Canvas& c) { StopPicture(c, 16); }},
      {53, 32, 16, TitlePicture},
  };
  for (const auto& a : appPictures) {
    for (bool pushed : {false, true}) {
      face(QString("resources/bitmaps/%1").arg((pushed ? 3000 : 1000) + a.id), a.w, a.h,
           [a, pushed](Canvas& c) { DrawAppFace(c, a.w, a.h, pushed, a.draw); });
    }
  }

  icon("resources/icons/AA_1", IdleIcon);
  icon("resources/icons/PLAY1", [](Canvas& c) { SnareDrum(c, 0); });
  icon("resources/icons/PLAY2", [](Canvas& c) { SnareDrum(c, 1); });
  icon("resources/icons/PATTERN", PatternIcon);
  icon("resources/icons/KELVORAMA2", KitIcon);
  icon("resources/icons/SONG", SongIcon);
  icon("resources/icons/PATTERNLIST", PatternListIcon);
  icon("resources/icons/LIBRARIAN", LibrarianIcon);
  icon("resources/icons/PROSP", ProspIcon);
  icon("engine_ui/pictures/ICON_1", MidiSocketIcon);
  all.back().withFineSets = false;
  return all;
}

QImage Render(const Picture& picture, double scale) {
  QImage image(static_cast<int>(std::ceil(picture.width * scale)), static_cast<int>(std::ceil(picture.height * scale)),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.scale(scale, scale);
  const bool smooth = scale > 1 || picture.smooth;
  p.setRenderHint(QPainter::Antialiasing, smooth);
  p.setRenderHint(QPainter::TextAntialiasing, smooth);
  Canvas c{p, scale, picture.smooth};
  picture.draw(c);
  p.end();
  return image;
}

// Opaque 1x faces become 16-colour palette images; a colour outside the palette is a drawing
// mistake (an antialiased edge) and stops the run.
bool Save(const QImage& image, const QString& file, bool transparent, bool paletted) {
  QImage out;
  if (paletted) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb px = image.pixel(x, y);
        if (qAlpha(px) != 255 || !Palette16().contains(qRgb(qRed(px), qGreen(px), qBlue(px)))) {
          std::fprintf(stderr, "%s: pixel (%d, %d) is not one of the sixteen colours\n", qPrintable(file), x, y);
          return false;
        }
      }
    out = image.convertToFormat(QImage::Format_Indexed8, Palette16(), Qt::ThresholdDither | Qt::AvoidDither);
  } else {
    out = image.convertToFormat(transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  }
  QDir().mkpath(QFileInfo(file).path());
  if (!out.save(file, "PNG")) {
    std::fprintf(stderr, "%s: cannot write\n", qPrintable(file));
    return false;
  }
  return true;
}

bool FontsPresent() {
  for (const char* family : {"DejaVu Sans", "DejaVu Sans Condensed"}) {
    QFont f(family);
    f.setBold(true);
    const QFontInfo info(f);
    if (!info.family().startsWith(family)) {
      std::fprintf(stderr,
                   "the font \"%s\" is missing (got \"%s\"): install fonts-dejavu-core and fonts-dejavu-extra\n",
                   family, qPrintable(info.family()));
      return false;
    }
  }
  return true;
}

// Every picture enlarged on one sheet, the 1x set 4 times and the 2x set twice, to look at the
// pixels.
void WritePreview(std::vector<Picture> all, const QString& file, const QString& filter) {
  std::erase_if(all, [&](const Picture& p) { return !p.path.contains(filter); });
  const int zoom = 4, cellW = 2 * 64 * zoom + 16, cellH = 40 * zoom + 24, columns = 3;
  const int rows = static_cast<int>((all.size() + columns - 1) / columns);
  QImage sheet(columns * cellW, std::max(1, rows) * cellH, QImage::Format_RGB32);
  sheet.fill(QColor(236, 236, 236));
  QPainter p(&sheet);
  for (size_t i = 0; i < all.size(); ++i) {
    const QImage one = Render(all[i], 1), two = Render(all[i], 2);
    const int x = static_cast<int>(i % columns) * cellW, y = static_cast<int>(i / columns) * cellH;
    p.drawImage(QRect(x + 4, y + 16, one.width() * zoom, one.height() * zoom), one);
    p.drawImage(QRect(x + 8 + one.width() * zoom, y + 16, two.width() * zoom / 2, two.height() * zoom / 2), two);
    p.setPen(Qt::black);
    p.drawText(x + 4, y + 12, all[i].path);
  }
  p.end();
  sheet.save(file);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: draw_pictures <source folder> [--preview sheet.png [name part]]\n");
    return 64;
  }
  if (!FontsPresent()) return 1;
  const QString root = QString::fromLocal8Bit(argv[1]);
  const auto all = AllPictures();
  if (argc >= 4 && QString(argv[2]) == "--preview") {
    WritePreview(all, QString::fromLocal8Bit(argv[3]), argc >= 5 ? QString::fromLocal8Bit(argv[4]) : QString());
    return 0;
  }
  int written = 0;
  for (const auto& picture : all) {
    for (const auto& [scale, suffix] : kSets) {
      if (scale > 1 && !picture.withFineSets) continue;
      const QString file = root + "/" + picture.path + suffix + ".png";
      if (!Save(Render(picture, scale), file, picture.transparent, scale == 1 && !picture.transparent)) return 1;
      ++written;
    }
  }
  std::printf("%d pictures written under %s\n", written, qPrintable(root));
  return 0;
}
