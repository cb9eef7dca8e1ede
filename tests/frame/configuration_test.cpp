/*
 * Tests the configuration read at start-up against a real profile file, and the About dialog.
 * Dialogs are answered by actions queued before the call that opens them: the queued lambda notes
 * what the dialog shows and closes it, and the test reads the notes once the call returns. A title
 * that stays empty means that no dialog took the action.
 */
#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "app/about_dialog.h"
#include "app/configuration.h"
#include "platform/controls.h"
#include "platform/dialog_template.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace kv {
namespace {

std::string IniText() {
  // A failed read gives an empty string too, so callers cannot tell it from an empty file.
  const auto bytes = ReadFileBytes(ProfilePath(), 1 << 16);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Every run of the device configuration dialog answers with OK.
QString RunAndRecordDialog(std::function<void()> startUp) {
  QString shown;
  PushDialogAction([&shown](TemplateDialog& d) {
    shown = d.windowTitle();
    d.Command(1);
  });
  startUp();
  // An action that no dialog took must go now: it refers to the local shown, which ends with this
  // function.
  ClearDialogActions();
  return shown;
}

class Configuration : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove(ProfilePath()); }
};

TEST_F(Configuration, TheFirstStartShowsTheDeviceConfigurationAndTheSecondDoesNot) {
  EXPECT_EQ(RunAndRecordDialog([] { ReadConfiguration(); }), "Device Configuration");
  ASSERT_TRUE(std::filesystem::exists(ProfilePath()));  // the dialog's OK wrote the thru setting
  EXPECT_EQ(RunAndRecordDialog([] { ReadConfiguration(); }), "");
}

TEST_F(Configuration, AConfigValueNotBeginningWithZResetsTheFile) {
  struct Case {
    const char* config;  // nullptr: no key
    bool reset;
  };
  // A missing key and an empty value differ: without the key the file is kept, while an empty
  // value counts as not beginning with Z.
  const Case cases[] = {{"1", true}, {"Z1", false}, {nullptr, false}, {"", true}};
  for (const auto& c : cases) {
    std::filesystem::remove(ProfilePath());
    // This entry has nothing to do with the check, so it shows whether the file was kept or reset.
    WriteProfileString("Drum Kit", "Name", "ROCK.KBR", ProfilePath());
    if (c.config) WriteProfileString("Kelvorama Professional", "Config", c.config, ProfilePath());
    QString shown;
    PushDialogAction([&shown](TemplateDialog& d) {
      shown = d.windowTitle();
      // Cancel: the file stays as the reset left it.
      d.Command(2);
    });
    ReadConfiguration();
    ClearDialogActions();
    if (c.reset) {
      // A reset file holds a single space.
      EXPECT_EQ(IniText(), " ") << (c.config ? c.config : "none");
      EXPECT_EQ(shown, "Device Configuration");
    } else {
      EXPECT_EQ(GetProfileString("Drum Kit", "Name", "", ProfilePath()), "ROCK.KBR");
      EXPECT_EQ(shown, "");
    }
  }
}

TEST(AboutBox, ShowsItsTextsIsModalForTheProgramAndClosesWithOk) {
  QWidget owner;
  owner.show();
  QStringList texts;
  bool modal = false;
  PushDialogAction([&](TemplateDialog& d) {
    for (const QLabel* label : d.findChildren<QLabel*>()) texts << label->text();
    modal = d.windowModality() == Qt::ApplicationModal;
    EXPECT_EQ(d.windowTitle(), "Kelvorama");
    QTest::mouseClick(d.Item(1), Qt::LeftButton);
  });
  RunAboutDialog(&owner);
  // An empty queue shows that the dialog ran the lambda, and with it the title check and the click
  // on OK.
  EXPECT_FALSE(HasDialogActions());
  EXPECT_TRUE(modal);
  for (const char* text : {"KELVORAMA", "PROFESSIONAL v. 1.10", "Universal Drums Editor/Sequencer"})
    EXPECT_TRUE(texts.contains(text)) << texts.join("|").toStdString();
}

}  // namespace
}  // namespace kv
