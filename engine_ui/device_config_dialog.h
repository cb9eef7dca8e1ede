// The "Device Configuration" dialog (template CONFIGURA): the output and input lists, the devices
// selected now, the Midi Thru box, the clock boxes, the JACK transport boxes, the built-in
// synthesizer's sound font. Picking a device or a font writes it to KVPRO.INI at once; OK saves
// the boxes (and opens or closes the engine's transport client as they now ask). On a PipeWire
// desktop where the program was not started under pw-jack, a line above OK says why no JACK ports
// are listed.
#pragma once

#include <string>
#include <vector>

#include "engine/devices.h"
#include "platform/dialog_template.h"

namespace kv {

inline constexpr int IDC_OUTPUT_LIST = 101;
inline constexpr int IDC_OUTPUT_SELECTED = 102;
inline constexpr int IDC_INPUT_LIST = 103;
inline constexpr int IDC_INPUT_SELECTED = 104;
inline constexpr int IDC_MIDI_THRU = 105;
inline constexpr int IDC_SOUND_FONT_NAME = 110;
inline constexpr int IDC_SOUND_FONT_BUTTON = 111;
inline constexpr int IDC_SEND_CLOCK = 106;
inline constexpr int IDC_FOLLOW_CLOCK = 107;
inline constexpr int IDC_FOLLOW_TRANSPORT = 108;
inline constexpr int IDC_TIMEBASE_MASTER = 109;
inline constexpr int IDC_PIPEWIRE_HINT = 112;

// The template; OK is the "ZkCtrl" picture button when that class is registered, a plain push
// button otherwise (so the dialog can still be confirmed without the button library).
DialogTemplate ConfiguraTemplate();

class ConfigureDialog : public TemplateDialog {
  Q_OBJECT
 public:
  ConfigureDialog();

 protected:
  void OnInit() override;
  void OnCommand(int id, int notification) override;

 private:
  explicit ConfigureDialog(std::string pipewireHint);
  void OutputPicked();
  void InputPicked();
  // The row picked in list `listId` of `devices` is shown in `selectedId` and kept under `key`.
  void DevicePicked(int listId, const std::vector<DeviceInfo>& devices, int selectedId, const char* key);
  void PickSoundFont();
  void ShowSoundFont();

  std::vector<DeviceInfo> outputs_;
  std::vector<DeviceInfo> inputs_;
  std::string pipewireHint_;  // empty when there is nothing to say
};

}  // namespace kv
