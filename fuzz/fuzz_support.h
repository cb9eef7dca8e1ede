// What the fuzz targets share: a check that stops the run with a message (libFuzzer keeps the
// input as a finding), a scratch file for readers that take a path, and a copy of everything a
// reader may change in a document, for "nothing changed" and "read back the same" checks. Built
// without coverage tracing: these checks walk the whole store and would cost more than the code
// under test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "document/document.h"

namespace kvfuzz {

using Bytes = std::vector<std::uint8_t>;

// Not assert(): the checks must hold in every build type the fuzzers are built with.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "\n==== fuzz check failed: %s (%s:%d)\n", what, file, line);
  std::abort();
}
#define KV_FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : ::kvfuzz::Fail(#condition, __FILE__, __LINE__))

// A file of this process under $TMPDIR (or /tmp), rewritten for every input; readers that are
// given a path read it. One per process, so parallel fuzz jobs do not share it.
const std::string& ScratchPath(const char* suffix);
void WriteScratch(const std::string& path, std::span<const std::uint8_t> bytes);

// Documents are large (the store alone is 160000 bytes): each target reuses a few, built anew in
// place for every input, rather than taking fresh pages from the allocator every time.
kv::Document& FreshDocument(int slot);
inline constexpr int kDocumentSlots = 3;

// Everything of the document that a file reader or the import may change. Fixed-size fields, so
// taking an image into one kept across inputs allocates nothing.
struct DocumentImage {
  Bytes store;
  std::array<std::array<char, kv::kTitleBytes>, kv::kMaxPatterns> titles{};  // as held, terminators and all
  std::array<std::uint8_t, kv::kSongEntries> song{};
  std::array<std::uint8_t, kv::kKitBytes> kit{};
  std::array<std::uint8_t, kv::kLastMappedKey - kv::kFirstMappedKey + 1> keyMap{};
  std::array<char, kv::kKitNameBytes> kitName{};
  int divisions = 0;
  int beats = 0;
  int tempo = 0;
  int patternCount = 0;
  int nextPatternNumber = 0;
  bool modified = false;
  std::string fileName;
  std::string filePath;
  bool operator==(const DocumentImage&) const = default;
};
void TakeImage(const kv::Document& doc, DocumentImage& image);

// A document as a user leaves it: a kit with names and keys, three patterns with hits, titles,
// a song, a file name. Readers that must leave a document as it was on failure start from it.
void FillWorkingDocument(kv::Document& doc);

// Every loudness byte of the store is a MIDI data byte.
bool StoreHoldsOnlyDataBytes(const kv::Document& doc);
// Patterns from `first` up to (not including) `end` hold no hit at all.
bool PatternsEmpty(const kv::Document& doc, int first, int end);

}  // namespace kvfuzz
