// The pattern list window ("PatList"): every pattern of the document with its number and title,
// how many have a window open, how many there are and how many more fit, and "&Retrieve Pattern"
// (or a double click) to bring a pattern's window back or open it again.
#pragma once

#include <QListWidget>
#include <QWidget>

namespace kv {

class FrameServices;
struct Document;

inline constexpr int kPatListList = 111;
inline constexpr int kPatListRetrieve = 112;
inline constexpr int kPatListInUse = 11000;
inline constexpr int kPatListTotal = 11001;
inline constexpr int kPatListFree = 11002;
// Message 22: too little of the system resources left for another pattern window.
inline constexpr int kMessageLowResources = 22;

class PatternListWindow : public QWidget {
 public:
  explicit PatternListWindow(FrameServices& frame);

  // Refills the list and the three counts, then selects the current pattern's row.
  void FillPatternList();
  void OnCommand(int id, int notification);

  QListWidget* list() const;

 protected:
  bool event(QEvent* e) override;

 private:
  Document& doc() const;
  void Retrieve();

  FrameServices& frame_;
};

// Creates the pattern list minimized at the left of the MDI client and returns it.
PatternListWindow* CreatePatternListWindow(FrameServices& frame);

}  // namespace kv
