// Message boxes answering the old numbers (1 OK, 2 Cancel, 6 Yes, 7 No). Tests answer them from a
// script and read back the texts shown.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "platform/kvplatform_export.h"

namespace kv {

inline constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

enum class BoxButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class BoxIcon { None, Exclamation, Question, Information, Error };

KVPLATFORM_EXPORT int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, BoxButtons buttons,
                                     BoxIcon icon);

// A question whose three buttons say what they do: `labels` name the buttons that answer IDYES,
// IDNO and IDCANCEL, in that order (Esc answers IDCANCEL). Scripted answers and the record of shown
// boxes work as for the other boxes.
KVPLATFORM_EXPORT int ShowQuestionBox(QWidget* owner, const QString& text, const QString& caption,
                                      const std::array<QString, 3>& labels);

struct ShownMessageBox {
  QString text;
  QString caption;
  BoxButtons buttons;
  BoxIcon icon;
  std::vector<QString> labels;  // a question box's own button texts; empty for the standard buttons
};

// Every box shown (or answered by script) since the last clear.
KVPLATFORM_EXPORT const std::vector<ShownMessageBox>& ShownMessageBoxes();
KVPLATFORM_EXPORT void ClearShownMessageBoxes();
// The next box answers this without being shown.
KVPLATFORM_EXPORT void PushMessageBoxAnswer(int answer);
// With no scripted answer left: answer at once instead of waiting for a user (tests). An OK box
// answers 1; a question answers `answer`.
KVPLATFORM_EXPORT void SetUnscriptedMessageBoxAnswer(std::optional<int> answer);

}  // namespace kv
