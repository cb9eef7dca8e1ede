// The librarian ("Librarian"): another project file read as a library of patterns without
// opening it. "&View File" lists its patterns with its divisions, beats, pattern count, kit name
// and tempo; "&Audition" plays the selected one at the library's own timing in the document's
// first unused slot, "&Stop Audit." ends that; "&Import" adds it to the document as a new last
// pattern, recalculated to the document's measure when the user agrees.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include <QListWidget>
#include <QWidget>

#include "song/library.h"

namespace kv {

class FrameServices;
struct Document;

inline constexpr int kLibViewFile = 2001;
inline constexpr int kLibImport = 2002;
inline constexpr int kLibAudition = 2003;
inline constexpr int kLibStopAudition = 2004;
inline constexpr int kLibList = 2000;
inline constexpr int kLibDivisions = 12000;
inline constexpr int kLibBeats = 12001;
inline constexpr int kLibPatternCount = 12002;
inline constexpr int kLibTempo = 12003;
inline constexpr int kLibKitName = 12004;

class LibrarianWindow : public QWidget {
 public:
  explicit LibrarianWindow(FrameServices& frame);
  ~LibrarianWindow() override;

  // Refills the list and the values beside it from the library.
  void FillLibrarian();
  void OnCommand(int id);

  const Library& library() const { return library_; }
  QListWidget* list() const;
  // The slot an audition has filled and not yet emptied.
  std::optional<int> auditionSlot() const { return auditionSlot_; }
  int librarySelection() const { return librarySelection_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  Document& doc() const;
  QWidget* stopButton() const;
  void ViewFile();
  void Import();
  void Audition();
  void StopAudition();
  // The engine has stopped (by Stop Audit. or any other stop): the auditioned slot is emptied.
  void AuditionEnded();
  void SteerMouseToStop();

  FrameServices& frame_;
  Library library_;
  int librarySelection_ = -1;
  // Read by the engine's timer thread during an audition: the pattern to loop, the first unused
  // slot.
  std::atomic<std::int16_t> auditionPattern_{0};
  std::optional<int> auditionSlot_;
};

// Creates the librarian minimized in the middle of the MDI client's top and returns it.
LibrarianWindow* CreateLibrarianWindow(FrameServices& frame);

}  // namespace kv
