// Small doubles for driving the engine's tick and input functions directly: an output that keeps
// every message with the tick it came from, and a poster that keeps every window message.
#pragma once

#include <cstdint>
#include <vector>

#include "document/document.h"
#include "engine/engine_api.h"
#include "engine/engine_state.h"
#include "engine/midi_device.h"
#include "engine/playback.h"

namespace kvtest {

struct SentMessage {
  int tick;
  kv::MidiMessage message;
  std::int64_t dueNs;
};

class RecordingOutput final : public kv::OutputDevice {
 public:
  void Send(const kv::MidiMessage& message, kv::SteadyTime due) noexcept override {
    sent.push_back({tick, message, kv::ToNanoseconds(due)});
  }
  int tick = 0;
  std::vector<SentMessage> sent;
};

struct PostedMessage {
  int tick;
  int message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  bool broadcast;
  bool operator==(const PostedMessage&) const = default;
};

class RecordingPoster final : public kv::UiPoster {
 public:
  void PostToFrame(int message, std::uintptr_t wParam, std::intptr_t lParam) noexcept override {
    posted.push_back({*tick, message, wParam, lParam, false});
  }
  void Broadcast(int message, std::uintptr_t wParam, std::intptr_t lParam) noexcept override {
    posted.push_back({*tick, message, wParam, lParam, true});
  }
  const int* tick = nullptr;
  std::vector<PostedMessage> posted;
};

inline std::intptr_t MakeLong(int low, int high) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(low & 0xFFFF));
}

// A document and an engine state wired as KVPLAYBACK wires the library's own.
class EngineRig {
 public:
  EngineRig() {
    poster.tick = &output.tick;
    for (int line = 0; line < kv::kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(35 + line));
    state.patterns.store(doc.store.Data());
    state.kit.store(doc.kit.entries.data());
    state.currentPattern.store(&doc.currentPattern);
    state.stepTable.store(doc.stepTable.data());
    state.songBuffer.store(doc.songPlayBuffer.data());
    state.output.store(&output);
    state.poster.store(&poster);
    state.stop.store([](kv::EngineState& s) { s.playing.store(0); });
    state.inputOpen.store(1);
    Configure(4, 4, 10);
  }
  void Configure(int divisions, int beats, int channel) {
    state.divisionsPerBeat.store(static_cast<std::int16_t>(divisions));
    state.beatsPerMeasure.store(static_cast<std::int16_t>(beats));
    state.channel.store(static_cast<std::int16_t>(channel));
    state.tempo.store(120);
  }
  // Plays `ticks` ticks of pattern (or song) playback, numbering them from the next one.
  void Run(int ticks, bool song) {
    for (int i = 0; i < ticks; ++i) {
      state.tickDueNs.store(1'000'000LL * (output.tick + 1));
      if (song) {
        kv::TickSong(state);
      } else {
        kv::TickPattern(state);
      }
      ++output.tick;
    }
  }
  std::vector<kv::MidiMessage> MessagesOfTick(int tick) const {
    std::vector<kv::MidiMessage> out;
    for (const auto& m : output.sent)
      if (m.tick == tick) out.push_back(m.message);
    return out;
  }

  kv::Document doc;
  kv::EngineState state;
  RecordingOutput output;
  RecordingPoster poster;
};

}  // namespace kvtest
