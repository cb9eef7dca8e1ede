// The real Save dialog with several file types: the type picked decides the extension a typed
// name without one receives.
#include <fstream>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/file_dialog.h"
#include "tests/desktop_ui/qstring_print.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FileDialog, ATypedNameGetsTheExtensionOfTheTypePicked) {
  kvtest::TempDir dir;
  kv::FileDialogOptions options = kv::FileOptions(true, "Save Audio", "Wave files ", "wav");
  // These follow the first type in the list, so wav is row 0, flac row 1 and ogg row 2.
  options.moreTypes = {{"FLAC files ", "flac"}, {"Ogg Vorbis files ", "ogg"}};
  struct Case {
    int typeRow;
    const char* typed;
    const char* saved;
  };
  // The last case picks ogg but types a name that ends in another offered type. That extension is
  // kept, and the result is not "mix.flac.ogg".
  for (const Case c : {Case{0, "alpha", "alpha.wav"}, Case{1, "beta", "beta.flac"}, Case{2, "take", "take.ogg"},
                       Case{2, "mix.flac", "mix.flac"}}) {
    SCOPED_TRACE(c.saved);
    // RunFileDialog blocks until the dialog closes, so the answer is scheduled beforehand and runs
    // from the dialog's own event loop. The captured locals are still alive then, as the call has
    // not returned.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) continue;
        dialog->setDirectory(QString::fromStdString(dir.path()));
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        // These are the object names inside Qt's own dialog. If one is not found the dialog is
        // dismissed, which fails the assertion on the path instead of leaving the test waiting.
        if (!types || !name) {
          dialog->reject();
          return;
        }
        // As a user does it: the list by the keyboard, then the name, then Enter.
        types->setFocus();
        // One press for each row, counted from the first type, on which the dialog is expected to
        // open.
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

// The dialog as a user answers it: a name typed into its field, then Enter; once, for the dialog of
// the type `typed` is saved as.
void TypeIntoNextFileDialog(const QString& folder, const QString& typed) {
  // Both strings are captured by value, because the timer fires after this function has returned.
  QTimer::singleShot(0, [folder, typed] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      // Only a dialog on screen is answered, and others still among the top level widgets are
      // passed over.
      if (!dialog || !dialog->isVisible()) continue;
      if (!folder.isEmpty()) dialog->setDirectory(folder);
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!name) {
        dialog->reject();
        return;
      }
      name->setFocus();
      name->setText(typed);
      QTest::keyClick(name, Qt::Key_Return);
      return;
    }
  });
}

TEST(FileDialog, ASaveDialogOfOneTypeWritesANameOfItsType) {
  kvtest::TempDir dir;
  const kv::FileDialogOptions options = kv::FileOptions(true, "Save As File", "Kelvorama files (*.kvp) ", "kvp");
  // "x.mid" gets the extension added, since mid is not a type this dialog offers. "Old.KVP" is
  // left alone, so the comparison of extensions ignores case.
  for (const auto& [typed, written] :
       {std::pair{"x.mid", "x.mid.kvp"}, std::pair{"song", "song.kvp"}, std::pair{"Old.KVP", "Old.KVP"}}) {
    SCOPED_TRACE(typed);
    TypeIntoNextFileDialog(QString::fromStdString(dir.path()), typed);
    const auto path = kv::RunFileDialog(nullptr, options);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->toStdString(), dir.File(written));
  }
}

TEST(FileDialog, TheOverwriteQuestionIsAboutTheFileWritten) {
  kvtest::TempDir dir;
  // "x.mid" exists and is never touched; "x.mid.kvp" exists and is the file the question is about.
  for (const char* name : {"x.mid", "x.mid.kvp"}) std::ofstream(dir.File(name)) << "old";
  const kv::FileDialogOptions options = kv::FileOptions(true, "Save As File", "Kelvorama files (*.kvp) ", "kvp");
  QString asked;
  TypeIntoNextFileDialog(QString::fromStdString(dir.path()), "x.mid");
  // Whenever the question comes: No to it, then Cancel to the dialog.
  QTimer poll;
  // Ticks every 20 ms and does nothing until a message box is the active modal widget. The timer
  // is stopped before the click, so the question is answered once.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll.stop();
    asked = box->text();
    box->button(QMessageBox::No)->click();
    // Put off until the message box has closed, because only then is the file dialog the active
    // modal widget again.
    QTimer::singleShot(0, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
  });
  poll.start(20);
  EXPECT_FALSE(kv::RunFileDialog(nullptr, options));
  // The longer name is looked for, as "x.mid" alone would also match a question about the wrong
  // file.
  EXPECT_TRUE(asked.contains("x.mid.kvp")) << asked.toStdString();
}

TEST(FileDialog, ADialogOpensInTheProjectsFolderUnlessToldOtherwise) {
  kvtest::TempDir dir;
  const QString project = QString::fromStdString(dir.path());
  // The folder is a setting for the whole program. It is emptied again at the end so that later
  // dialogs do not open in a directory that is gone.
  kv::SetFileDialogFolder(project);
  QString openedIn;
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      openedIn = dialog->directory().absolutePath();
      dialog->reject();
    }
  });
  EXPECT_FALSE(kv::RunFileDialog(nullptr, kv::FileOptions(false, "Open a File", "Kelvorama files ", "kvp")));
  EXPECT_EQ(openedIn, QDir(project).absolutePath());
  kv::SetFileDialogFolder(QString());
}

TEST(FileDialog, AScreenReaderFindsTheFilesOfTheFolderAndNoneThatDoNotExist) {
  kvtest::TempDir dir;
  for (const char* name : {"a.kvp", "b.kvp", "notes.txt"}) std::ofstream(dir.File(name)) << "x";
  kvtest::TempDir empty;
  // Static because a Qt message handler is a plain function pointer, so the lambda cannot capture
  // a local. Being static it keeps its value between runs, hence the assignment that follows.
  static int invalid = 0;
  invalid = 0;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    if (m.contains("Invalid index")) ++invalid;
  });
  // "notes.txt" is missing from the expected names because the dialog filters by its type. The
  // empty folder covers a list in which a screen reader must find no row at all.
  for (const auto& [folder, files] :
       {std::pair{dir.path(), QStringList{"a.kvp", "b.kvp"}}, std::pair{empty.path(), QStringList{}}}) {
    SCOPED_TRACE(folder);
    kv::SetFileDialogFolder(QString::fromStdString(folder));
    QStringList seen;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      auto* view = dialog ? dialog->findChild<QListView*>("listView") : nullptr;
      if (view) {
        // The folder is read in the background.
        QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()), files.size(), 5000);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        for (int i = 0; list && i < list->childCount(); ++i) {
          QAccessibleInterface* row = list->child(i);
          seen << (row ? row->text(QAccessible::Name) : QStringLiteral("<none>"));
        }
      }
      // Done whether or not the view was found, since RunFileDialog returns only when the dialog
      // closes.
      if (dialog) dialog->reject();
    });
    EXPECT_FALSE(kv::RunFileDialog(nullptr, kv::FileOptions(false, "Open a File", "Kelvorama files ", "kvp")));
    // The order of the rows in the view is not what is tested, so the names are sorted before the
    // comparison.
    seen.sort();
    EXPECT_EQ(seen, files);
  }
  qInstallMessageHandler(previous);
  kv::SetFileDialogFolder(QString());
  // Qt warns of an invalid index when a view is asked for a row that its model does not have.
  // Walking the accessible rows must not cause a single such warning.
  EXPECT_EQ(invalid, 0);
}

}  // namespace
