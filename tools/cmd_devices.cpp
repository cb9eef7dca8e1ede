// kvtool devices: the engine's MIDI devices, one line each, "out<TAB>NAME" or "in<TAB>NAME". The
// outputs start with the built-in synthesizer (device -1), as the Device Configuration lists them.
#include <iostream>

#include "engine/devices.h"
#include "engine/pipewire_hint.h"
#include "tools/kvtool_args.h"
#include "tools/kvtool_command.h"

namespace kvtool {

namespace {

int RunDevices(std::span<const std::string> args) {
  const ParsedArgs parsed = ParseArgs(args, {}, 0, 0);
  if (!parsed.ok()) return UsageError("devices", parsed.error);
  for (const auto& d : kv::OutputDevices()) std::cout << "out\t" << d.name << "\n";
  for (const auto& d : kv::InputDevices()) std::cout << "in\t" << d.name << "\n";
  // The list is where a user first misses PipeWire's JACK ports; the reason goes to stderr, so the
  // list itself stays as scripts read it.
  if (const std::string hint = kv::PipeWireJackHint("kvtool devices"); !hint.empty())
    std::cerr << "kvtool: " << hint << "\n";
  return kExitOk;
}

}  // namespace

KVTOOL_COMMAND("devices", "",
               "Lists the engine's MIDI devices, one per line: \"out\", a tab and the name of an output, or\n"
               "\"in\", a tab and the name of an input. The outputs start with the built-in synthesizer.\n",
               RunDevices);

}  // namespace kvtool
