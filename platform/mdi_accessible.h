// The MDI windows for keyboard and screen-reader users: each child window reports whether it is
// the active one and whether it is minimized, and offers to restore and to activate it; Ctrl+F6
// and Ctrl+Shift+F6 go to the next and previous window as Ctrl+Tab does. UI thread only.
#pragma once

#include <QMdiArea>

#include "platform/kvplatform_export.h"

namespace kv {

inline constexpr const char* kRestoreAction = "Restore";
inline constexpr const char* kActivateAction = "Activate";

KVPLATFORM_EXPORT void MakeMdiAccessible(QMdiArea* area);

}  // namespace kv
