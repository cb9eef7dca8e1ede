// Child controls from tables of rows (text, id, class, style, x, y, width, height in layout units),
// built into Qt widgets by a factory keyed by the old class names and found again by id.
// Every control reports to its parent as WM_COMMAND (id in wParam, notification in lParam's high word).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <QString>
#include <QWidget>

#include "platform/kvplatform_export.h"
#include "platform/layout_units.h"

namespace kv {

// Style bits with their old values, so tables read as the system defines them.
inline constexpr std::uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                               WS_BORDER = 0x00800000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
                               WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_CHECKBOX = 2, BS_AUTOCHECKBOX = 3,
                               BS_RADIOBUTTON = 4, BS_AUTORADIOBUTTON = 9, BS_GROUPBOX = 7;
inline constexpr std::uint32_t SS_LEFT = 0, SS_CENTER = 1, SS_RIGHT = 2, SS_ICON = 3;
inline constexpr std::uint32_t ES_LEFT = 0, ES_CENTER = 1, ES_RIGHT = 2, ES_AUTOHSCROLL = 0x80;
inline constexpr std::uint32_t CBS_DROPDOWN = 2, CBS_DROPDOWNLIST = 3;
inline constexpr std::uint32_t LBS_NOTIFY = 1, LBS_SORT = 2, LBS_USETABSTOPS = 0x80;
inline constexpr std::uint32_t SBS_HORZ = 0, SBS_VERT = 1;

// Notification codes.
inline constexpr int BN_CLICKED = 0;
inline constexpr int EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300;
inline constexpr int LBN_SELCHANGE = 1, LBN_DBLCLK = 2;
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int SB_NOTIFY = 0x7000;  // scroll bar moved: value in the notification's low bits is not used

struct ControlRow {
  const char* text;
  int id;
  const char* className;  // "static", "button", "edit", "combobox", "listbox", "scrollbar", "ZkCtrl"
  std::uint32_t style;    // WS_CHILD and WS_VISIBLE are added by the factory
  int x, y, width, height;
};

// Creates one control. x and width are multiplied by unitX, y and height by unitY.
// Returns nullptr for a class that no factory knows (as the old platform failed the creation).
KVPLATFORM_EXPORT QWidget* CreateControl(QWidget* parent, const ControlRow& row, LayoutUnit unitX, LayoutUnit unitY);
KVPLATFORM_EXPORT void CreateControls(QWidget* parent, std::span<const ControlRow> rows, LayoutUnit unitX,
                                      LayoutUnit unitY);
// Same, with already computed pixel geometry.
KVPLATFORM_EXPORT QWidget* CreateControlAt(QWidget* parent, const ControlRow& row, QRect pixels);

// The control with that id among `parent`'s direct children (the first one created wins).
KVPLATFORM_EXPORT QWidget* FindControl(const QWidget* parent, int id);
KVPLATFORM_EXPORT int ControlId(const QWidget* control);
// Made from a row of a control table (or tagged as if it were).
KVPLATFORM_EXPORT bool IsTableControl(const QWidget* control);
// The class name of the row it was made from, in lower case ("button", "zkctrl"), or empty.
KVPLATFORM_EXPORT QString ControlClass(const QWidget* control);

// The size that shows every control of `parent` whole: their united rectangle from the top-left
// corner, and a few pixels beyond.
KVPLATFORM_EXPORT QSize ControlsExtent(const QWidget* parent);

// The old control messages, by their effect.
KVPLATFORM_EXPORT void SetControlText(const QWidget* parent, int id, const QString& text);
KVPLATFORM_EXPORT QString ControlText(const QWidget* parent, int id, int maxChars = -1);
KVPLATFORM_EXPORT bool IsChecked(const QWidget* parent, int id);
KVPLATFORM_EXPORT void SetChecked(const QWidget* parent, int id, bool checked);
KVPLATFORM_EXPORT void SetStaticIcon(const QWidget* parent, int id, const QPixmap& icon);

// A factory for a window class that a library registers (ZkCtrl registers "ZkCtrl" when loaded).
using ControlCreator = std::function<QWidget*(QWidget* parent, const ControlRow& row, QRect pixels)>;
KVPLATFORM_EXPORT void RegisterControlClass(const QString& className, ControlCreator creator);
KVPLATFORM_EXPORT void UnregisterControlClass(const QString& className);
KVPLATFORM_EXPORT bool IsControlClassRegistered(const QString& className);

// Sets the control's id and style so FindControl and the notifications work; for factories.
KVPLATFORM_EXPORT void TagControl(QWidget* control, int id, std::uint32_t style);
KVPLATFORM_EXPORT std::uint32_t ControlStyle(const QWidget* control);
// Sends WM_COMMAND (id, notification) from `control` to its parent window.
KVPLATFORM_EXPORT void NotifyParent(QWidget* control, int notification);

}  // namespace kv

namespace kv {
// Scroll bars report as the old WM_HSCROLL/WM_VSCROLL: wParam the code, lParam the position in its
// low word and the control id in its high word.
inline constexpr int WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115;
inline constexpr int SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
                     SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;

// List boxes with LBS_USETABSTOPS: tab stops in pixels from the row's left edge.
KVPLATFORM_EXPORT void SetListTabStops(QWidget* listBox, const std::vector<int>& pixels);
}  // namespace kv
