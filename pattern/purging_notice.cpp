/*
 * Puts up a small captionless notice that does not take the activation from the window in use and
 * that ignores commands, so it stays until its owner destroys it.
 */
#include "pattern/purging_notice.h"

#include "platform/dialog_template.h"

namespace kv {

namespace {

const DialogTemplate kPurging{
    "PURGING",
    nullptr,
    8,
    "Arial",
    134,
    127,
    176,
    20,
    {
        {"Purging empty Patterns... please wait.", -1, "static", SS_CENTER, 6, 5, 164, 10},
    },
};

class PurgingNotice : public TemplateDialog {
 public:
  explicit PurgingNotice(QWidget* frame) : TemplateDialog(kPurging, frame) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAccessibleName("Purging");
    setStyleSheet("QDialog#PURGING { border: 2px solid black; }");
  }

 protected:
  void OnCommand(int, int) override {}
};

}  // namespace

std::unique_ptr<QWidget> ShowPurgingNotice(QWidget* frame) {
  auto notice = std::make_unique<PurgingNotice>(frame);
  notice->show();
  // show() leaves the first paint to the event loop; without this the text could stay undrawn for
  // as long as the caller is busy.
  notice->repaint();
  return notice;
}

}  // namespace kv
