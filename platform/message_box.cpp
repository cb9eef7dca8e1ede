/*
 * Puts up modal message boxes and turns Qt's results into the IDOK, IDCANCEL, IDYES and IDNO
 * numbers. Both kinds of box take the same path: the call is recorded, the oldest scripted answer
 * is used if one is queued, then the standing answer if one is set, and only otherwise is a real
 * box built and run. The record, the queue and the standing answer are shared by both kinds
 * without a lock, so the calls belong on one thread.
 */
#include "platform/message_box.h"

#include <deque>

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "platform/dialog_template.h"

namespace kv {

namespace {
std::vector<ShownMessageBox> shown;
std::deque<int> answers;
std::optional<int> unscriptedAnswer;

QMessageBox::Icon ToQt(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Exclamation:
      return QMessageBox::Warning;
    case BoxIcon::Question:
      return QMessageBox::Question;
    case BoxIcon::Information:
      return QMessageBox::Information;
    case BoxIcon::Error:
      return QMessageBox::Critical;
    case BoxIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// A box sizes itself to its text; a short text left the caption cut in the title bar
// ("Kelvora... essional"). The box is made wide enough for the caption in a bold title font, with
// room for the window's icon and close box.
void KeepCaptionWhole(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  QFont title = box.font();
  title.setBold(true);
  const QFontMetrics metrics(title);
  // A title font 16 pixels high adds 96 pixels to the caption's own width.
  const int width = metrics.horizontalAdvance(box.windowTitle()) + 6 * metrics.height();
  // The box takes its size from its layout, so the width is asked for by an empty item of no
  // height, in a new last row across all columns.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

int FromQt(int button) {
  switch (button) {
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    case QMessageBox::Cancel:
      return IDCANCEL;
    default:
      return IDOK;
  }
}
}  // namespace

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, BoxButtons buttons, BoxIcon icon) {
  // Recorded before an answer is chosen, so a box answered by script is in the record too. The
  // empty last member marks a box with standard buttons.
  shown.push_back({text, caption, buttons, icon, {}});
  if (!answers.empty()) {
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  // The standing answer is not used up, unlike a queued one. A queued answer is returned as it is,
  // even for an OK box.
  if (unscriptedAnswer) return buttons == BoxButtons::Ok ? IDOK : *unscriptedAnswer;

  QMessageBox box(ToQt(icon), caption, text, QMessageBox::NoButton, owner ? owner : QApplication::activeWindow());
  box.setWindowFlags(kDialogWindowFlags);
  KeepCaptionWhole(box);
  switch (buttons) {
    case BoxButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case BoxButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case BoxButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case BoxButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // Blocks in a nested event loop until the box closes. Closing an OK/Cancel box without a choice
  // gives Cancel, and so IDCANCEL.
  const int result = box.exec();
  // Closing a Yes/No box without an answer counts as No, as it has no Cancel to give.
  if (buttons == BoxButtons::YesNo && result != QMessageBox::Yes) return IDNO;
  return FromQt(result);
}

int ShowQuestionBox(QWidget* owner, const QString& text, const QString& caption, const std::array<QString, 3>& labels) {
  shown.push_back({text, caption, BoxButtons::YesNoCancel, BoxIcon::Question, {labels.begin(), labels.end()}});
  if (!answers.empty()) {
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  // No OK case is needed here, since this box has all three answers.
  if (unscriptedAnswer) return *unscriptedAnswer;

  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton,
                  owner ? owner : QApplication::activeWindow());
  box.setWindowFlags(kDialogWindowFlags);
  KeepCaptionWhole(box);
  QPushButton* yes = box.addButton(labels[0], QMessageBox::AcceptRole);
  QPushButton* no = box.addButton(labels[1], QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(labels[2], QMessageBox::RejectRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(cancel);
  // With buttons of the program's own, the number exec() returns does not name a standard button,
  // so the clicked button itself is compared below.
  box.exec();
  if (box.clickedButton() == yes) return IDYES;
  if (box.clickedButton() == no) return IDNO;
  return IDCANCEL;
}

// The reference is to the live record: the next box or a clear changes what it shows.
const std::vector<ShownMessageBox>& ShownMessageBoxes() {
  return shown;
}
void ClearShownMessageBoxes() {
  shown.clear();
}
void PushMessageBoxAnswer(int answer) {
  answers.push_back(answer);
}
void SetUnscriptedMessageBoxAnswer(std::optional<int> answer) {
  unscriptedAnswer = answer;
}

}  // namespace kv
