/*
 * Holds copies of bitmaps and cursors in one table and hands out 16-bit handles to them. Both
 * Create functions go through Insert and both lookups through Find, which also checks the kind; an
 * object stays until ZkDeleteObject removes it.
 */
#include "buttons/picture_handles.h"

#include <map>
#include <variant>

namespace kv {

namespace {

using Object = std::variant<QPixmap, QCursor>;

struct Table {
  std::map<PictureHandle, Object> objects;
  PictureHandle next = 1;
};

Table& Objects() {
  static Table table;
  return table;
}

PictureHandle Insert(Object object) {
  Table& t = Objects();
  for (std::uint32_t tries = 0; tries < 0xFFFF; ++tries) {
    const PictureHandle h = t.next;
    t.next = static_cast<PictureHandle>(t.next == 0xFFFF ? 1 : t.next + 1);
    if (!t.objects.count(h)) {
      // Moved only once a free handle is found; 0 is never given out, because the counter goes
      // from 0xFFFF to 1.
      t.objects.emplace(h, std::move(object));
      return h;
    }
  }
  return 0;
}

template <typename T>
const T* Find(PictureHandle handle) {
  const auto& objects = Objects().objects;
  const auto it = objects.find(handle);
  // get_if gives null for the other kind, so a cursor's handle asked for as a bitmap finds
  // nothing.
  return it == objects.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

PictureHandle CreateBitmapHandle(const QPixmap& bitmap) {
  return Insert(bitmap);
}

PictureHandle CreateCursorHandle(const QCursor& cursor) {
  return Insert(cursor);
}

}  // namespace kv

extern "C" {

const QPixmap* ZkBitmapOf(kv::PictureHandle handle) {
  return kv::Find<QPixmap>(handle);
}

const QCursor* ZkCursorOf(kv::PictureHandle handle) {
  return kv::Find<QCursor>(handle);
}

int ZkDeleteObject(kv::PictureHandle handle) {
  return kv::Objects().objects.erase(handle) ? 1 : 0;
}

std::uint32_t ZkLivePictureObjects() {
  return static_cast<std::uint32_t>(kv::Objects().objects.size());
}

}  // extern "C"
