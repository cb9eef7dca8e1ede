/*
 * Asks for the measure range, the channel and the append choice of a MIDI import, and hands them
 * back once they have passed the checks. RunImportSettingsDialog runs the dialog modally; OnInit
 * shows the file name and limits the fields, and OnCommand reads them on OK. A failed check leaves
 * the dialog open with the focus on a field to mend, while a good set is stored in settings_
 * before the dialog ends with 1.
 */
#include "midifile/import_settings_dialog.h"

#include <utility>

#include <QLineEdit>

#include "app/frame_services.h"
#include "pattern/pattern_ops.h"
#include "platform/dialog_template.h"
#include "platform/message_box.h"

namespace kv {

namespace {

// Three characters reach measure 999; whether the range fits is left to CheckImportSettings. Both
// limits serve twice: as the fields' maximum length and as the count that FieldNumber reads.
constexpr int kMeasureChars = 3;
constexpr int kChannelChars = 2;

const DialogTemplate kImport{
    "IMPORT",
    "Import Settings",
    8,
    "MS Sans Serif",
    89,
    89,
    142,
    124,
    {
        {"Filename:", -1, "static", SS_CENTER, 10, 4, 41, 8},
        {"", kImportFileNameText, "static", SS_CENTER, 53, 4, 79, 8},
        {"", 5501, "button", BS_GROUPBOX, 5, 14, 126, 54},
        {"Import measures:", -1, "static", SS_CENTER, 41, 22, 59, 8},
        {"from:", -1, "static", SS_LEFT, 8, 36, 17, 8},
        {"", kImportFromField, "edit", ES_LEFT | WS_BORDER | WS_TABSTOP, 28, 34, 21, 12},
        {"to:", -1, "static", SS_LEFT, 83, 37, 16, 8},
        {"", kImportToField, "edit", ES_LEFT | WS_BORDER | WS_TABSTOP, 102, 34, 21, 12},
        {"Channel filter:", -1, "static", SS_LEFT, 8, 53, 59, 8},
        {"", kImportChannelField, "edit", ES_LEFT | WS_BORDER | WS_TABSTOP, 107, 51, 16, 12},
        {"Append to existing Patterns", kImportAppendBox, "button", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 72, 121, 12},
        {"Button", IDOK, "ZkCtrl", BS_DEFPUSHBUTTON | WS_TABSTOP, 29, 92, 28, 20},
        {"Button", IDCANCEL, "ZkCtrl", BS_PUSHBUTTON | WS_TABSTOP, 84, 92, 28, 20},
    },
};

class ImportSettingsDialog : public TemplateDialog {
 public:
  ImportSettingsDialog(FrameServices& frame, const std::string& fileName)
      : TemplateDialog(kImport, frame.frameWidget()), frame_(frame), doc_(frame.doc()), fileName_(fileName) {}

  const ImportSettings& settings() const { return settings_; }

 protected:
  void OnInit() override {
    SetItemText(kImportFileNameText, QString::fromStdString(fileName_));
    // The fields take no more characters than are read from them.
    for (const auto& [id, chars] :
         {std::pair{kImportFromField, kMeasureChars}, std::pair{kImportToField, kMeasureChars},
          std::pair{kImportChannelField, kChannelChars}})
      if (auto* edit = qobject_cast<QLineEdit*>(Item(id))) edit->setMaxLength(chars);
    if (QWidget* from = Item(kImportFromField)) from->setFocus();
  }

  void OnCommand(int id, int) override {
    if (id == IDCANCEL) {
      EndDialog(0);
      return;
    }
    if (id != IDOK) return;
    ImportSettings s;
    s.from = FieldNumber(kImportFromField, kMeasureChars);
    s.to = FieldNumber(kImportToField, kMeasureChars);
    s.channel = FieldNumber(kImportChannelField, kChannelChars);
    s.append = IsChecked(this, kImportAppendBox);
    // The pattern count goes in even when the import will replace the document: with 90 patterns
    // in use, a range of 11 measures gets message 23 either way. Messages 14 and 23 concern the
    // range, so they lead back to its first field.
    if (const int message = CheckImportSettings(s, doc_.patternCount); message != 0) {
      frame_.ShowMessage(message);
      Refocus(message == 15 ? kImportChannelField : kImportFromField);
      return;
    }
    // A first measure of 0 would pass the count check with one measure too many; the import
    // itself refuses it, so ask again here while the user can still mend it.
    if (s.from < 1) {
      ShowMessageBox(this, kImportFromRefusal, "Kelvorama Professional", BoxButtons::Ok, BoxIcon::Exclamation);
      Refocus(kImportFromField);
      return;
    }
    settings_ = s;
    EndDialog(1);
  }

 private:
  // An empty or unreadable field counts as 0, as the old dialogs read their numbers.
  int FieldNumber(int id, int maxChars) const {
    // An emptied first field with 3 as the last gives 0 to 3, four measures, which the test below
    // 1 in OnCommand turns away.
    return ReadFieldNumber(ItemText(id).toStdString(), maxChars).value_or(0);
  }

  // Selects the whole text, so that typing replaces the refused value.
  void Refocus(int id) {
    if (auto* edit = qobject_cast<QLineEdit*>(Item(id))) {
      edit->setFocus();
      edit->selectAll();
    }
  }

  FrameServices& frame_;
  Document& doc_;
  std::string fileName_;
  ImportSettings settings_;
};

}  // namespace

std::optional<ImportSettings> RunImportSettingsDialog(FrameServices& frame, const std::string& fileName) {
  ImportSettingsDialog dialog(frame, fileName);
  // Cancel ends with 0 while settings_ still holds its defaults, so it is read only after a 1.
  if (dialog.RunModal() != 1) return std::nullopt;
  return dialog.settings();
}

}  // namespace kv
