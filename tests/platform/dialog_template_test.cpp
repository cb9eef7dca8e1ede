/*
 * Runs dialogs, message boxes and file dialogs without a user. Answers or actions are queued
 * first, then the call that would normally wait for someone takes the next one from its queue.
 * What was shown is recorded, so a test can check both the result and the texts. The queues and
 * records are shared by the whole program, hence the clearing at the start of tests that count.
 */
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/dialog_template.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/fonts.h"

namespace kv {
namespace {

// Positions and sizes are in dialog units, which become pixels only once the font is known.
const DialogTemplate kTemplate{"TESTBOX", "Test Box", 8, "Helv", 10, 10, 160, 80,
                               {
                                   {"", 101, "edit", ES_LEFT | WS_BORDER, 4, 4, 80, 12},
                                   {"OK", 1, "button", BS_DEFPUSHBUTTON, 4, 40, 40, 14},
                                   {"Cancel", 2, "button", BS_PUSHBUTTON, 50, 40, 40, 14},
                               }};

class TestDialog : public TemplateDialog {
 public:
  using TemplateDialog::TemplateDialog;
  std::vector<int> commands;

 protected:
  void OnInit() override { SetItemText(101, "start"); }
  // The edit reports changes and focus here too. Only clicks are kept, so `commands` lists just
  // the buttons pressed.
  void OnCommand(int id, int notification) override {
    if (notification != BN_CLICKED) return;
    commands.push_back(id);
    if (id == 1) EndDialog(1);
    if (id == 2) EndDialog(0);
  }
};

TEST(DialogTemplate, DialogUnitsFollowTheTemplateFont) {
  TestDialog dialog(kTemplate, nullptr);
  const QFontMetrics m(dialog.font());
  // A unit is a quarter of the average character width across and an eighth of the font height
  // down. The 160 by 80 box is therefore 40 characters wide and 10 font heights tall.
  EXPECT_EQ(dialog.size(), QSize(160 * AverageCharWidth(m) / 4, 80 * m.height() / 8));
  EXPECT_EQ(dialog.Item(1)->geometry().topLeft(), QPoint(4 * AverageCharWidth(m) / 4, 40 * m.height() / 8));
  EXPECT_EQ(dialog.windowTitle(), "Test Box");
  EXPECT_EQ(dialog.objectName(), "TESTBOX");
}

TEST(DialogTemplate, ScriptedActionsRunOnTheShownDialogAndTheResultIsEndDialogs) {
  TestDialog dialog(kTemplate, nullptr);
  QString seen;
  PushDialogAction([&seen](TemplateDialog& d) {
    seen = d.ItemText(101);
    QTest::mouseClick(d.Item(1), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.RunModal(), 1);
  EXPECT_EQ(seen, "start");
  EXPECT_EQ(dialog.commands, std::vector<int>{1});
}

TEST(DialogTemplate, EscapeIsCancelAndEnterTheDefaultButton) {
  {
    TestDialog dialog(kTemplate, nullptr);
    // The key goes to the dialog and not to a button. It must arrive as command 2, which this
    // dialog ends with result 0.
    PushDialogAction([](TemplateDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(dialog.RunModal(), 0);
    EXPECT_EQ(dialog.commands, std::vector<int>{2});
  }
  {
    TestDialog dialog(kTemplate, nullptr);
    PushDialogAction([](TemplateDialog& d) { QTest::keyClick(&d, Qt::Key_Return); });
    EXPECT_EQ(dialog.RunModal(), 1);
  }
}

TEST(MessageBox, ScriptedAnswersAreReturnedAndTheTextsRecorded) {
  ClearShownMessageBoxes();
  PushMessageBoxAnswer(IDNO);
  EXPECT_EQ(ShowMessageBox(nullptr, "Save?", "Kelvorama", BoxButtons::YesNoCancel, BoxIcon::Question), IDNO);
  // The fallback counts only once the queue is empty, and only for a box that has such a button:
  // the Ok box below still returns IDOK, while the YesNo box returns IDYES.
  SetUnscriptedMessageBoxAnswer(IDYES);
  EXPECT_EQ(ShowMessageBox(nullptr, "Hello", "Kelvorama Professional", BoxButtons::Ok, BoxIcon::Exclamation), IDOK);
  EXPECT_EQ(ShowMessageBox(nullptr, "Sure?", "Warning", BoxButtons::YesNo, BoxIcon::Question), IDYES);
  SetUnscriptedMessageBoxAnswer(std::nullopt);
  ASSERT_EQ(ShownMessageBoxes().size(), 3u);
  EXPECT_EQ(ShownMessageBoxes()[1].text, "Hello");
  EXPECT_EQ(ShownMessageBoxes()[1].caption, "Kelvorama Professional");
}

TEST(FileDialog, ScriptedAnswersAndTheSpecsShown) {
  ClearShownFileDialogs();
  PushFileDialogAnswer(QString("/tmp/a.kvp"));
  // No value stands for a cancelled dialog. Answers are used in the order they were pushed, and
  // the cancelled dialog is recorded like the other.
  PushFileDialogAnswer(std::nullopt);
  FileDialogOptions shown;
  shown.title = "Open a File";
  EXPECT_EQ(RunFileDialog(nullptr, shown).value_or(""), "/tmp/a.kvp");
  EXPECT_FALSE(RunFileDialog(nullptr, shown).has_value());
  ASSERT_EQ(ShownFileDialogs().size(), 2u);
  EXPECT_EQ(ShownFileDialogs()[0].title, "Open a File");
}

}  // namespace
}  // namespace kv
