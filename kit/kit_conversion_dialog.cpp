/*
 * Puts a modal dialog over a ConversionState owned by the caller and writes each choice straight
 * into it, so the controls are a view of that state. New and Load fill the state from a file and
 * then rebuild both lists, while a choice in the To list changes one map entry and one row. The
 * document is read for names and keys, and it is changed in Confirm alone, through
 * ConfirmConversion. Cancel therefore leaves patterns and kit untouched, but it does not take back
 * what was already put into the state.
 */
#include "kit/kit_conversion_dialog.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include "app/frame_services.h"
#include "pattern/pattern_window.h"
#include "platform/dialog_template.h"
#include "platform/file_dialog.h"

namespace kv {

namespace {

// LBS_NOTIFY makes the list report LBN_SELCHANGE, which the From field depends on; LBS_USETABSTOPS
// lets the tabs in the row text form columns.
constexpr std::uint32_t kListStyle = WS_BORDER | WS_VSCROLL | LBS_USETABSTOPS | LBS_NOTIFY;
// Current name, current key, destination name, destination key; in dialog units.
constexpr int kTabStops[] = {5, 70, 90, 150};

// Ids, positions and sizes of OK and Cancel are the same in both variants, so OnCommand need not
// know which control class was used.
DialogTemplate ConvertTemplate() {
  // Without the button library the dialog still needs a way out: plain push buttons take the place
  // of the picture buttons.
  const bool pictures = IsControlClassRegistered("ZkCtrl");
  const ControlRow ok = pictures ? ControlRow{"Button", 1, "ZkCtrl", WS_TABSTOP, 209, 116, 36, 22}
                                 : ControlRow{"OK", 1, "button", BS_PUSHBUTTON | WS_TABSTOP, 209, 116, 36, 22};
  const ControlRow cancel = pictures ? ControlRow{"Button", 2, "ZkCtrl", WS_TABSTOP, 209, 145, 36, 22}
                                     : ControlRow{"Cancel", 2, "button", BS_PUSHBUTTON | WS_TABSTOP, 209, 145, 36, 22};
  return DialogTemplate{
      "CONVERT",
      "Drum Kit Conversion",
      8,
      "MS Sans Serif",
      91,
      52,
      254,
      176,
      {
          {"", kConversionList, "listbox", kListStyle, 10, 23, 183, 99},
          {"Description:", -1, "static", WS_GROUP | SS_LEFT, 11, 10, 40, 8},
          {"New", kConversionNewButton, "button", WS_TABSTOP | BS_PUSHBUTTON, 209, 28, 36, 14},
          {"Load", kConversionLoadButton, "button", WS_TABSTOP | BS_PUSHBUTTON, 209, 47, 36, 14},
          {"Save As", kConversionSaveAsButton, "button", WS_TABSTOP | BS_PUSHBUTTON, 209, 66, 36, 14},
          {"From:", -1, "static", WS_GROUP | SS_LEFT, 10, 131, 23, 8},
          {"", kConversionFromField, "static", WS_BORDER | WS_GROUP | SS_LEFT, 10, 141, 86, 12},
          {"To:", -1, "static", WS_GROUP | SS_LEFT, 110, 131, 16, 8},
          {"", kConversionToList, "combobox", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 109, 141, 86, 68},
          ok,
          cancel,
          {"", kConversionDescriptionEdit, "edit", WS_BORDER | WS_TABSTOP | ES_LEFT, 54, 8, 139, 12},
      },
  };
}

// Each byte becomes the character of the same code, so bytes above 127 in a kit name cannot fail
// to decode, as they could under UTF-8.
QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

FileDialogOptions DestinationKitOptions() {
  return FileOptions(false, "Load a destination Drum Kit ", "Drum Kit file (*.kbr)", "kbr");
}

FileDialogOptions ConversionFileOptions(bool save) {
  return FileOptions(save, save ? "Save As File" : "Load a Conversion file",
                     save ? "Drum Kit Conversion file (*.cnv)" : "D/Kit Conv.file (*.cnv)", "cnv");
}

class KitConversionDialog : public TemplateDialog {
 public:
  KitConversionDialog(QWidget* owner, FrameServices& frame, ConversionState& state)
      : TemplateDialog(ConvertTemplate(), owner), frame_(frame), state_(state) {}

 protected:
  void OnInit() override {
    // Reset before anything is shown: the state may still hold a destination kit from an earlier
    // opening, but it does not count as assigned now. That is why the rows start without a
    // destination and the To list stays empty.
    BeginConversion(state_);
    if (QListWidget* l = list()) {
      std::vector<int> stops;
      // The stops are in dialog units, whose size depends on the dialog's font, so they become
      // pixels here, where the dialog exists.
      for (int units : kTabStops) stops.push_back(MapDialogRect(units, 0, 0, 0).x());
      SetListTabStops(l, stops);
      const QSignalBlocker blocker(l);
      for (int line = 0; line < kLines; ++line) l->addItem(Latin1(UnassignedConversionRowText(doc().kit, line)));
      l->setCurrentRow(0);
    }
    ShowFrom(0);
  }

  void OnCommand(int id, int notification) override {
    switch (id) {
      case 1:
        Confirm();
        break;
      case IDCANCEL_COMMAND:
        EndDialog(2);
        break;
      case kConversionList:
        if (notification == LBN_SELCHANGE) {
          const int row = SelectedRow();
          if (row >= 0) ShowFrom(row);
        }
        break;
      case kConversionNewButton:
        ChooseDestinationKit();
        break;
      case kConversionLoadButton:
        ReadConversion();
        break;
      case kConversionSaveAsButton:
        WriteConversion();
        break;
      case kConversionToList:
        if (notification == CBN_SELCHANGE) MapSelectedLine();
        break;
      case kConversionDescriptionEdit:
        // Stored on every notification of the edit, whatever its code, so Save As finds the
        // current text in the state.
        SetConversionDescription(state_, ItemText(kConversionDescriptionEdit).toLatin1().toStdString());
        break;
      default:
        break;
    }
  }

 private:
  Document& doc() { return frame_.doc(); }
  QListWidget* list() const { return qobject_cast<QListWidget*>(Item(kConversionList)); }
  QComboBox* toList() const { return qobject_cast<QComboBox*>(Item(kConversionToList)); }

  int SelectedRow() const {
    QListWidget* l = list();
    if (!l) return -1;
    const auto selected = l->selectedItems();
    return selected.isEmpty() ? -1 : l->row(selected.front());
  }

  void ShowFrom(int line) { SetItemText(kConversionFromField, Latin1(doc().kit.Name(line))); }

  // Both lists from the current kit and the destination kit, each row showing where the map sends
  // its line.
  void FillConversionLists() {
    QListWidget* l = list();
    QComboBox* to = toList();
    if (!l || !to) return;
    // Clearing and refilling move the selection in both lists. With signals on, the index 0 set
    // below could come back as a user's choice and map a line to destination 0.
    const QSignalBlocker listBlocker(l);
    const QSignalBlocker toBlocker(to);
    l->clear();
    to->clear();
    for (int line = 0; line < kLines; ++line) {
      l->addItem(Latin1(ConversionRowText(doc().kit, state_, line)));
      to->addItem(Latin1(state_.destinationKit.Name(line)));
    }
    l->setCurrentRow(0);
    ShowFrom(0);
    to->setCurrentIndex(0);
    SetItemText(kConversionDescriptionEdit, Latin1(state_.Description()));
  }

  void ChooseDestinationKit() {
    const auto path = RunFileDialog(this, DestinationKitOptions());
    if (!path) return;
    if (!LoadDestinationKit(state_, path->toStdString())) {
      frame_.ShowMessage(1);
      return;
    }
    FillConversionLists();
  }

  void ReadConversion() {
    const auto path = RunFileDialog(this, ConversionFileOptions(false));
    if (!path) return;
    // The result is tested for presence, not for its count: a file that opens but yields 0 bytes
    // is still a success and refills the lists.
    if (!LoadConversionFile(state_, path->toStdString())) {
      frame_.ShowMessage(1);
      return;
    }
    FillConversionLists();
  }

  void WriteConversion() {
    const auto path = RunFileDialog(this, ConversionFileOptions(true));
    if (!path) return;
    if (!SaveConversionFile(state_, path->toStdString())) frame_.ShowMessage(1);
  }

  void MapSelectedLine() {
    const int from = SelectedRow();
    const QComboBox* to = toList();
    if (from < 0 || !to) return;
    // The index in the To list is the destination line: with row 3 selected and index 7 chosen,
    // map entry 3 becomes 7. Before a kit or conversion is loaded the list is empty and its index
    // is -1, which is refused here.
    if (!MapConversionLine(state_, from, to->currentIndex())) return;
    // Rewritten in place, so the row stays selected for the next choice.
    const QSignalBlocker blocker(list());
    list()->item(from)->setText(Latin1(ConversionRowText(doc().kit, state_, from)));
  }

  void Confirm() {
    Document& d = doc();
    // A nonzero message means nothing was converted, so the dialog stays open and the user can
    // still load a kit or cancel.
    if (const int message = ConfirmConversion(d, state_)) {
      frame_.ShowMessage(message);
      return;
    }
    // Patterns without an open window give null and are passed over. The second bound keeps the
    // index below kMaxPatterns whatever the document's count says.
    for (int p = 0; p < d.patternCount && p < kMaxPatterns; ++p)
      if (PatternWindow* w = frame_.PatternWindowAt(p)) w->update();
    EndDialog(1);
  }

  FrameServices& frame_;
  ConversionState& state_;
};

}  // namespace

// No result comes back, so the caller cannot tell OK from Cancel and has to refresh after either.
// The dialog keeps references to `frame` and `state`, which must live until RunModal returns.
void RunKitConversionDialog(QWidget* owner, FrameServices& frame, ConversionState& state) {
  KitConversionDialog dialog(owner, frame, state);
  dialog.RunModal();
}

}  // namespace kv
