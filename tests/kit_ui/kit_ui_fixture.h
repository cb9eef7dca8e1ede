// The started program with its drum kit window, a scratch folder for kit, conversion and project
// files, and a record of what the pattern windows repaint.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <QRegion>
#include <QString>

#include "document/document.h"
#include "kit/kit_window.h"
#include "tests/frame/frame_fixture.h"
#include "tests/support/temp_dir.h"

// QStrings as text in the messages of failed checks.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace kvtest {

// A kit whose entry i is named `prefix` + i with key `firstKey` + i (all 26 entries).
kv::DrumKit NumberedKit(const std::string& prefix, int firstKey);
// Writes the 312 bytes of `kit` to `path`.
void WriteKit(const std::string& path, const kv::DrumKit& kit);

// Collects the regions a widget paints from the moment it is made (it does not own the widget nor
// the widget it).
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget);
  bool eventFilter(QObject* watched, QEvent* e) override;
  const QRegion& painted() const { return painted_; }
  bool any() const { return !painted_.isEmpty(); }

 private:
  QRegion painted_;
};

class KitUiFixture : public FrameFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  kv::KitWindow* kitWindow();
  // The kit window's frame in the MDI client.
  QMdiSubWindow* kitSubWindow();
  // Ends the program and starts it again on a new document, as the next run would (KVPRO.INI stays).
  void Restart();
  // Gives each open pattern window its own column of the MDI client, above the row of icons, so
  // every name column can be seen (and repainted) at once.
  void ArrangePatternWindowsSideBySide();
  // The open pattern windows of the patterns in use.
  std::vector<kv::PatternWindow*> OpenPatternWindows();
  // Runs the event loop until nothing is pending any more (posted commands, repaints).
  static void Settle();
  // The list's rows as shown.
  static QStringList Rows(const QWidget* parent, int listId);

  TempDir dir_;
};

// The name column and the grid of a pattern window as it is laid out now.
QRect NameColumnRect(kv::PatternWindow* w);
QRect GridRect(kv::PatternWindow* w);

}  // namespace kvtest
