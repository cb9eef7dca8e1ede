// The real Save dialog with several file types: the type picked decides the extension a typed
// name without one receives.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "platform/file_dialog.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FileDialog, ATypedNameGetsTheExtensionOfTheTypePicked) {
  kvtest::TempDir dir;
  kv::FileDialogOptions options = kv::FileOptions(true, "Save Audio", "Wave files ", "wav");
  options.moreTypes = {{"FLAC files ", "flac"}, {"Ogg Vorbis files ", "ogg"}};
  struct Case {
    int typeRow;
    const char* typed;
    const char* saved;
  };
  for (const Case c : {Case{0, "alpha", "alpha.wav"}, Case{1, "beta", "beta.flac"}, Case{2, "take", "take.ogg"},
                       Case{2, "mix.flac", "mix.flac"}}) {
    SCOPED_TRACE(c.saved);
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) continue;
        dialog->setDirectory(QString::fromStdString(dir.path()));
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!types || !name) {
          dialog->reject();
          return;
        }
        // As a user does it: the list by the keyboard, then the name, then Enter.
        types->setFocus();
        for (int i = 0; i < c.typeRow; ++i) QTest::keyClick(types, Qt::Key_Down);
        name->setFocus();
        name->setText(c.typed);
        QTest::keyClick(name, Qt::Key_Return);
        return;
      }
    });
    const auto path = kv::RunFileDialog(nullptr, options);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->toStdString(), dir.File(c.saved));
  }
}

}  // namespace
