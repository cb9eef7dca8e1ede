/*
 * Fetches bitmaps from the dialog editor through a single stored routine pointer and converts them
 * to pictures. Until SetEditorLoadRoutine has supplied a routine, LoadEditorPixmap yields nothing,
 * and LoadEditorBitmap, built on it, returns 0.
 */
#include "buttons/editor_bitmap.h"

#include <span>

#include <QImage>

#include "buttons/dib_image.h"

namespace kv {

namespace {
EditorLoadRoutine editorLoad = nullptr;
}  // namespace

void SetEditorLoadRoutine(EditorLoadRoutine routine) {
  editorLoad = routine;
}

EditorLoadRoutine CurrentEditorLoadRoutine() {
  return editorLoad;
}

std::optional<QPixmap> LoadEditorPixmap(int id) {
  if (!editorLoad) return std::nullopt;
  // Only the low 16 bits of the id count: 65537 asks for bitmap 1.
  const GlobalHandle block = editorLoad(IntResource(RT_BITMAP), IntResource(static_cast<std::uint16_t>(id)));
  if (block == 0) return std::nullopt;
  std::optional<DibImage> dib;
  if (const std::uint8_t* bytes = ZkGlobalLock(block)) {
    dib = DecodeDib(std::span<const std::uint8_t>(bytes, ZkGlobalSize(block)));
    ZkGlobalUnlock(block);
  }
  // Reached whether or not locking and decoding worked; the decoded pixels live in their own
  // vector, so the block is no longer needed.
  ZkGlobalFree(block);
  if (!dib) return std::nullopt;
  QImage image(dib->width, dib->height, QImage::Format_RGB32);
  for (int y = 0; y < dib->height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < dib->width; ++x) line[x] = dib->pixels[static_cast<std::size_t>(y) * dib->width + x];
  }
  return QPixmap::fromImage(image);
}

}  // namespace kv

extern "C" {

kv::PictureHandle LoadEditorBitmap(std::uint16_t id) {
  const std::optional<QPixmap> bitmap = kv::LoadEditorPixmap(id);
  return bitmap ? kv::CreateBitmapHandle(*bitmap) : 0;
}

}  // extern "C"
