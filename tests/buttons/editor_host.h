// A small dialog editor for the tests: it loads the button library by name from the program's
// folder, as the editor loaded the custom-control library, calls LISTCLASSES with its own
// routines, and plays the editor's part: it hands out the bitmaps of an in-memory resource set,
// spells identifiers through a little symbol table and frees what the library hands it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QLibrary>

#include "buttons/editor_blocks.h"
#include "buttons/editor_interface.h"

namespace kvtest {

using Bytes = std::vector<std::uint8_t>;

class EditorHost {
 public:
  // Loads the library; Loaded() says whether it worked (the error is in Error()).
  EditorHost();
  ~EditorHost();
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  bool Loaded() const { return library_.isLoaded(); }
  QString Error() const { return library_.errorString(); }
  bool Unload() { return library_.unload(); }

  template <typename F>
  F* Resolve(const char* name) {
    return reinterpret_cast<F*>(library_.resolve(name));
  }

  // The editor's side of the global blocks.
  kv::GlobalHandle Alloc(std::uint32_t size);
  Bytes Read(kv::GlobalHandle block);  // a copy of the block's bytes, empty for no block
  void Write(kv::GlobalHandle block, std::size_t at, const Bytes& bytes);
  void Free(kv::GlobalHandle block);
  std::uint32_t LiveBlocks();
  std::uint32_t LivePictures();
  void SetMemoryLimit(std::uint32_t bytes);

  // LISTCLASSES with this host's load routine.
  kv::GlobalHandle ListClasses();

  // The edited resources: bitmap id -> the bytes of its device-independent bitmap.
  std::map<std::uint16_t, Bytes> bitmaps;
  // Every bitmap the library asked for, in order.
  std::vector<std::uint16_t> requested;
  // The symbols of the edited script, both ways.
  std::map<std::string, std::uint16_t> symbols{{"IDOK", 1}, {"IDCANCEL", 2}, {"IDC_PLAY", 50}};

  // The editor's routines as plain functions (they find the host through a static pointer).
  static kv::GlobalHandle LoadRoutine(const char* type, const char* name);
  static std::uint32_t StringToId(const char* text);
  static std::uint16_t IdToString(std::uint16_t id, char* buffer, std::uint16_t size);

 private:
  QLibrary library_;
};

// A 16-colour bitmap with a zero colour count (so a 16-entry table), stored bottom-up; `rows`
// holds colour indices, top row first.
Bytes SixteenColourDib(const std::vector<std::vector<std::uint8_t>>& rows);
// The colours of the table SixteenColourDib writes.
std::uint32_t SixteenColour(std::uint8_t index);

}  // namespace kvtest
