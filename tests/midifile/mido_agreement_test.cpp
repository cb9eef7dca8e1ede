// An independent reader agrees with the export: mido parses every exported file with the same
// notes at the same ticks as the document holds. Skipped only when python3 or mido is missing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "midifile/midi_export.h"
#include "platform/file_io.h"
#include "tests/midifile/smf_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

constexpr int kMidoMissing = 77;

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A python3 that has mido, or empty. Debian's mido lives beside the system's python3, which a
// python3 found first on PATH may not see.
std::string PythonWithMido() {
  for (const char* candidate : {"/usr/bin/python3", "python3"})
    if (RunShell(std::string(candidate) + " -c 'import mido' >/dev/null 2>&1") == 0) return candidate;
  return {};
}

// The events the document's song should give, in file order, written from the document itself:
// step n of the song starts at tick n x time base / divisions (rounded down), every hit is a note
// from the start of its step to the start of the next.
std::string ExpectedEvents(const Document& doc, int format) {
  const int steps = doc.divisionsPerBeat * doc.beatsPerMeasure;
  const auto tick = [&](long n) { return n * doc.ticksPerBeat / doc.divisionsPerBeat; };
  const int channel = doc.midiChannel;
  const long micros = 60000000L / doc.tempo;
  std::ostringstream out;

  std::vector<int> lines;  // the lines that play, for format 1
  for (int l = 0; l < kLines; ++l) {
    bool plays = false;
    for (int i = 0; i < SongLength(doc) && !plays; ++i)
      for (int s = 0; s < steps; ++s) plays = plays || doc.store.Get(doc.songVector[i] - 1, l, s) != 0;
    if (plays) lines.push_back(l);
  }

  if (format == 0) {
    out << "format 0 tracks 1 division " << doc.ticksPerBeat << "\n";
    out << "0\t0\ttime_signature\t" << doc.beatsPerMeasure << "\t4\n";
    out << "0\t0\tset_tempo\t" << micros << "\n";
    long last = 0;
    for (int i = 0; i < SongLength(doc); ++i) {
      const int p = doc.songVector[i] - 1;
      for (int s = 0; s < steps; ++s) {
        const long n = static_cast<long>(i) * steps + s;
        bool any = false;
        for (int l = 0; l < kLines; ++l)
          if (const int v = doc.store.Get(p, l, s)) {
            out << "0\t" << tick(n) << "\tnote\t" << channel << "\t" << doc.kit.Key(l) << "\t" << v << "\n";
            any = true;
          }
        if (!any) continue;
        for (int l = 0; l < kLines; ++l)
          if (doc.store.Get(p, l, s))
            out << "0\t" << tick(n + 1) << "\tnote\t" << channel << "\t" << doc.kit.Key(l) << "\t0\n";
        last = tick(n + 1);
      }
    }
    out << "0\t" << last << "\tend_of_track\n";
    return out.str();
  }

  out << "format 1 tracks " << lines.size() + 1 << " division " << doc.ticksPerBeat << "\n";
  out << "0\t0\tset_tempo\t" << micros << "\n";
  out << "0\t0\ttime_signature\t" << doc.beatsPerMeasure << "\t4\n";
  out << "0\t0\tend_of_track\n";
  for (std::size_t t = 0; t < lines.size(); ++t) {
    const int l = lines[t];
    long last = 0;
    for (int i = 0; i < SongLength(doc); ++i)
      for (int s = 0; s < steps; ++s)
        if (const int v = doc.store.Get(doc.songVector[i] - 1, l, s)) {
          const long n = static_cast<long>(i) * steps + s;
          out << t + 1 << "\t" << tick(n) << "\tnote\t" << channel << "\t" << doc.kit.Key(l) << "\t" << v << "\n";
          out << t + 1 << "\t" << tick(n + 1) << "\tnote\t" << channel << "\t" << doc.kit.Key(l) << "\t0\n";
          last = tick(n + 1);
        }
    out << t + 1 << "\t" << last << "\tend_of_track\n";
  }
  return out.str();
}

struct SongCase {
  int timeBase;
  int divisions;
  int beats;
  int channel;
  int tempo;
};

// Three patterns with hits spread over lines and steps by a fixed pseudo-random sequence, played
// as the song 1 2 1 3.
void FillSong(Document& doc, const SongCase& c, unsigned seed) {
  kvtest::UseTestKit(doc);
  doc.ticksPerBeat = static_cast<std::int16_t>(c.timeBase);
  doc.divisionsPerBeat = static_cast<std::int16_t>(c.divisions);
  doc.beatsPerMeasure = static_cast<std::int16_t>(c.beats);
  doc.midiChannel = static_cast<std::int16_t>(c.channel);
  doc.tempo = static_cast<std::int16_t>(c.tempo);
  doc.patternCount = 3;
  const int steps = c.divisions * c.beats;
  for (int p = 0; p < 3; ++p)
    for (int l = 0; l < kLines; ++l)
      for (int s = 0; s < steps; ++s) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 7 == 0) doc.store.Set(p, l, s, static_cast<std::uint8_t>(1 + (seed >> 8) % 127));
      }
  doc.songVector = {};
  const std::uint8_t song[] = {1, 2, 1, 3};
  std::copy(std::begin(song), std::end(song), doc.songVector.begin());
}

TEST(MidoAgreement, ExportedFilesParseWithTheSameNotesAtTheSameTicks) {
  const std::string python = PythonWithMido();
  if (python.empty()) GTEST_FAIL() << "python3 with mido is not installed (make test installs python3-mido)";
  const std::string script = kvtest::SourceDir() + "/tests/midifile/check_with_mido.py";
  kvtest::TempDir dir;
  const SongCase cases[] = {{120, 16, 4, 10, 100}, {72, 16, 3, 10, 120}, {96, 3, 4, 1, 8},
                            {768, 12, 4, 16, 350}, {48, 7, 3, 5, 97},    {480, 4, 4, 10, 140}};
  unsigned seed = 1;
  for (const auto& c : cases) {
    Document doc;
    FillSong(doc, c, seed++);
    for (const int format : {0, 1}) {
      const std::string name =
          "tb" + std::to_string(c.timeBase) + "-div" + std::to_string(c.divisions) + "-f" + std::to_string(format);
      SCOPED_TRACE(name);
      const std::string mid = dir.File(name + ".mid");
      const std::string expected = dir.File(name + ".txt");
      ASSERT_EQ(WriteMidiFile(doc, mid, format), ExportStatus::kOk);
      std::ofstream(expected) << ExpectedEvents(doc, format);
      const int rc = RunShell(python + " " + Quoted(script) + " " + Quoted(mid) + " " + Quoted(expected));
      if (rc == kMidoMissing) GTEST_FAIL() << "mido is not installed (make test installs python3-mido)";
      EXPECT_EQ(rc, 0);
    }
  }
}

// The checker itself notices a disagreement, so a passing run above means something.
TEST(MidoAgreement, CheckerRejectsAWrongTick) {
  const std::string python = PythonWithMido();
  if (python.empty()) GTEST_FAIL() << "python3 with mido is not installed (make test installs python3-mido)";
  const std::string script = kvtest::SourceDir() + "/tests/midifile/check_with_mido.py";
  kvtest::TempDir dir;
  Document doc;
  FillSong(doc, {120, 4, 4, 10, 100}, 7);
  const std::string mid = dir.File("song.mid");
  ASSERT_EQ(WriteMidiFile(doc, mid, 0), ExportStatus::kOk);
  std::string events = ExpectedEvents(doc, 0);
  const std::size_t firstNote = events.find("\tnote\t");
  ASSERT_NE(firstNote, std::string::npos);
  const std::size_t lineStart = events.rfind('\n', firstNote) + 1;
  events.replace(lineStart, firstNote - lineStart, "0\t1");
  const std::string expected = dir.File("wrong.txt");
  std::ofstream(expected) << events;
  EXPECT_EQ(RunShell(python + " " + Quoted(script) + " " + Quoted(mid) + " " + Quoted(expected) + " 2>/dev/null"), 1);
}

}  // namespace
}  // namespace kv
