// The song window ("Song"): the song's positions and the document's patterns side by side, Add,
// Insert and Delete to edit the SongVector, "ClipCopy" for the frame's Copy Song, and play, stop
// and back-to-start picture buttons. While a song plays, the selection follows the playback.
#pragma once

#include <QListWidget>
#include <QWidget>

namespace kv {

class FrameServices;
struct Document;

inline constexpr int kSongPositionList = 116;
inline constexpr int kSongPatternList = 117;
inline constexpr int kSongPlay = 18;
inline constexpr int kSongStop = 19;
inline constexpr int kSongBackToStart = 20;
inline constexpr int kSongAdd = 1015;
inline constexpr int kSongInsert = 1016;
inline constexpr int kSongDelete = 1017;
inline constexpr int kSongClipCopy = 108;
inline constexpr int kSongFilledMeasures = 11002;
inline constexpr int kSongFreeMeasures = 11003;

class SongWindow : public QWidget {
 public:
  explicit SongWindow(FrameServices& frame);

  // Refills both lists and the two counters from the document.
  void FillSongWindow();
  void OnCommand(int id);

  QListWidget* positionList() const;
  QListWidget* patternList() const;
  int songLastIndex() const { return songLastIndex_; }
  int songPlayEntry() const { return songPlayEntry_; }

 protected:
  bool event(QEvent* e) override;

 private:
  Document& doc() const;
  void Play();
  void Stop();
  void Add();
  void Insert();
  void Delete();
  void SongStep();
  // The playback plays song position `entry` now (it followed the JACK transport there).
  void SongAt(int entry);

  FrameServices& frame_;
  int songLastIndex_ = -1;
  int songPlayEntry_ = 0;
};

// Creates the song window minimized at the top right of the MDI client and returns it.
SongWindow* CreateSongWindow(FrameServices& frame);

}  // namespace kv
