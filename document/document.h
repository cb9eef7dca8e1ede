// The one open document: pattern data, titles, song, kit, timing settings, counters and flags.
// Created once by the program entry and handed by reference to every window and routine.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

class UndoHistory;

inline constexpr int kMaxPatterns = 100;
inline constexpr int kLines = 25;
inline constexpr int kMaxSteps = 64;
inline constexpr int kPatternBytes = kLines * kMaxSteps;          // 1600
inline constexpr int kStoreBytes = kMaxPatterns * kPatternBytes;  // 160000
inline constexpr int kSongEntries = 300;
inline constexpr int kKitEntries = 26;
inline constexpr int kKitBytes = kKitEntries * 12;  // 312
inline constexpr int kTitleBytes = 20;
inline constexpr int kKitNameBytes = 16;
inline constexpr int kKitEntryNameBytes = 10;
inline constexpr int kFirstMappedKey = 35;
inline constexpr int kLastMappedKey = 97;
inline constexpr std::uint8_t kNoLine = 25;
inline constexpr std::uint8_t kDroppedKey = 26;  // import only: notes of this key are dropped
inline constexpr std::string_view kUntitled = "Untitled";

// 100 patterns x 25 lines x 64 steps, one loudness byte per step (0 = no hit). The engine's timer
// and input threads read it during playback while the UI thread edits it, so every access is a
// relaxed atomic byte access; the array never moves for the life of the document.
class PatternStore {
 public:
  static constexpr std::size_t Offset(int pattern, int line, int step) {
    return static_cast<std::size_t>(pattern) * kPatternBytes + static_cast<std::size_t>(line) * kMaxSteps +
           static_cast<std::size_t>(step);
  }
  std::uint8_t Get(int pattern, int line, int step) const { return ByteAt(Offset(pattern, line, step)); }
  void Set(int pattern, int line, int step, std::uint8_t value) { SetByteAt(Offset(pattern, line, step), value); }
  std::uint8_t ByteAt(std::size_t offset) const {
    return std::atomic_ref<std::uint8_t>(bytes_[offset]).load(std::memory_order_relaxed);
  }
  void SetByteAt(std::size_t offset, std::uint8_t value) {
    std::atomic_ref<std::uint8_t>(bytes_[offset]).store(value, std::memory_order_relaxed);
  }
  void ClearPattern(int pattern);
  bool PatternHasHits(int pattern) const;
  void ClearAll();
  // The address lent to the engine for a playback.
  std::uint8_t* Data() { return bytes_.data(); }

 private:
  alignas(64) mutable std::array<std::uint8_t, kStoreBytes> bytes_{};
};

// One line of the kit: a 10-byte name (at most 9 characters and a zero) and the MIDI key.
// The engine reads the key during playback while the kit window may edit it: key access is atomic.
struct KitEntry {
  char name[kKitEntryNameBytes];
  std::int16_t key;
};
static_assert(sizeof(KitEntry) == 12, "a kit entry is 12 bytes in every file and for the engine");

struct DrumKit {
  std::array<KitEntry, kKitEntries> entries{};

  std::int16_t Key(int line) const {
    return std::atomic_ref<std::int16_t>(const_cast<std::int16_t&>(entries[line].key)).load(std::memory_order_relaxed);
  }
  void SetKey(int line, std::int16_t key) {
    std::atomic_ref<std::int16_t>(entries[line].key).store(key, std::memory_order_relaxed);
  }
  std::string Name(int line) const;
  // Keeps at most 9 characters; the bytes after the terminator stay as they were.
  void SetName(int line, std::string_view name);
  // The 312 bytes of the table as files and the engine see them (keys little-endian).
  std::array<std::uint8_t, kKitBytes> Encode() const;
  // Overwrites as many leading bytes of the table as `bytes` holds (at most 312); the rest stays.
  void DecodePrefix(const std::uint8_t* bytes, std::size_t count);
};

struct Document {
  Document();

  PatternStore store;
  std::array<std::array<char, kTitleBytes>, kMaxPatterns> patternNames{};
  std::array<std::uint8_t, kSongEntries> songVector{};
  DrumKit kit;
  std::array<std::uint8_t, kLastMappedKey - kFirstMappedKey + 1> keyMap{};
  std::array<char, kKitNameBytes> kitName{};

  std::int16_t divisionsPerBeat = 8;
  std::int16_t beatsPerMeasure = 4;
  std::int16_t tempo = 100;
  std::int16_t ticksPerBeat = 120;
  std::int16_t midiChannel = 10;
  std::int16_t loudness = 127;

  int patternCount = 0;
  int nextPatternNumber = 1;
  int openPatternWindows = 0;
  // Read by the engine's timer thread at every tick.
  std::atomic<std::int16_t> currentPattern{0};

  bool modified = false;
  bool playbackOn = false;
  bool recording = false;  // the running (or last) playback records what the keyboard plays
  bool songModeOn = false;
  bool unknownKeyPlayed = false;
  // Brought back from a recovery file after the program did not close properly, and not saved
  // since: the caption says so.
  bool recovered = false;

  std::string currentFileName;
  std::string currentFilePath;

  // Lent to the engine: entry k holds k (the column of the k-th tick), 150 bytes in all.
  std::array<std::int16_t, 75> stepTable{};
  // Lent to the engine for song play: song entries minus 1, negative = end.
  std::array<std::int8_t, 600> songPlayBuffer{};

  // The edits that Undo and Redo take back and do again (document/undo_history.h); the program keeps
  // one, a document without it (tools) records nothing.
  std::shared_ptr<UndoHistory> undoHistory;

  int StepsPerPattern() const { return divisionsPerBeat * beatsPerMeasure; }

  std::string Title(int patternIndex) const;
  // Keeps at most 19 characters.
  void SetTitle(int patternIndex, std::string_view title);
  std::string KitName() const;
  // Keeps at most 15 characters.
  void SetKitName(std::string_view name);

  // The line played by `key`, or kNoLine for a key without an entry (outside 35 to 97 or unused).
  std::uint8_t LineForKey(int key) const;
  // Updates one key's entry; keys outside 35 to 97 have none and are ignored.
  void SetLineForKey(int key, std::uint8_t line);
};

// Empties the patterns in use, the song and every title, and forgets the file; the kit, the timing
// settings and the counters stay (the caller resets those it needs).
void ClearDocument(Document& doc);

// Number of song entries before the first 0 (0 to 300).
int SongLength(const Document& doc);

// KeyMap from kit entries 0 to 24: every key to no line, then each line's key to the line, later
// lines winning.
void RebuildKeyMap(Document& doc);

// What start-up does after the kit is loaded: empty song, key of the 26th entry 0, empty store,
// every title "Untitled".
void ResetDocumentForStartup(Document& doc);

// Fills the song play buffer from the song (entry - 1 each, so an unused entry is the end mark).
void FillSongPlayBuffer(Document& doc);

}  // namespace kv
