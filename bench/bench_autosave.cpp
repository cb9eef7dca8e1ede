// The autosave: what one look at the document costs the UI thread while it has unsaved changes
// (the copy encoded and compared with the last one), for a small project and for the largest one
// the format holds, and what the durable write of a recovery pair costs the thread that does it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "document/project_file.h"
#include "document/recovery_file.h"
#include "platform/process_identity.h"

namespace {

// `patterns` patterns, each with `hitsPerPattern` hits spread over its lines and steps.
std::unique_ptr<kv::Document> Project(int patterns, int hitsPerPattern) {
  auto doc = std::make_unique<kv::Document>();
  doc->patternCount = patterns;
  doc->nextPatternNumber = patterns + 1;
  for (int p = 0; p < patterns; ++p)
    for (int h = 0; h < hitsPerPattern; ++h) doc->store.Set(p, h % kv::kLines, (h / kv::kLines) % kv::kMaxSteps, 127);
  return doc;
}

void BM_AutosaveLook(benchmark::State& state) {
  const auto doc = Project(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::vector<std::uint8_t> last = kv::EncodeProjectFile(*doc);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> copy = kv::EncodeProjectFile(*doc);
    benchmark::DoNotOptimize(copy == last);
    bytes = copy.size();
  }
  state.counters["copy_bytes"] = static_cast<double>(bytes);
}
// A pattern with a groove in it; the largest project the format holds (every step of every line
// of all 100 patterns).
BENCHMARK(BM_AutosaveLook)->Args({1, 16})->Args({100, kv::kPatternBytes})->Unit(benchmark::kMicrosecond);

void BM_RecoveryPairWrite(benchmark::State& state) {
  char folderName[] = "/tmp/kvbench-XXXXXX";
  if (!::mkdtemp(folderName)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const auto doc = Project(static_cast<int>(state.range(0)), 16);
  const std::vector<std::uint8_t> copy = kv::EncodeProjectFile(*doc);
  const kv::RecoveryFiles files = kv::NewRecoveryFiles(folderName, kv::OwnProcessIdentity());
  const kv::RecoveryRecord record{"/home/user/SONG.KVP", 1798000000, kv::OwnProcessIdentity()};
  for (auto _ : state) benchmark::DoNotOptimize(kv::WriteRecoveryFiles(files, copy, record));
  std::filesystem::remove_all(folderName);
}
BENCHMARK(BM_RecoveryPairWrite)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
