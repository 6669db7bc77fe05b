/*
 * Builds the list of places a folder is chosen from and two boxes that use it. DriveBox lists "/",
 * the home folder and mounted media; select_drive_of marks the drive with the longest root that
 * holds a folder. DirectoryBox keeps the chosen folder in path_ and shows it in a path line above
 * a QFileSystemModel tree. Program calls go through set_path and show_path and report nothing.
 * Tree moves and Enter in the line go through on_tree_current and user_enter_path, which are the
 * only callers of on_path_changed. keep_in_view_ brings the folder back into view as the model
 * loads, until the operator works in the tree.
 */
#include "platform/ui/folder_boxes.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QEvent>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace platform {
namespace {

// "/a/b/" -> "/a/b"; the root stays "/".
QString without_trailing_slash(QString p) {
  while (p.size() > 1 && p.endsWith('/')) p.chop(1);
  return p;
}

// True when folder is root itself or lies below it; the added "/" keeps "/media/a" from holding
// "/media/ab". The root "/" is handled apart because root + '/' would be "//", and it holds every
// absolute path.
bool holds(const QString& root, const QString& folder) {
  if (root == "/") return folder.startsWith('/');
  return folder == root || folder.startsWith(root + '/');
}

}  // namespace

// "/" and the home folder always come first, in that order, followed by the media sorted by path.
std::vector<Drive> available_drives() {
  std::vector<Drive> drives{{QStringLiteral("/"), QStringLiteral("/")},
                            {QStringLiteral("主目录"), without_trailing_slash(QDir::homePath())}};
  std::vector<Drive> media;
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    // Only valid, ready volumes mounted under /media/, /run/media/ or /mnt/ are kept, so system
    // mounts such as "/" itself do not appear twice.
    if (!v.isValid() || !v.isReady()) continue;
    const QString root = without_trailing_slash(v.rootPath());
    if (!(root.startsWith("/media/") || root.startsWith("/run/media/") || root.startsWith("/mnt/")))
      continue;
    QString label = v.displayName();
    // A volume with no display name, or one that is just its root path, is labelled by the last
    // part of its root, e.g. "/media/usb" gives "usb".
    if (label.isEmpty() || label == v.rootPath()) label = QFileInfo(root).fileName();
    media.push_back({label, root});
  }
  std::sort(media.begin(), media.end(), [](const Drive& a, const Drive& b) { return a.path < b.path; });
  drives.insert(drives.end(), media.begin(), media.end());
  return drives;
}

// ---- DriveBox --------------------------------------------------------------------------------------

DriveBox::DriveBox(QWidget* parent) : QComboBox(parent), drives_(available_drives()) {
  // Signals are blocked while the list is filled; on_drive_changed hangs on activated, which only
  // the operator's own picks raise.
  const QSignalBlocker block(this);
  for (const Drive& d : drives_) {
    addItem(d.label, d.path);
    setItemData(count() - 1, d.path, Qt::ToolTipRole);
  }
  // The list shows whole names even where the box itself is narrow.
  view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
    if (on_drive_changed) on_drive_changed();
  });
}

QString DriveBox::drive_path(int i) const {
  // Out-of-range indexes, including -1 for no selection, give an empty string, so selected_path()
  // is "" when nothing is chosen.
  return i >= 0 && i < drive_count() ? drives_[std::size_t(i)].path : QString();
}

void DriveBox::select_drive(int i) {
  const QSignalBlocker block(this);
  setCurrentIndex(i);
}

// Takes the longest root that holds folder, so "/home/u/x" goes to the home folder rather than
// "/"; when no drive holds it, e.g. a relative path, best stays -1 and the box shows no selection.
int DriveBox::select_drive_of(const QString& folder) {
  int best = -1;
  for (int i = 0; i < drive_count(); ++i)
    if (holds(drive_path(i), folder) && (best < 0 || drive_path(i).size() > drive_path(best).size()))
      best = i;
  select_drive(best);
  return best;
}

// ---- DirectoryBox ------------------------------------------------------------------------------------

DirectoryBox::DirectoryBox(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  line_ = new QLineEdit(this);
  line_->setAccessibleName(QStringLiteral("文件夹"));
  layout->addWidget(line_);
  model_ = new QFileSystemModel(this);
  // Folders only, hidden ones included, without "." and "..".
  model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
  model_->setRootPath(QStringLiteral("/"));
  tree_ = new QTreeView(this);
  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  // Only the name column stays visible.
  for (int c = 1; c < model_->columnCount(); ++c) tree_->hideColumn(c);
  tree_->setAccessibleName(QStringLiteral("文件夹"));
  layout->addWidget(tree_, 1);
  setFocusProxy(tree_);

  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // silent_ is set while reveal_path moves the tree, so only the operator's moves reach
            // on_tree_current.
            if (!silent_ && current.isValid()) on_tree_current(model_->filePath(current));
          });
  // A text that is no folder is answered in the line itself: it shows the chosen folder again.
  connect(line_, &QLineEdit::returnPressed, this, [this] { (void)user_enter_path(line_->text()); });
  // The model reads folders in the background and adds or sorts rows afterwards; each such signal
  // queues at most one reveal on a zero-delay timer, so a burst of signals gives a single reveal,
  // and only while keep_in_view_ is still set.
  const auto queue_reveal = [this] {
    if (!keep_in_view_ || reveal_queued_) return;
    reveal_queued_ = true;
    QTimer::singleShot(0, this, [this] {
      reveal_queued_ = false;
      if (keep_in_view_) reveal_path();
    });
  };
  connect(model_, &QFileSystemModel::directoryLoaded, this, queue_reveal);
  connect(model_, &QAbstractItemModel::layoutChanged, this, queue_reveal);
  connect(model_, &QAbstractItemModel::rowsInserted, this, queue_reveal);
  // Once the operator clicks, scrolls or types in the tree, the view is theirs.
  tree_->viewport()->installEventFilter(this);
  tree_->installEventFilter(this);
  connect(tree_->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { keep_in_view_ = false; });
  // Where there is no current folder (removed meanwhile), the box starts with none chosen.
  (void)set_path(QDir::currentPath());
}

// Mouse presses, wheel turns and key presses on the tree or its viewport stop the automatic
// reveal; the event itself still goes on to the tree.
bool DirectoryBox::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
      keep_in_view_ = false;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// Relative paths are resolved against the working folder and cleaned, e.g. "a/../b/" under "/home"
// gives "/home/b". Empty text or no folder returns false and leaves path_, the line and the tree
// unchanged.
bool DirectoryBox::set_path(const QString& folder) {
  const QFileInfo info(folder);
  if (folder.isEmpty() || !info.isDir()) return false;
  path_ = without_trailing_slash(QDir::cleanPath(info.absoluteFilePath()));
  show_path();
  return true;
}

void DirectoryBox::show_path() {
  line_->setText(path_);
  // Only the way to the chosen folder stays open.
  tree_->collapseAll();
  keep_in_view_ = true;
  reveal_path();
}

// The folder may not be loaded yet, giving an invalid index; then nothing happens, and a later
// load signal retries through queue_reveal. silent_ is saved and restored so a nested call leaves
// the outer state as it was.
void DirectoryBox::reveal_path() {
  const QModelIndex index = model_->index(path_);
  if (!index.isValid()) return;
  const bool was_silent = silent_;
  silent_ = true;
  tree_->setCurrentIndex(index);
  tree_->expand(index);
  tree_->scrollTo(index, QAbstractItemView::PositionAtTop);  // opens the folders above it too
  silent_ = was_silent;
}

void DirectoryBox::on_tree_current(const QString& folder) {
  const QString chosen = without_trailing_slash(folder);
  // Moving the tree's current index onto the folder already chosen reports nothing.
  if (chosen == path_) return;
  path_ = chosen;
  line_->setText(path_);
  if (on_path_changed) on_path_changed();
}

bool DirectoryBox::user_enter_path(const QString& typed) {
  QString folder = typed;
  // "~" and "~/..." are expanded to the home folder, e.g. "~/docs" becomes "/home/u/docs" for home
  // "/home/u"; other text is used as typed.
  if (folder == "~" || folder.startsWith("~/")) folder.replace(0, 1, QDir::homePath());
  const QString before = path_;
  if (!set_path(folder)) {
    line_->setText(path_);  // not a folder: the line shows the chosen folder again
    return false;
  }
  // Entering the folder already chosen reshows it but raises no event.
  if (path_ != before && on_path_changed) on_path_changed();
  return true;
}

// When the line still shows path_, true is returned at once and the tree is left as it is.
bool DirectoryBox::commit_typed_path() { return line_->text() == path_ || user_enter_path(line_->text()); }

}  // namespace platform
