#include "engine_ui/device_config_dialog.h"

#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>

#include "engine/device_config.h"
#include "engine/engine_api.h"
#include "engine/engine_state.h"
#include "engine/pipewire_hint.h"
#include "engine/sound_font.h"
#include "engine_ui/engine_ui.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"

namespace kv {

namespace {

constexpr std::uint32_t kListStyle = LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP;

// The row the user picked: a selected row, not merely the current one (a list gets a current
// row when it takes the focus by the keyboard, which is no choice).
int SelectedRow(QWidget* control) {
  auto* list = qobject_cast<QListWidget*>(control);
  if (!list) return -1;
  const auto selected = list->selectedItems();
  return selected.isEmpty() ? -1 : list->row(selected.front());
}

void AddRows(QWidget* control, const std::vector<DeviceInfo>& devices) {
  auto* list = qobject_cast<QListWidget*>(control);
  if (!list) return;
  for (const auto& d : devices) list->addItem(QString::fromStdString(d.name));
  list->setCurrentRow(-1);
  list->clearSelection();
}

// Three lines of the dialog's font, across the dialog.
constexpr int kHintLineHeight = 26;

// The PipeWire hint's line where the OK button stood; the button and the dialog's foot move down.
DialogTemplate WithHintLine(DialogTemplate t) {
  for (auto row = t.controls.begin(); row != t.controls.end(); ++row) {
    if (row->id != IDOK) continue;
    const int top = row->y;
    row->y += kHintLineHeight + 4;
    t.controls.insert(row, {"", IDC_PIPEWIRE_HINT, "static", SS_LEFT, 6, top, t.width - 12, kHintLineHeight});
    t.height += kHintLineHeight + 4;
    break;
  }
  return t;
}

}  // namespace

DialogTemplate ConfiguraTemplate() {
  const bool pictureButton = IsControlClassRegistered("ZkCtrl");
  const ControlRow ok = pictureButton
                            ? ControlRow{"Button", IDOK, "ZkCtrl", 1 | WS_TABSTOP, 76, 176, 36, 24}
                            : ControlRow{"OK", IDOK, "button", BS_DEFPUSHBUTTON | WS_TABSTOP, 76, 176, 36, 24};
  return DialogTemplate{
      "CONFIGURA",
      "Device Configuration",
      8,
      "MS Sans Serif",
      87,
      56,
      188,
      205,
      {
          {"Input devices:", -1, "static", SS_LEFT, 8, 9, 81, 8},
          {"", IDC_INPUT_LIST, "listbox", kListStyle, 6, 18, 84, 68},
          {"Selected:", -1, "static", SS_LEFT, 7, 86, 81, 8},
          {kNoDevice, IDC_INPUT_SELECTED, "static", SS_LEFT, 6, 98, 81, 11},
          {"Midi Thru (Rec Mode)", IDC_MIDI_THRU, "button", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 114, 82, 12},
          {"Send MIDI Clock", IDC_SEND_CLOCK, "button", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 126, 82, 12},
          {"Follow MIDI Clock", IDC_FOLLOW_CLOCK, "button", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 138, 82, 12},
          {"Follow JACK Transport", IDC_FOLLOW_TRANSPORT, "button", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 150, 92, 12},
          {"JACK Timebase Master", IDC_TIMEBASE_MASTER, "button", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 162, 92, 12},
          {"Output devices:", -1, "static", SS_LEFT, 100, 9, 84, 8},
          {"", IDC_OUTPUT_LIST, "listbox", kListStyle, 100, 18, 84, 68},
          {"Selected:", -1, "static", SS_LEFT, 102, 86, 81, 8},
          {kNoDevice, IDC_OUTPUT_SELECTED, "static", SS_LEFT, 102, 98, 81, 11},
          // The built-in synthesizer's sound font, under the output list it belongs to.
          {"Sound font:", -1, "static", SS_LEFT, 102, 112, 81, 8},
          {kNoDevice, IDC_SOUND_FONT_NAME, "static", SS_LEFT, 102, 121, 82, 10},
          {"Sound Font...", IDC_SOUND_FONT_BUTTON, "button", BS_PUSHBUTTON | WS_TABSTOP, 130, 133, 54, 14},
          ok,
      }};
}

ConfigureDialog::ConfigureDialog() : ConfigureDialog(PipeWireJackHint("kvpro")) {}

ConfigureDialog::ConfigureDialog(std::string pipewireHint)
    : TemplateDialog(pipewireHint.empty() ? ConfiguraTemplate() : WithHintLine(ConfiguraTemplate()), nullptr),
      pipewireHint_(std::move(pipewireHint)) {}

void ConfigureDialog::OnInit() {
  EngineState& s = Engine();
  s.mapperListed.store(0);
  std::string name;
  SetItemText(IDC_OUTPUT_SELECTED, kNoDevice);
  if (FindOutputDevice(name) != DEVICE_NONE) SetItemText(IDC_OUTPUT_SELECTED, QString::fromStdString(name));
  // The built-in synthesizer stands where the mapper stood: always readable, always first.
  outputs_ = OutputDevices();
  s.mapperListed.store(1);
  AddRows(Item(IDC_OUTPUT_LIST), outputs_);

  name.clear();
  SetItemText(IDC_INPUT_SELECTED, kNoDevice);
  if (FindInputDevice(name) != DEVICE_NONE) SetItemText(IDC_INPUT_SELECTED, QString::fromStdString(name));
  inputs_ = InputDevices();
  AddRows(Item(IDC_INPUT_LIST), inputs_);

  SetChecked(this, IDC_MIDI_THRU, s.midiThru.load() != 0);
  ShowSoundFont();
  SetChecked(this, IDC_SEND_CLOCK, ReadClockOutSetting());
  SetChecked(this, IDC_FOLLOW_CLOCK, ReadClockInSetting());
  SetChecked(this, IDC_FOLLOW_TRANSPORT, ReadJackTransportSetting());
  SetChecked(this, IDC_TIMEBASE_MASTER, ReadJackTransportSetting() && ReadJackTimebaseSetting());
  // The timebase master needs the transport followed.
  if (auto* follow = qobject_cast<QAbstractButton*>(Item(IDC_FOLLOW_TRANSPORT))) {
    const auto enableTimebase = [this](bool on) {
      if (QWidget* timebase = Item(IDC_TIMEBASE_MASTER)) timebase->setEnabled(on);
    };
    enableTimebase(follow->isChecked());
    connect(follow, &QAbstractButton::toggled, this, enableTimebase);
  }
  if (auto* hint = qobject_cast<QLabel*>(Item(IDC_PIPEWIRE_HINT))) {
    hint->setWordWrap(true);
    hint->setText(QString::fromStdString(pipewireHint_));
  }

  // A click makes a row current before it selects it, so the list's own notification comes too
  // early for a click; the selection itself says when the user has picked a row.
  if (auto* list = qobject_cast<QListWidget*>(Item(IDC_OUTPUT_LIST)))
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { OutputPicked(); });
  if (auto* list = qobject_cast<QListWidget*>(Item(IDC_INPUT_LIST)))
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { InputPicked(); });
}

// List position p is device p - 1 while the synthesizer heads the output list.
void ConfigureDialog::OutputPicked() {
  DevicePicked(IDC_OUTPUT_LIST, outputs_, IDC_OUTPUT_SELECTED, "Output");
}

void ConfigureDialog::InputPicked() {
  DevicePicked(IDC_INPUT_LIST, inputs_, IDC_INPUT_SELECTED, "Input");
}

void ConfigureDialog::DevicePicked(int listId, const std::vector<DeviceInfo>& devices, int selectedId,
                                   const char* key) {
  const int row = SelectedRow(Item(listId));
  if (row < 0 || static_cast<std::size_t>(row) >= devices.size()) return;
  const std::string& name = devices[static_cast<std::size_t>(row)].name;
  SetItemText(selectedId, QString::fromStdString(name));
  WriteProfileString(kMidiSection, key, name, ProfilePath());
}

void ConfigureDialog::ShowSoundFont() {
  const std::string font = ConfiguredSoundFont();
  SetItemText(IDC_SOUND_FONT_NAME, font.empty() ? QString(kNoDevice) : QString::fromStdString(FileNameOf(font)));
  if (QWidget* line = Item(IDC_SOUND_FONT_NAME)) line->setToolTip(QString::fromStdString(font));
}

void ConfigureDialog::PickSoundFont() {
  FileDialogOptions options = FileOptions(false, "Sound Font", "Sound fonts ", "sf2");
  options.filterPattern = "*.sf2 *.sf3";
  const auto picked = RunFileDialog(this, options);
  if (!picked) return;
  const std::string path = picked->toStdString();
  // Refused here, while the user still knows which file was meant, and the old choice is kept.
  if (const std::string why = SoundFontProblem(path); !why.empty()) {
    ShowMessageBox(this, QString::fromStdString(SoundFontMessage(path, why, "") + " The sound font is not changed."),
                   "Kelvorama - Error", BoxButtons::Ok, BoxIcon::Exclamation);
    return;
  }
  WriteProfileString(kMidiSection, "Sound Font", path, ProfilePath());
  ShowSoundFont();
}

void ConfigureDialog::OnCommand(int id, int notification) {
  switch (id) {
    case IDC_OUTPUT_LIST:
      if (notification == LBN_SELCHANGE) OutputPicked();
      break;
    case IDC_INPUT_LIST:
      if (notification == LBN_SELCHANGE) InputPicked();
      break;
    case IDC_SOUND_FONT_BUTTON:
      if (notification == BN_CLICKED) PickSoundFont();
      break;
    case IDOK: {
      const bool thru = IsChecked(this, IDC_MIDI_THRU);
      WriteProfileString(kMidiSection, "Midi Thru", thru ? "ON" : "OFF", ProfilePath());
      Engine().midiThru.store(thru ? 1 : 0);
      WriteProfileString(kMidiSection, "Clock Out", IsChecked(this, IDC_SEND_CLOCK) ? "ON" : "OFF", ProfilePath());
      WriteProfileString(kMidiSection, "Clock In", IsChecked(this, IDC_FOLLOW_CLOCK) ? "ON" : "OFF", ProfilePath());
      const bool transport = IsChecked(this, IDC_FOLLOW_TRANSPORT);
      WriteProfileString(kMidiSection, "JACK Transport", transport ? "ON" : "OFF", ProfilePath());
      WriteProfileString(kMidiSection, "JACK Timebase",
                         transport && IsChecked(this, IDC_TIMEBASE_MASTER) ? "ON" : "OFF", ProfilePath());
      // The dialog never runs during a playback: the transport's client follows the boxes at once.
      ApplyJackTransportSettings();
      EndDialog(1);
      break;
    }
    case IDCANCEL:
      // Devices picked before Cancel stay written; the check boxes are not saved.
      EndDialog(1);
      break;
    default:
      break;
  }
}

}  // namespace kv

std::int16_t KVCONFIGURE() {
  // A process without a QApplication has no dialog to show.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 1;
  kv::StartEngineUi();
  kv::ConfigureDialog dialog;
  dialog.RunModal();
  return 1;
}
