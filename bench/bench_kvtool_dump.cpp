// kvtool dump against midicsv (Debian's midicsv), both as whole processes on the same generated
// file of 1,000,000 note events (16 tracks, running status), and the start-up of kvtool --version.
// The commands run in turn within each round, so a busy machine weighs on all of them alike; the
// figures are medians over the rounds. Goal: the dump at least 5 times as fast as midicsv, its
// peak memory at most twice the file plus 16 MB.
//
// bench_kvtool_dump [--rounds N] [--baseline OLD_KVTOOL]: --baseline adds another kvtool build
// (an earlier one) to the same rounds, for figures before and after a change.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "midifile/smf_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTracks = 16;
constexpr int kEvents = 1000000;

// Note On and its release (Note On, velocity 0) by turns, the status written once per track.
std::vector<std::uint8_t> GenerateFile() {
  auto file = kv::SmfCreate("", 1, kTracks, 480);
  for (int t = 0; t < kTracks; ++t) {
    kv::SmfTrack track = kv::SmfBeginTrack(*file);
    const auto status = static_cast<std::uint8_t>(0x90 | (t & 0x0F));
    for (int i = 0; i < kEvents / kTracks; ++i) {
      const auto key = static_cast<std::uint8_t>(36 + (i / 2) % 48);
      const bool on = i % 2 == 0;
      const std::uint8_t note[] = {status, key, static_cast<std::uint8_t>(on ? 100 : 0)};
      kv::SmfWriteEvent(track, on ? 30 : 90, note);
    }
    kv::SmfWriteMeta(track, 0x2F, 0, {});
    kv::SmfEndTrack(track);
  }
  return std::move(file->image);
}

struct Run {
  double wallMs = 0;
  double cpuMs = 0;
  long peakKb = 0;
  int exitCode = 0;
};

struct Command {
  std::string label;
  std::vector<std::string> argv;
  std::vector<Run> runs;
};

// One run through the tiny launcher, its output to /dev/null.
Run Measure(const std::string& launcher, const std::vector<std::string>& argv) {
  std::string line = "'" + launcher + "' /dev/null";
  for (const auto& a : argv) line += " '" + a + "'";
  Run run;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return {0, 0, 0, -1};
  long long wall = 0, cpu = 0;
  if (std::fscanf(pipe, "%lld %lld %ld %d", &wall, &cpu, &run.peakKb, &run.exitCode) != 4) run.exitCode = -1;
  pclose(pipe);
  run.wallMs = static_cast<double>(wall) / 1e6;
  run.cpuMs = static_cast<double>(cpu) / 1e6;
  return run;
}

template <typename Field>
double Median(const std::vector<Run>& runs, Field field) {
  std::vector<double> values;
  for (const Run& r : runs) values.push_back(static_cast<double>(field(r)));
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

const Command* Find(const std::vector<Command>& commands, const std::string& label) {
  for (const auto& c : commands)
    if (c.label == label) return &c;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 9;
  std::string baseline;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--baseline") baseline = argv[i + 1];
  }
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  const std::string kvtool = (here / "kvtool").string();
  const std::string launcher = (here / "spawn_measure").string();
  const std::string midicsv = "/usr/bin/midicsv";
  if (!fs::exists(midicsv)) {
    std::cerr << "midicsv is missing (package midicsv; make test installs it)\n";
    return 1;
  }

  const fs::path dir = fs::temp_directory_path() / ("bench_kvtool_dump-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "notes.mid").string();
  {
    const auto bytes = GenerateFile();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const auto fileBytes = fs::file_size(file);

  std::vector<Command> commands = {
      {"kvtool dump", {kvtool, "dump", file}, {}},
      {"kvtool dump --json", {kvtool, "dump", file, "--json"}, {}},
      {"midicsv", {midicsv, file}, {}},
      {"kvtool --version", {kvtool, "--version"}, {}},
  };
  if (!baseline.empty()) {
    commands.push_back({"baseline dump", {baseline, "dump", file}, {}});
    commands.push_back({"baseline dump --json", {baseline, "dump", file, "--json"}, {}});
    commands.push_back({"baseline --version", {baseline, "--version"}, {}});
  }
  for (int r = 0; r < rounds; ++r)
    for (std::size_t k = 0; k < commands.size(); ++k) {
      // A different command leads each round.
      Command& c = commands[(k + static_cast<std::size_t>(r)) % commands.size()];
      c.runs.push_back(Measure(launcher, c.argv));
    }
  fs::remove_all(dir);

  std::printf("file: %d note events, %d tracks, running status, %.2f MB; %d rounds, medians, output to /dev/null\n",
              kEvents, kTracks, static_cast<double>(fileBytes) / 1e6, rounds);
  std::printf("%-22s %10s %10s %12s\n", "command", "wall ms", "cpu ms", "peak MB");
  bool failed = false;
  for (const auto& c : commands) {
    for (const Run& r : c.runs)
      // --version is unknown to builds from before it was added: they answer 64 with their usage.
      if (r.exitCode != 0 && !(c.label == "baseline --version" && r.exitCode == 64)) failed = true;
    std::printf("%-22s %10.1f %10.1f %12.1f\n", c.label.c_str(), Median(c.runs, [](const Run& r) { return r.wallMs; }),
                Median(c.runs, [](const Run& r) { return r.cpuMs; }),
                Median(c.runs, [](const Run& r) { return r.peakKb; }) / 1024.0);
  }
  const double midicsvMs = Median(Find(commands, "midicsv")->runs, [](const Run& r) { return r.wallMs; });
  const double memoryLimitMb = 2.0 * static_cast<double>(fileBytes) / (1024.0 * 1024.0) + 16.0;
  for (const char* label : {"kvtool dump", "kvtool dump --json"}) {
    const auto& runs = Find(commands, label)->runs;
    const double ratio = midicsvMs / Median(runs, [](const Run& r) { return r.wallMs; });
    const double peakMb = Median(runs, [](const Run& r) { return r.peakKb; }) / 1024.0;
    std::printf("%-22s %.1fx as fast as midicsv (goal 5x: %s), peak %.1f MB (goal %.1f MB: %s)\n", label, ratio,
                ratio >= 5.0 ? "met" : "MISSED", peakMb, memoryLimitMb, peakMb <= memoryLimitMb ? "met" : "MISSED");
  }
  if (failed) std::printf("some runs did not exit with 0: the figures are not to be trusted\n");
  return failed ? 1 : 0;
}
