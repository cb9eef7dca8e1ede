/*
 * Drives the MIDI import through the real frame with nobody at the keyboard. Dialog answers are
 * queued first: ScriptImport pushes the path and the filled-in settings, a test may push more, and
 * RunImport then adds its cancels and sends the command. The order matters, because the answers
 * wait in a queue until the command opens its dialogs. Afterwards the tests read the message
 * boxes, the pattern windows and the tempo field.
 */
#include "tests/midifile_ui/midifile_ui_fixture.h"

#include <fstream>

#include <QMdiSubWindow>

#include "app/control_bar.h"
#include "document/commands.h"
#include "midifile/import_settings_dialog.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "platform/dialog_template.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/message_box.h"

namespace kvtest {

void MidiUiTest::SetUp() {
  FrameFixture::SetUp();
  UseTestKit(doc());
}

void MidiUiTest::TearDown() {
  // Answers a test left unused are dropped before the frame goes down, so that they cannot reach
  // the next test.
  kv::ClearDialogActions();
  FrameFixture::TearDown();
}

std::string MidiUiTest::WriteFile(const std::string& name, const Bytes& bytes) {
  const std::string path = dir_.File(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

Bytes MidiUiTest::ReadFile(const std::string& path) const {
  auto bytes = kv::ReadFileBytes(path, 1 << 24);
  // A read that returns no value becomes empty Bytes, so a caller cannot tell it from an empty
  // file.
  return bytes ? *bytes : Bytes{};
}

void MidiUiTest::ScriptImport(const std::string& path, const kv::ImportSettings& settings) {
  kv::PushFileDialogAnswer(QString::fromStdString(path));
  // The settings are captured by value because the action runs later, inside RunImport, when the
  // caller's object may be gone.
  kv::PushDialogAction([settings](kv::TemplateDialog& d) {
    d.SetItemText(kv::kImportFromField, QString::number(settings.from));
    d.SetItemText(kv::kImportToField, QString::number(settings.to));
    d.SetItemText(kv::kImportChannelField, QString::number(settings.channel));
    kv::SetChecked(&d, kv::kImportAppendBox, settings.append);
    d.Command(kv::IDOK);
  });
}

void MidiUiTest::RunImport() {
  // Eight cancels are queued behind the test's own answers. Each one holds its own share of the
  // counter, so the count stays valid however long the action lives.
  for (int i = 0; i < 8; ++i)
    kv::PushDialogAction([count = unexpected_](kv::TemplateDialog& d) {
      ++*count;
      d.Command(kv::IDCANCEL);
    });
  frame().DispatchCommand(kv::cmd::ImportMidiFile);
  // Cancels that no dialog used are removed, or they would answer the dialogs of a later step.
  kv::ClearDialogActions();
}

std::vector<QString> MidiUiTest::ShownTexts() const {
  std::vector<QString> texts;
  for (const auto& box : kv::ShownMessageBoxes()) texts.push_back(box.text);
  return texts;
}

int MidiUiTest::PatternWindowsShown() const {
  int shown = 0;
  for (QMdiSubWindow* sub : frame_->mdiClient()->subWindowList())
    shown += qobject_cast<kv::PatternWindow*>(sub->widget()) != nullptr;
  return shown;
}

QString MidiUiTest::TempoField() const {
  return kv::ControlText(frame_->controlBar(), kv::kTempoField);
}

}  // namespace kvtest
