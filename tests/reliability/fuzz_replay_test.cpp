// The fuzz targets' checks, built into the ordinary test run: every seed, every regression fixture
// (tests/reliability/fixtures/<target>/, each one an input a fuzzer once stopped on) and every file
// of the shared SMF corpus goes through the same checks libFuzzer applies. A failed check aborts
// the program with its condition; the line before names the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/seeds.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

// Each fuzz source is compiled with its entry point renamed (see CMakeLists.txt).
extern "C" int KvFuzzProjectFile(const std::uint8_t* data, std::size_t size);
extern "C" int KvFuzzKitFile(const std::uint8_t* data, std::size_t size);
extern "C" int KvFuzzConversionFile(const std::uint8_t* data, std::size_t size);
extern "C" int KvFuzzSmfReader(const std::uint8_t* data, std::size_t size);
extern "C" int KvFuzzMidiImport(const std::uint8_t* data, std::size_t size);
extern "C" int KvFuzzProfile(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;  // the fuzz target, and the folder of its seeds and fixtures
  int (*check)(const std::uint8_t*, std::size_t);
  bool readsSmf;  // the shared SMF corpus is replayed too
};

void PrintTo(const Target& t, std::ostream* os) {
  *os << t.name;
}

const Target kTargets[] = {
    {"project_file", KvFuzzProjectFile, false},       {"kit_file", KvFuzzKitFile, false},
    {"conversion_file", KvFuzzConversionFile, false}, {"smf_reader", KvFuzzSmfReader, true},
    {"midi_import", KvFuzzMidiImport, true},          {"profile", KvFuzzProfile, false},
};

std::vector<fs::path> FilesUnder(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

const fs::path& Seeds() {
  static kvtest::TempDir dir;
  static const bool written = [] {
    kvfuzz::WriteSeeds(dir.path(), kvtest::SourceDir());
    return true;
  }();
  (void)written;
  static const fs::path path = dir.path();
  return path;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, EveryKnownInputPassesTheChecks) {
  const Target& target = GetParam();
  std::vector<fs::path> inputs = FilesUnder(Seeds() / target.name);
  // The seeds come from our writers: a target without any would replay nothing that matters.
  ASSERT_FALSE(inputs.empty()) << "no seeds for " << target.name;
  const auto fixtures = FilesUnder(fs::path(kvtest::SourceDir()) / "tests" / "reliability" / "fixtures" / target.name);
  inputs.insert(inputs.end(), fixtures.begin(), fixtures.end());
  if (target.readsSmf) {
    const auto corpus = FilesUnder(fs::path(kvtest::SourceDir()) / ".." / "shared" / "smf-corpus");
    inputs.insert(inputs.end(), corpus.begin(), corpus.end());
  }
  for (const fs::path& input : inputs) {
    const auto bytes = kv::ReadFileBytes(input.string(), 1 << 20);
    ASSERT_TRUE(bytes) << input;
    std::fprintf(stderr, "replaying %s\n", input.c_str());
    EXPECT_EQ(target.check(bytes->data(), bytes->size()), 0) << input;
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
