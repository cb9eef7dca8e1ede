/*
 * Puts up a small borderless text window near the grid that is to take the user's next click, and
 * takes it down again. The prompt value selects a template, whose name is also the key for finding
 * the window among the frame's direct children. That lookup is the sole record of what is shown:
 * showing uses it to avoid a second copy, destroying uses it to find what to delete, and callers
 * hold no pointer in between.
 */
#include "pattern/click_prompt_dialog.h"

#include "platform/dialog_template.h"
#include "platform/window_placement.h"

namespace kv {

namespace {

const DialogTemplate kClearBeat{
    "CLEARBEAT",
    nullptr,
    8,
    "MS Sans Serif",
    100,
    13,
    142,
    53,
    {
        {"", 101, "button", BS_GROUPBOX, 12, 6, 117, 40},
        {"Click over the column", -1, "static", SS_CENTER, 29, 18, 84, 8},
        {"you want to delete", -1, "static", SS_CENTER, 36, 30, 70, 8},
    },
};

const DialogTemplate kClearLine{
    "CLEARINSTR",
    nullptr,
    8,
    "MS Sans Serif",
    84,
    21,
    146,
    34,
    {
        {"", 101, "button", BS_GROUPBOX, 10, 0, 122, 30},
        {"Click over the line ", -1, "static", SS_CENTER, 40, 6, 66, 8},
        {"you want to delete", -1, "static", SS_CENTER, 32, 17, 82, 8},
    },
};

const DialogTemplate kAutoFill{
    "AUTOFILL",
    nullptr,
    8,
    "Helv",
    69,
    13,
    177,
    48,
    {
        {"", 101, "button", BS_GROUPBOX, 25, 8, 122, 30},
        {"Click over the instrument", -1, "static", SS_CENTER, 30, 14, 112, 8},
        {"you want to auto-generate", -1, "static", SS_CENTER, 28, 25, 116, 8},
    },
};

// What each prompt is named for assistive tools: the command that waits for the click.
QString NameOf(ClickPrompt prompt) {
  switch (prompt) {
    case ClickPrompt::ClearBeat:
      return QStringLiteral("Clear Beat");
    case ClickPrompt::ClearLine:
      return QStringLiteral("Clear a Line");
    case ClickPrompt::AutoFill:
      // Leaves the switch for the return below, which also covers a value outside the enum.
      break;
  }
  return QStringLiteral("Auto Generator");
}

const DialogTemplate& TemplateOf(ClickPrompt prompt) {
  switch (prompt) {
    case ClickPrompt::ClearBeat:
      return kClearBeat;
    case ClickPrompt::ClearLine:
      return kClearLine;
    case ClickPrompt::AutoFill:
      break;
  }
  return kAutoFill;
}

// A template with no dialog procedure: it answers no command, so neither Esc nor a close request
// takes it down while its operation still waits.
class PromptWindow : public TemplateDialog {
 public:
  PromptWindow(ClickPrompt prompt, QWidget* frame, std::vector<QRect> keepFree, QPoint near)
      : TemplateDialog(TemplateOf(prompt), frame), keepFree_(std::move(keepFree)), near_(near) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAccessibleName(NameOf(prompt));
    // The user's next click goes into a pattern grid, so the prompt must not take the activation.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The object name in the selector keeps the border off the widgets inside the prompt.
    setStyleSheet(QStringLiteral("QDialog#%1 { border: 2px solid black; }").arg(objectName()));
  }

 protected:
  void OnCommand(int, int) override {}
  void Place() override {
    const QSize frame = FrameSize();
    // Centres the frame on near_: a 200 x 80 frame wanted at (500, 400) starts at (400, 360). This
    // is just the wish; FramePositionBeside settles the place from the screen area and keepFree_.
    const QRect centred(near_ - QPoint(frame.width() / 2, frame.height() / 2), frame);
    move(FramePositionBeside(centred, ScreenArea(), keepFree_));
  }

 private:
  std::vector<QRect> keepFree_;
  QPoint near_;
};

}  // namespace

QWidget* FindClickPrompt(const QWidget* frame, ClickPrompt prompt) {
  if (!frame) return nullptr;
  return frame->findChild<QWidget*>(QString::fromLatin1(TemplateOf(prompt).name), Qt::FindDirectChildrenOnly);
}

void ShowClickPrompt(QWidget* frame, ClickPrompt prompt, std::vector<QRect> keepFree, QPoint near) {
  // A repeated call drops its new keepFree and near, so a prompt already up stays where it is.
  if (!frame || FindClickPrompt(frame, prompt)) return;
  auto* window = new PromptWindow(prompt, frame, std::move(keepFree), near);
  window->show();
}

void DestroyClickPrompt(QWidget* frame, ClickPrompt prompt) {
  // Deleting nullptr does nothing, so a prompt that is not shown needs no check. The delete is
  // immediate: a deferred one would let ShowClickPrompt find the old window and skip the new one.
  delete FindClickPrompt(frame, prompt);
}

}  // namespace kv
