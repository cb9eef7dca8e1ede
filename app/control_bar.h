// The control bar ("classControlBar"): picture buttons for frequent commands, the play position,
// tempo, channel, the four loudness choices and the play indicator. It forwards every notification
// of its controls to the frame as a command.
#pragma once

#include <QWidget>

#include "document/document.h"
#include "platform/layout_units.h"

namespace kv {

inline constexpr int kPatternField = 10003;
inline constexpr int kBeatField = 10004;
inline constexpr int kTempoField = 11001;
inline constexpr int kChannelList = 1005;
inline constexpr int kPlayIndicator = 1500;

class ControlBar : public QWidget {
 public:
  // A child of `parent` that reports to `frame`.
  ControlBar(Document& doc, LayoutUnits units, QWidget* frame, QWidget* parent);

  void SetPatternField(int number);
  void SetBeatField(int beat);
  void SetTempoField(int tempo);
  void ShowPlayIcon(const char* name);  // "AA_1", "PLAY1", "PLAY2"
  // An armed playback that waits for an external clock's Start: the indicator says so.
  void ShowClockWaiting(bool waiting);
  // The loudness of the checked button (30, 60, 90 or 127), or nullopt when none is checked.
  int CheckedLoudness(int fallback) const;
  // The channel list's selected index + 1.
  int SelectedChannel() const;
  // ControlBarHeight for the layout units it was made with.
  int BarHeight() const { return height_; }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // Names, captions, read-outs and the Tab order, for keyboard and screen-reader users.
  void DescribeControls();
  // What the bar writes into its fields at every paint, only where the field differs.
  void SyncFields();

  Document& doc_;
  QWidget* frame_;
  int height_;
  // The channel the list was last set to: a paint shows MidiChannel again only when it changed, so a
  // choice whose command is still on its way to the frame is not undone by a paint.
  int shownChannel_ = -1;
};

}  // namespace kv
