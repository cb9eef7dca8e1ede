/*
 * Presents the button class to a dialog editor through C entry points that exchange global blocks
 * of fixed byte layout. LISTCLASSES is the way in: it stores the editor's load routine and returns
 * handles of ZkCtrlInfo, ZkCtrlStyle and ZkCtrlFlags for the editor to call. ZkCtrlInfo fills its
 * block from kTypes, while ZkCtrlStyle runs the style dialog. The blocks returned are unlocked but
 * not freed here, so they pass to the caller.
 */
#include "buttons/editor_interface.h"

#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QCursor>
#include <QPointer>

#include "buttons/button_faces.h"
#include "buttons/editor_blocks.h"
#include "buttons/picture_handles.h"
#include "buttons/style_dialog.h"

namespace kv {

namespace {

constexpr char kClassName[] = "ZkCtrl";
constexpr char kTitle[] = "Button";
constexpr int kToolboxOk = 101, kToolboxCancel = 102;
constexpr int kCursorDefault = 100, kCursorPush = 101;
constexpr QPoint kCursorHotSpot(2, 4);

// One toolbox entry; bitmap and cursor are picture numbers, which ZkCtrlInfo turns into handles.
struct ControlType {
  std::uint32_t style;
  const char* description;
  int bitmap;
  int cursor;
};

// Type 1 is the plain push button, type 2 the default one.
constexpr ControlType kTypes[2] = {
    {WS_TABSTOP, "Push Button", kToolboxCancel, kCursorPush},
    {WS_TABSTOP | BS_DEFPUSHBUTTON, "Default Push Button", kToolboxOk, kCursorDefault},
};

// Copies a zero-terminated text into a fixed field of the block, which stays zero-filled after it.
void PutText(std::uint8_t* b, std::size_t at, std::size_t field, const char* text) {
  // Stopping at field - 1 leaves the last byte as the terminator: a 22-byte description holds at
  // most 21 characters.
  std::memcpy(b + at, text, std::min(field - 1, std::strlen(text)));
}

PictureHandle ToolboxBitmap(int number) {
  const auto bitmap = LoadModuleBitmap(kButtonModule, number);
  return bitmap ? CreateBitmapHandle(*bitmap) : 0;
}

PictureHandle DragCursor(int number) {
  const QPixmap picture(QStringLiteral(":/zkctrl/cursors/%1.png").arg(number));
  return picture.isNull() ? 0 : CreateCursorHandle(QCursor(picture, kCursorHotSpot.x(), kCursorHotSpot.y()));
}

}  // namespace

}  // namespace kv

extern "C" {

kv::GlobalHandle LISTCLASSES(const char*, std::uint16_t, ZkEditorLoadRoutine load, ZkEditorEditRoutine) {
  using namespace kv::editor;
  // Stored before the allocation, so the new routine stays in force even when 0 is returned; a
  // null one clears the old.
  kv::SetEditorLoadRoutine(load);
  const kv::GlobalHandle list = ZkGlobalAlloc(kClassListSize);
  if (!list) return 0;
  std::uint8_t* b = ZkGlobalLock(list);
  PutWord(b, kListCount, 1);
  // The field has 4 bytes, too few for a 64-bit address, hence a handle.
  PutDword(b, kListInfo, kv::RoutineHandleOfFunction(&ZkCtrlInfo));
  PutDword(b, kListStyle, kv::RoutineHandleOfFunction(&ZkCtrlStyle));
  PutDword(b, kListFlags, kv::RoutineHandleOfFunction(&ZkCtrlFlags));
  kv::PutText(b, kListClass, kClassNameSize, kv::kClassName);
  ZkGlobalUnlock(list);
  return list;
}

kv::GlobalHandle ZkCtrlInfo() {
  using namespace kv::editor;
  const kv::GlobalHandle info = ZkGlobalAlloc(kClassInfoSize);
  if (!info) return 0;
  std::uint8_t* b = ZkGlobalLock(info);
  PutWord(b, kInfoVersion, kInterfaceVersion);
  PutWord(b, kInfoTypeCount, 2);
  kv::PutText(b, kInfoClass, kClassNameSize, kv::kClassName);
  kv::PutText(b, kInfoTitle, kTitleSize, kv::kTitle);
  for (std::size_t i = 0; i < 2; ++i) {
    const kv::ControlType& type = kv::kTypes[i];
    // The second record starts at 128 + 36 = 164.
    const std::size_t at = kInfoTypes + i * kTypeRecordSize;
    PutWord(b, at + kTypeType, 0);
    PutWord(b, at + kTypeWidth, kDefaultWidth);
    PutWord(b, at + kTypeHeight, kDefaultHeight);
    PutDword(b, at + kTypeStyle, type.style);
    kv::PutText(b, at + kTypeDescription, kDescriptionSize, type.description);
    // A picture that fails to load leaves 0 in its field, and the rest of the record stays valid.
    PutWord(b, at + kTypeBitmap, kv::ToolboxBitmap(type.bitmap));
    PutWord(b, at + kTypeCursor, kv::DragCursor(type.cursor));
  }
  ZkGlobalUnlock(info);
  return info;
}

int ZkCtrlStyle(QWidget* parent, kv::GlobalHandle styleBlock, ZkStringToIdRoutine stringToId,
                ZkIdToStringRoutine idToString) {
  using namespace kv::editor;
  // The dialog reads and writes fields up to the end of the caption: a shorter block is refused
  // rather than written past.
  if (ZkGlobalSize(styleBlock) < kStyleBlockMinimumSize) return 0;
  const kv::GlobalHandle params = ZkGlobalAlloc(kParamsSize);
  if (!params) return 0;
  std::uint8_t* b = ZkGlobalLock(params);
  PutWord(b, kParamsStyleBlock, styleBlock);
  PutDword(b, kParamsStrToId, kv::RoutineHandleOfFunction(stringToId));
  PutDword(b, kParamsIdToStr, kv::RoutineHandleOfFunction(idToString));
  ZkGlobalUnlock(params);

  // Becomes null if the widget is destroyed while the dialog runs, so focus is not set on a dead
  // widget.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  int result = 0;
  {
    // The inner scope destroys the dialog before focus is given back and before the parameter
    // block it was handed is freed.
    kv::StyleDialog dialog(parent, params);
    result = dialog.RunModal();
  }
  if (focus) focus->setFocus();
  // Only the parameter block is released; the style block remains the caller's.
  ZkGlobalFree(params);
  return result;
}

std::uint16_t ZkCtrlFlags(std::uint32_t style, char* buffer, std::uint16_t size) {
  // The mask keeps the low four bits, so WS_TABSTOP and other high flags do not disturb the
  // comparison.
  const char* text = (style & 0x0F) == kv::BS_DEFPUSHBUTTON ? "BS_DEFPUSHBUTTON" : "BS_PUSHBUTTON";
  if (buffer && size > 0) {
    // One byte is kept for the terminator: a size of 10 yields "BS_DEFPUS".
    const std::size_t n = std::min<std::size_t>(size - 1u, std::strlen(text));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
  }
  return 0;
}

int WEP(int) {
  return 1;
}

}  // extern "C"
