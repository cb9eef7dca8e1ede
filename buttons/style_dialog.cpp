/*
 * Fills a dialog from a style block when it opens and rebuilds the block from the dialog on
 * command 1. The constructor stores only the parameter block's handle, as a property; OnInit and
 * Save each read that block afresh through ReadParams, then hold the style block locked through
 * LockedStyle while they use it. Both blocks must therefore stay live until the dialog has ended.
 */
#include "buttons/style_dialog.h"

#include <cstring>
#include <optional>
#include <type_traits>

#include <QLineEdit>

#include "buttons/editor_blocks.h"
#include "buttons/editor_interface.h"
#include "buttons/routine_handles.h"

namespace kv {

namespace {

constexpr char kPropName[] = "Prop";
constexpr int kCaptionEdit = 100, kIdEdit = 101, kTabStop = 102, kDisabled = 103, kGroup = 104, kDefaultButton = 105,
              kPushButton = 106;
constexpr int kMaxCaption = 93, kMaxIdText = 80;

// The editor's block and routines, found again from the dialog's property.
struct Params {
  GlobalHandle styleBlock = 0;
  ZkStringToIdRoutine stringToId = nullptr;
  ZkIdToStringRoutine idToString = nullptr;
};

std::optional<Params> ReadParams(GlobalHandle handle) {
  // A handle that names no live block has size 0, so it is turned away here together with a block
  // too short for the reads below.
  if (ZkGlobalSize(handle) < editor::kParamsSize) return std::nullopt;
  const std::uint8_t* b = ZkGlobalLock(handle);
  if (!b) return std::nullopt;
  Params p;
  p.styleBlock = editor::GetWord(b, editor::kParamsStyleBlock);
  p.stringToId =
      RoutineFromHandle<std::remove_pointer_t<ZkStringToIdRoutine>>(editor::GetDword(b, editor::kParamsStrToId));
  p.idToString =
      RoutineFromHandle<std::remove_pointer_t<ZkIdToStringRoutine>>(editor::GetDword(b, editor::kParamsIdToStr));
  // The fields are copied into p by now, so the lock need not outlast this function.
  ZkGlobalUnlock(handle);
  return p;
}

// The style block, locked while the object lives; null when it is too small for the fields used.
class LockedStyle {
 public:
  explicit LockedStyle(GlobalHandle handle) : handle_(handle) {
    if (ZkGlobalSize(handle) >= editor::kStyleBlockMinimumSize) bytes_ = ZkGlobalLock(handle);
  }
  ~LockedStyle() {
    // Only a lock that was really taken is given back; bytes_ stays null when the size check or
    // the lock failed.
    if (bytes_) ZkGlobalUnlock(handle_);
  }
  LockedStyle(const LockedStyle&) = delete;
  LockedStyle& operator=(const LockedStyle&) = delete;
  std::uint8_t* bytes() const { return bytes_; }

 private:
  GlobalHandle handle_;
  std::uint8_t* bytes_ = nullptr;
};

QString CaptionOf(const std::uint8_t* style) {
  const char* text = reinterpret_cast<const char*>(style + editor::kStyleCaption);
  // A caption may fill its field with no terminating zero, so the search for the end stops at the
  // field's size.
  return QString::fromLatin1(text, static_cast<qsizetype>(strnlen(text, editor::kCaptionSize)));
}

}  // namespace

const DialogTemplate& StyleDialogTemplate() {
  static const DialogTemplate tmpl{
      "100",
      "ZK Control Style",
      8,
      "Helv",
      65,
      53,
      183,
      99,
      {
          {"", kCaptionEdit, "EDIT", WS_BORDER | WS_TABSTOP, 42, 8, 78, 12},
          {"", kIdEdit, "EDIT", WS_BORDER | WS_TABSTOP, 42, 24, 78, 12},
          {"D&efault Button", kDefaultButton, "BorRadio", BS_AUTORADIOBUTTON | WS_TABSTOP, 5, 54, 58, 10},
          {"&Push Button", kPushButton, "BorRadio", BS_AUTORADIOBUTTON, 5, 68, 50, 10},
          {"&Tab Stop", kTabStop, "BorCheck", BS_AUTOCHECKBOX | WS_TABSTOP, 78, 54, 43, 10},
          {"&Disabled", kDisabled, "BorCheck", BS_AUTOCHECKBOX | WS_TABSTOP, 78, 68, 42, 10},
          {"&Group", kGroup, "BorCheck", BS_AUTOCHECKBOX | WS_TABSTOP, 78, 82, 32, 10},
          {"Button", 1, "BorBtn", BS_DEFPUSHBUTTON | WS_TABSTOP, 141, 4, 32, 20},
          {"Button", 2, "BorBtn", BS_PUSHBUTTON | WS_TABSTOP, 141, 37, 32, 20},
          {"", kPushButton, "BorShade", 1, 2, 52, 67, 28},
          {"Caption:", -1, "STATIC", SS_LEFT, 4, 8, 32, 8},
          {"Control id:", -1, "STATIC", SS_LEFT, 4, 24, 36, 8},
          {"Attributes", -1, "STATIC", SS_LEFT, 76, 44, 49, 8},
          {"Button type", -1, "STATIC", SS_LEFT, 2, 44, 67, 8},
          {"", 107, "BorShade", 1, 2, 4, 123, 35},
          {"", 109, "BorShade", 3, 133, 1, 2, 98},
          {"", kTabStop, "BorShade", 1, 76, 52, 49, 42},
      }};
  return tmpl;
}

StyleDialog::StyleDialog(QWidget* owner, GlobalHandle params) : TemplateDialog(StyleDialogTemplate(), owner) {
  // Set before OnInit needs it; OnDestroy clears it again.
  setProperty(kPropName, static_cast<uint>(params));
  if (auto* caption = qobject_cast<QLineEdit*>(Item(kCaptionEdit))) caption->setMaxLength(kMaxCaption);
  if (auto* id = qobject_cast<QLineEdit*>(Item(kIdEdit))) id->setMaxLength(kMaxIdText);
}

void StyleDialog::OnInit() {
  const auto params = ReadParams(static_cast<GlobalHandle>(property(kPropName).toUInt()));
  if (!params) return;
  const LockedStyle style(params->styleBlock);
  if (!style.bytes()) return;
  SetItemText(kCaptionEdit, CaptionOf(style.bytes()));
  const std::uint16_t id = editor::GetWord(style.bytes(), editor::kStyleId);
  // 81 bytes: the 80 characters the field accepts and a terminating zero.
  char idText[kMaxIdText + 1] = {};
  if (params->idToString) {
    params->idToString(id, idText, sizeof idText);
    idText[kMaxIdText] = '\0';  // whatever the editor wrote, the text ends inside the buffer
    SetItemText(kIdEdit, QString::fromLatin1(idText));
  } else {
    // Without the editor's routine the id is shown as a plain decimal number.
    SetItemText(kIdEdit, QString::number(id));
  }
  const std::uint32_t bits = editor::GetDword(style.bytes(), editor::kStyleStyle);
  // Any button type other than BS_DEFPUSHBUTTON shows as a push button, and is stored as one if
  // the dialog is saved.
  SetChecked(this, (bits & 0x0F) == BS_DEFPUSHBUTTON ? kDefaultButton : kPushButton, true);
  SetChecked(this, kTabStop, bits & WS_TABSTOP);
  SetChecked(this, kDisabled, bits & WS_DISABLED);
  SetChecked(this, kGroup, bits & WS_GROUP);
}

bool StyleDialog::Save() {
  const auto params = ReadParams(static_cast<GlobalHandle>(property(kPropName).toUInt()));
  if (!params) return false;
  const LockedStyle style(params->styleBlock);
  // Both checks come before the first write, so a false answer leaves the style block untouched.
  if (!style.bytes()) return false;
  std::uint8_t* b = style.bytes();

  const QByteArray caption = ItemText(kCaptionEdit, kMaxCaption).toLatin1();
  // Cleared first because the copy brings no terminating zero and a shorter caption would leave
  // the old tail: "OK" over "Cancel" would read "OKncel".
  std::memset(b + editor::kStyleCaption, 0, editor::kCaptionSize);
  std::memcpy(b + editor::kStyleCaption, caption.constData(), static_cast<std::size_t>(caption.size()));

  // Without this routine the block keeps the id it had, whatever the field shows.
  if (params->stringToId) {
    const QByteArray idText = ItemText(kIdEdit, kMaxIdText).toLatin1();
    const std::uint32_t answer = params->stringToId(idText.constData());
    // The id is the high word of the answer: 0x00650001 gives 0x0065, which is 101.
    editor::PutWord(b, editor::kStyleId, static_cast<std::uint16_t>(answer >> 16));
  }

  std::uint32_t shown = IsChecked(this, kDefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if (IsChecked(this, kTabStop)) shown |= WS_TABSTOP;
  if (IsChecked(this, kDisabled)) shown |= WS_DISABLED;
  if (IsChecked(this, kGroup)) shown |= WS_GROUP;
  // Bits the dialog does not show must survive. With the usual Windows values, 0x50010001 saved as
  // a push button with no attributes checked keeps 0x50000000, and nothing is added to it.
  const std::uint32_t kept = editor::GetDword(b, editor::kStyleStyle) & ~kStyleDialogBits;
  editor::PutDword(b, editor::kStyleStyle, kept | shown);
  return true;
}

void StyleDialog::OnCommand(int id, int) {
  // The dialog ends even when Save fails, with 0 as for a cancel, so a result of 1 means that the
  // block was written.
  if (id == 1)
    EndDialog(Save() ? 1 : 0);
  else if (id == 2)
    EndDialog(0);
}

void StyleDialog::OnDestroy() {
  setProperty(kPropName, QVariant());
}

}  // namespace kv
