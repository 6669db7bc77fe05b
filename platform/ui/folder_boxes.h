#pragma once
// Choosing a folder the way a form of drive box and directory box does, on Linux: the drive box
// offers the places a folder is looked for in ("/", the home folder, mounted media), the directory
// box is a folder tree under an editable path line, as Linux folder choosers have: typing a folder
// and pressing Enter moves the tree there.
//
// As everywhere in the platform, a change the program makes raises no event; on_drive_changed and
// on_path_changed run for the operator's own choices only.
#include <QComboBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QFileSystemModel;
class QLineEdit;
class QTreeView;

namespace platform {

struct Drive {
  QString label;  // what the box shows: "/", "主目录", a medium's name
  QString path;   // its root folder
};
// "/", the home folder, then the media mounted under /media, /run/media and /mnt, by path.
std::vector<Drive> available_drives();

class DriveBox : public QComboBox {
  Q_OBJECT
 public:
  explicit DriveBox(QWidget* parent = nullptr);
  int drive_count() const { return int(drives_.size()); }
  QString drive_path(int i) const;  // "" when out of range
  int selected_drive() const { return currentIndex(); }
  QString selected_path() const { return drive_path(currentIndex()); }
  void select_drive(int i);                 // no event
  int select_drive_of(const QString& folder);  // the drive that holds `folder`; no event
  std::function<void()> on_drive_changed;      // the operator picked another drive

 private:
  std::vector<Drive> drives_;
};

class DirectoryBox : public QWidget {
  Q_OBJECT
 public:
  explicit DirectoryBox(QWidget* parent = nullptr);  // starts at the current folder
  QString path() const { return path_; }             // the chosen folder, without a trailing "/"
  [[nodiscard]] bool set_path(const QString& folder);              // no event; false (nothing changes) for no folder
  QLineEdit* path_line() const { return line_; }
  QTreeView* tree() const { return tree_; }
  // The operator types a folder into the path line and presses Enter (test seam: same path). False
  // when it is no folder: the line then shows the chosen folder again.
  [[nodiscard]] bool user_enter_path(const QString& typed);
  // A folder typed into the line but not entered yet is taken now, as Enter would; a window calls
  // this before it acts on path(). False when the typed text is no folder.
  [[nodiscard]] bool commit_typed_path();
  std::function<void()> on_path_changed;  // the operator chose another folder

 private:
  void show_path();
  void reveal_path();
  void on_tree_current(const QString& folder);
  bool eventFilter(QObject* watched, QEvent* event) override;
  QString path_;
  QLineEdit* line_;
  QTreeView* tree_;
  QFileSystemModel* model_;
  bool silent_ = false;
  // The tree reads folders in the background and sorts them afterwards, which moves rows: until the
  // operator works in the tree, the chosen folder is brought back into view as they come.
  bool keep_in_view_ = false;
  bool reveal_queued_ = false;
};

}  // namespace platform
