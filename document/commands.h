// The command numbers of the program, with their fixed values: menus, control-bar buttons and the
// numbers windows send each other.
#pragma once

namespace kv::cmd {

// Every number in this list occurs once, so one switch can use them all as case labels; a new
// command needs a number not yet taken.
inline constexpr int AutoGenerator = 21;
inline constexpr int NewPattern = 30;
inline constexpr int Exit = 31;
inline constexpr int DivBeat = 32;
inline constexpr int MidiConfigure = 33;
inline constexpr int Tempo = 34;
inline constexpr int Play = 50;
inline constexpr int Record = 51;
inline constexpr int Stop = 52;
inline constexpr int Title = 53;
inline constexpr int FileNew = 101;
inline constexpr int FileOpen = 102;
inline constexpr int FileSave = 103;
inline constexpr int FileSaveAs = 104;
// The two MIDI formats are 106 and 112 with other commands between them, so the format cannot be
// had by subtracting one base number.
inline constexpr int SaveMidiFormat0 = 106;
inline constexpr int CopySong = 108;
inline constexpr int ImportMidiFile = 110;
inline constexpr int SaveMidiFormat1 = 112;
inline constexpr int SaveAudio = 114;
inline constexpr int About = 199;
inline constexpr int TimeBase = 407;
// 501 to 510 run without a gap, so another command cannot be put among them without changing
// existing numbers.
inline constexpr int ClonePattern = 501;
inline constexpr int BlankPattern = 502;
inline constexpr int ClearBeat = 503;
inline constexpr int ClearLine = 504;
inline constexpr int Purge = 505;
inline constexpr int DeletePattern = 506;
inline constexpr int CopyLine = 507;
inline constexpr int MoveLine = 508;
inline constexpr int Undo = 509;
inline constexpr int Redo = 510;
inline constexpr int HelpIndex = 901;
inline constexpr int HelpGeneralities = 903;
inline constexpr int HelpCommercial = 905;
inline constexpr int ChannelList = 1005;
inline constexpr int KitChanged = 2024;
inline constexpr int Refill = 2736;
inline constexpr int Tile = 4001;
inline constexpr int Cascade = 4002;
inline constexpr int CloseAllPatterns = 4003;
inline constexpr int ArrangeIcons = 4004;
// "&1 name" to "&4 name" of the File popups: RecentFile1 + the entry's index.
inline constexpr int RecentFile1 = 4050;
// Four entries: index 0 is 4050 and index 3 is 4053. A longer list must move this bound and stay
// below FirstMdiChild.
inline constexpr int RecentFileLast = 4053;
// The highest number here, so counting upwards from it meets no other command of the list.
inline constexpr int FirstMdiChild = 4100;

}  // namespace kv::cmd
