#include "tools/dump_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <span>

#include "midifile/smf_writer.h"

namespace kvtool {

namespace {

const DumpPiece& KindOf(const kv::SmfEvent& e) {
  static constexpr DumpPiece kMeta{"meta"}, kSysEx{"sysex"}, kEscape{"escape"};
  // By the high nibble of the status, 8 to F; F is a system message.
  static constexpr DumpPiece kChannel[8] = {"note-off",       "note-on",          "poly-pressure", "control-change",
                                            "program-change", "channel-pressure", "pitch-bend",    "system"};
  if (e.kind == kv::kSmfMetaEvent) return kMeta;
  if (e.kind == kv::kSmfSysExEvent) return e.status == 0xF0 ? kSysEx : kEscape;
  return kChannel[(e.status >> 4) & 7];
}

// The caller's room covers the whole 16 bytes of the copy.
char* Put(char* at, const DumpPiece& piece) {
  std::memcpy(at, piece.bytes.data(), piece.bytes.size());
  return at + piece.size;
}

// The two decimal digits of every number below 100.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

char* PutFourDigits(char* at, std::uint32_t n) {
  std::memcpy(at, &kDigitPairs[2 * (n / 100)], 2);
  std::memcpy(at + 2, &kDigitPairs[2 * (n % 100)], 2);
  return at + 4;
}

char* PutUpToFourDigits(char* at, std::uint32_t n) {
  if (n >= 1000) return PutFourDigits(at, n);
  if (n >= 100) {
    *at = static_cast<char>('0' + n / 100);
    std::memcpy(at + 1, &kDigitPairs[2 * (n % 100)], 2);
    return at + 3;
  }
  if (n >= 10) {
    std::memcpy(at, &kDigitPairs[2 * n], 2);
    return at + 2;
  }
  *at = static_cast<char>('0' + n);
  return at + 1;
}

// A number in decimal. The ticks of real files have at most 8 digits: written as two halves of
// four, whose divisions do not wait for each other, they cost a fraction of a general conversion.
char* PutNumber(char* at, std::uint64_t n) {
  if (n >= 100000000) return std::to_chars(at, at + 20, n).ptr;
  const auto small = static_cast<std::uint32_t>(n);
  if (small < 10000) return PutUpToFourDigits(at, small);
  return PutFourDigits(PutUpToFourDigits(at, small / 10000), small % 10000);
}

// " xx" for every byte value, padded to 4 bytes for a fixed-size copy.
constexpr std::array<std::array<char, 4>, 256> kHexWithSpace = [] {
  constexpr char kHex[] = "0123456789abcdef";
  std::array<std::array<char, 4>, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) table[b] = {' ', kHex[b >> 4], kHex[b & 0xF], 0};
  return table;
}();

// One byte as two hex digits, after a space; the caller's room covers one byte more.
char* PutHex(char* at, std::uint8_t b) {
  std::memcpy(at, kHexWithSpace[b].data(), 4);
  return at + 3;
}

char* PutHex(char* at, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) at = PutHex(at, b);
  return at;
}

// The bytes before an event's data, as the file holds them: the status (FF and the type for a
// meta event) and, for meta and sysex events, the length in its shortest form. Without the space
// before the first byte.
char* PutHead(char* at, const kv::SmfEvent& e) {
  const std::uint8_t first = e.kind == kv::kSmfMetaEvent ? kv::kSmfMetaEvent : e.status;
  std::memcpy(at, kHexWithSpace[first].data() + 1, 2);
  at += 2;
  if (e.kind == kv::kSmfChannelEvent) return at;
  if (e.kind == kv::kSmfMetaEvent) at = PutHex(at, e.status);
  std::array<std::uint8_t, 4> length;
  const int n = kv::WriteVarLen(e.length, length);
  for (int i = 0; i < n; ++i) at = PutHex(at, length[static_cast<std::size_t>(i)]);
  return at;
}

constexpr DumpWords kTextWords{"", "", "\t", "\t", "\t", "\n"};
constexpr DumpWords kJsonWords{
    "\n    {\"track\": ", ",\n    {\"track\": ", ", \"tick\": ", ", \"kind\": \"", "\", \"bytes\": \"", "\"}"};

// A line up to its data: six pieces with their fixed-size copies, two numbers, the event's head
// and a channel event's data in hex.
constexpr std::size_t kLineRoom = 6 * 16 + 2 * 20 + 3 * 7 + 3 * 3 + 1;
constexpr std::size_t kHexBytesPerPart = OutputBuffer::kBlockBytes / 8;

}  // namespace

DumpWriter::DumpWriter(OutputBuffer& out, bool json) : out_(out), json_(json), words_(json ? kJsonWords : kTextWords) {}

void DumpWriter::Header(const kv::SmfFile& file) {
  out_.Append(json_ ? std::string_view("{\n  \"format\": ") : std::string_view("MThd\tformat "));
  out_.AppendNumber(file.format);
  out_.Append(json_ ? std::string_view(",\n  \"tracks\": ") : std::string_view("\ttracks "));
  out_.AppendNumber(file.trackCount);
  out_.Append(json_ ? std::string_view(",\n  \"division\": ") : std::string_view("\tdivision "));
  out_.AppendNumber(file.division);
  out_.Append(json_ ? std::string_view(",\n  \"events\": [") : std::string_view("\n"));
}

void DumpWriter::Event(int track, std::uint64_t tick, const kv::SmfEvent& e) {
  char* at = out_.Room(kLineRoom);
  at = Put(at, events_ ? words_.next : words_.first);
  at = PutNumber(at, static_cast<std::uint64_t>(track));
  at = Put(at, words_.afterTrack);
  at = PutNumber(at, tick);
  at = Put(at, words_.afterTick);
  at = Put(at, KindOf(e));
  at = Put(at, words_.afterKind);
  at = PutHead(at, e);
  if (e.kind == kv::kSmfChannelEvent) {
    at = PutHex(at, e.Data());
  } else {
    // Meta and sysex data may be as long as the file: written in parts that fit the buffer.
    for (std::span<const std::uint8_t> data = e.Data(); !data.empty();) {
      const std::size_t part = std::min(data.size(), kHexBytesPerPart);
      out_.Advance(at);
      at = PutHex(out_.Room(3 * part + 1 + 16), data.first(part));
      data = data.subspan(part);
    }
  }
  out_.Advance(Put(at, words_.end));
  ++events_;
}

void DumpWriter::End() {
  if (json_) out_.Append(events_ ? std::string_view("\n  ]\n}\n") : std::string_view("]\n}\n"));
}

}  // namespace kvtool
