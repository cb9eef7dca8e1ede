// The drum kit window ("Inst"): the 25 instrument names and keys of the kit in a list, two edit
// fields for the selected entry, and the buttons that load and save kit files, make the loaded kit
// the default and open the kit conversion. It lives minimized beside the pattern windows for the
// whole run of the program; closing it only minimizes it.
#pragma once

#include <string>

#include <QWidget>

#include "kit/kit_conversion.h"

class QListWidget;
class QLineEdit;
class QMdiSubWindow;

namespace kv {

class FrameServices;
struct Document;

// Ids of the kit window's controls and buttons.
inline constexpr int kKitLoadButton = 601;
inline constexpr int kKitSaveAsButton = 602;
inline constexpr int kKitSetDefaultButton = 604;
inline constexpr int kKitConvertButton = 605;
inline constexpr int kKitList = 701;
inline constexpr int kKitNameEdit = 702;
inline constexpr int kKitKeyEdit = 703;

class KitWindow : public QWidget {
  Q_OBJECT
 public:
  explicit KitWindow(FrameServices& frame);

  // Title, list and edit fields from the document's kit, entry 0 selected (also command 2736).
  void FillKitWindow();
  // "Drum Kit - NAME"; a name other than the one shown last means the kit is no longer the file
  // that was loaded, so Set as Default is refused until the next Load.
  void SetKitWindowTitle(const std::string& name);

  void OnCommand(int id, int notification);
  // Load with the file chosen: the kit file at `file` becomes the document's kit (message 1 and
  // nothing changed when it cannot be read). Also a kit dropped on the frame or named at start.
  bool LoadFrom(const std::string& file);

  int currentKitEntry() const { return currentKitEntry_; }
  bool kitFromDisk() const { return kitFromDisk_; }
  const std::string& kitPath() const { return kitPath_; }
  // The conversion dialog's state: it outlives each opening of the dialog.
  ConversionState& conversion() { return conversion_; }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  Document& doc() const;
  QListWidget* list() const;
  QLineEdit* nameEdit() const;
  QLineEdit* keyEdit() const;
  void FillList();
  void ShowEntry(int line);
  void RefreshRow(int line);
  void Load();
  void SaveAs();
  void SetAsDefault();
  void Convert();
  void StoreName();
  void StoreKey();

  FrameServices& frame_;
  std::string shownKitName_;
  std::string kitPath_;
  bool kitFromDisk_ = false;
  int currentKitEntry_ = 0;
  ConversionState conversion_;
};

// Creates the drum kit window as a minimized MDI child of the frame's MDI client, placed at the
// right of the client a quarter down, and returns the inner window (the frame keeps it).
KitWindow* CreateKitWindow(FrameServices& frame);

}  // namespace kv
