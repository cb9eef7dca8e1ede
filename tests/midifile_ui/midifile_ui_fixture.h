// The started program with the test kit (line l plays key 36 + l), a scratch folder, and helpers
// that script the file dialog and the import's dialogs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "midifile/midi_import.h"
#include "tests/frame/frame_fixture.h"
#include "tests/midifile/smf_test_support.h"
#include "tests/support/temp_dir.h"

namespace kvtest {

class MidiUiTest : public FrameFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string WriteFile(const std::string& name, const Bytes& bytes);
  Bytes ReadFile(const std::string& path) const;

  // Scripts command 110 for `path`: the file dialog answers it and "IMPORT" is filled with the
  // settings and confirmed. The unknown-key answers are pushed by the caller after this.
  void ScriptImport(const std::string& path, const kv::ImportSettings& settings);
  // Runs command 110 and answers every later dialog with Cancel, so a question the test did not
  // expect shows as a count instead of a hang.
  void RunImport();
  int unexpectedDialogs() const { return *unexpected_; }

  std::vector<QString> ShownTexts() const;
  int PatternWindowsShown() const;
  // The text of the control bar's tempo field.
  QString TempoField() const;

  TempDir dir_;
  std::shared_ptr<int> unexpected_ = std::make_shared<int>(0);
};

}  // namespace kvtest
