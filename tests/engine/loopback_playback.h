// Where every playback test on the loopback devices starts: its own KVPRO.INI naming the loopback
// output, the loopback's log and faults cleared, the engine's messages as message boxes answered
// with OK, and kit line i on key 35 + i.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/document.h"
#include "engine/loopback_devices.h"
#include "engine_ui/engine_ui.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "tests/engine/midi_settings.h"

namespace kvtest {

// `lookaheadNs`: how far ahead the loopback output takes its messages (0: as they are due).
inline void PrepareLoopbackPlayback(kv::Document& doc, std::int64_t lookaheadNs) {
  setenv("KVPRO_VIRTUAL_MIDI", "1", 1);
  std::remove(kv::ProfilePath().c_str());
  StoreMidiSetting("Output", kv::kLoopbackOutputName);
  kv::ClearLoopbackOutputLog();
  kv::SetLoopbackLookaheadNs(lookaheadNs);
  kv::SetLoopbackLost(false);
  kv::StartEngineUi();
  kv::ClearShownMessageBoxes();
  kv::SetUnscriptedMessageBoxAnswer(kv::IDOK);
  for (int line = 0; line < kv::kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(35 + line));
}

}  // namespace kvtest
