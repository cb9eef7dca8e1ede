#include "pattern/tempo_dialog.h"

#include <QScrollBar>

#include "app/frame_services.h"
#include "pattern/pattern_ops.h"
#include "pattern/relayout.h"
#include "platform/dialog_template.h"
#include "platform/window_messages.h"

namespace kv {

namespace {

constexpr int kTempoField = 1002;
constexpr int kTempoScrollBar = 1003;

const DialogTemplate kNewTempoChange{
    "NEWTEMPOCHANGE",
    "Tempo",
    10,
    "System",
    128,
    94,
    113,
    65,
    {
        {"", kTempoScrollBar, "scrollbar", SBS_HORZ | WS_TABSTOP, 10, 23, 92, 9},
        {"Button", 1, "ZkCtrl", BS_PUSHBUTTON | WS_TABSTOP, 41, 41, 31, 19},
        {"", kTempoField, "edit", ES_LEFT | WS_BORDER | WS_TABSTOP, 45, 5, 20, 12},
    },
};

class TempoDialog : public TemplateDialog {
 public:
  explicit TempoDialog(FrameServices& frame)
      : TemplateDialog(kNewTempoChange, frame.frameWidget()), frame_(frame), doc_(frame.doc()) {}

 protected:
  void OnInit() override {
    if (QScrollBar* bar = ScrollBar()) {
      bar->setRange(kMinTempo, kMaxTempo);
      bar->setSingleStep(1);
      bar->setFocus();
    }
    ShowTempo();
  }

  void OnCommand(int id, int notification) override {
    if (closing_) return;
    if (id == kTempoField && notification == EN_KILLFOCUS) {
      TakeTypedTempo();
      return;
    }
    if (id != 1 && id != IDCANCEL_COMMAND) return;
    // A tempo typed and confirmed at once (Enter, or a button that takes no focus) never saw the field
    // lose the focus: take it now, and stay open when it is refused.
    if (ItemText(kTempoField) != QString::number(doc_.tempo) && !TakeTypedTempo()) return;
    closing_ = true;
    EndDialog(1);
  }

  bool event(QEvent* e) override {
    if (const WindowMessage* m = AsWindowMessage(e); m && m->message == WM_HSCROLL) {
      if (!closing_) {
        const auto code = static_cast<TempoScroll>(m->wParam);
        doc_.tempo =
            static_cast<std::int16_t>(TempoAfterScroll(doc_.tempo, code, static_cast<int>(m->lParam & 0xFFFF)));
        ShowTempo();
      }
      return true;
    }
    return TemplateDialog::event(e);
  }

 private:
  QScrollBar* ScrollBar() const { return qobject_cast<QScrollBar*>(Item(kTempoScrollBar)); }

  void ShowTempo() {
    if (QScrollBar* bar = ScrollBar()) {
      bar->setSliderPosition(doc_.tempo);
      bar->setValue(doc_.tempo);
    }
    SetItemText(kTempoField, QString::number(doc_.tempo));
  }

  // The field's text becomes the tempo when it lies in 8 to 350; otherwise message 5.
  bool TakeTypedTempo() {
    const int message = ApplyTypedTempo(doc_, ItemText(kTempoField, kShortFieldChars).toStdString());
    // The field shows the tempo in force before the box opens: the box takes the focus from the field
    // too, and a second report of the same text would follow.
    ShowTempo();
    if (message == 0) return true;
    frame_.ShowMessage(message);
    return false;
  }

  FrameServices& frame_;
  Document& doc_;
  bool closing_ = false;
};

}  // namespace

void RunTempoDialog(FrameServices& frame) {
  TempoDialog dialog(frame);
  dialog.RunModal();
}

}  // namespace kv
