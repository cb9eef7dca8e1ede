// What the button library answers a dialog editor's custom-control interface: the class list, the
// class description with its two control types, the style dialog for a placed button and the text
// of a button's style for the resource script. The editor loads the library by name, calls
// LISTCLASSES and from then on the routines whose handles the class list holds. None of it runs
// while the program itself runs.
//
// Exported with C names so the editor can resolve them from the loaded library. Every block handed
// out is a global block (global_memory.h) that the editor frees; picture handles in the class
// description are the editor's to delete (picture_handles.h). UI thread only.
#pragma once

#include <cstdint>

#include <QWidget>

#include "buttons/editor_bitmap.h"
#include "buttons/global_memory.h"
#include "buttons/routine_handles.h"
#include "buttons/zkctrl_export.h"

extern "C" {

// The editor's routines.
using ZkEditorLoadRoutine = kv::EditorLoadRoutine;                // (type, name as numbers) -> block or 0
using ZkEditorEditRoutine = void (*)();                           // handed over, never called
using ZkStringToIdRoutine = std::uint32_t (*)(const char* text);  // identifier in the high word
using ZkIdToStringRoutine = std::uint16_t (*)(std::uint16_t id, char* buffer, std::uint16_t size);

// The library's routines, as the class list's handles lead to them.
using ZkInfoRoutine = kv::GlobalHandle (*)();
using ZkStyleRoutine = int (*)(QWidget* parent, kv::GlobalHandle styleBlock, ZkStringToIdRoutine stringToId,
                               ZkIdToStringRoutine idToString);
using ZkFlagsRoutine = std::uint16_t (*)(std::uint32_t style, char* buffer, std::uint16_t size);

// Remembers the load routine (until the library is unloaded or the next call) and answers the
// 34-byte class list, or 0 when the memory cannot be had. The other arguments are not used.
ZKCTRL_EXPORT kv::GlobalHandle LISTCLASSES(const char* application, std::uint16_t version, ZkEditorLoadRoutine load,
                                           ZkEditorEditRoutine edit);

// The 560-byte class description with fresh toolbox bitmaps and drag cursors, or 0 (and no
// pictures left behind) when the memory cannot be had.
ZKCTRL_EXPORT kv::GlobalHandle ZkCtrlInfo();

// Runs the style dialog for the button described by the editor's style block: 1 when the block
// was changed, 0 when cancelled, when the parameter block cannot be had or when the style block is
// too small to hold the fields the dialog edits.
ZKCTRL_EXPORT int ZkCtrlStyle(QWidget* parent, kv::GlobalHandle styleBlock, ZkStringToIdRoutine stringToId,
                              ZkIdToStringRoutine idToString);

// Writes "BS_DEFPUSHBUTTON" when the low 4 bits of the style are 1, else "BS_PUSHBUTTON", cut to
// fit `size` bytes with its terminating zero; answers 0.
ZKCTRL_EXPORT std::uint16_t ZkCtrlFlags(std::uint32_t style, char* buffer, std::uint16_t size);

// The library's exit procedure: nothing of the library's own to do; answers 1.
ZKCTRL_EXPORT int WEP(int exitType);

}  // extern "C"
