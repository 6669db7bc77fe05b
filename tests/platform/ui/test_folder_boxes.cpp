// The drive box and the directory box: places to start from, a folder tree under a path line that
// can be typed into, and events for the operator's own choices only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTreeView>
#include <QFileSystemModel>
#include <QElapsedTimer>
#include <QThread>

#include "platform/ui/folder_boxes.h"
#include "tests/support/window_test_main.h"

namespace {

TEST(FolderBoxes, DrivesBeginWithTheRootAndTheHomeFolder) {
  const auto drives = platform::available_drives();
  ASSERT_GE(drives.size(), 2u);
  EXPECT_EQ(drives[0].path, "/");
  EXPECT_EQ(drives[1].label, "主目录");
  EXPECT_EQ(drives[1].path, QDir::homePath());

  platform::DriveBox box;
  int events = 0;
  box.on_drive_changed = [&] { ++events; };
  EXPECT_EQ(box.drive_count(), int(drives.size()));
  EXPECT_EQ(box.select_drive_of(QDir::homePath() + "/x/y"), 1);  // the longest drive that holds it
  EXPECT_EQ(box.select_drive_of("/usr/lib"), 0);
  EXPECT_EQ(box.selected_path(), "/");
  box.select_drive(1);
  EXPECT_EQ(events, 0);  // the program's own selections raise nothing
  // The operator's pick does.
  box.activated(0);
  EXPECT_EQ(events, 1);
}

TEST(FolderBoxes, TheTreeFollowsATypedFolderAndTheOperatorsPick) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("old/sy"));
  ASSERT_TRUE(QDir(dir.path()).mkpath("other"));
  const QString old = QDir(dir.path() + "/old").canonicalPath();

  platform::DirectoryBox box;
  box.resize(289, 88);
  EXPECT_EQ(box.path(), QDir::currentPath());  // it starts at the current folder
  int events = 0;
  box.on_path_changed = [&] { ++events; };

  // The program moves it silently; a folder that is not there changes nothing.
  EXPECT_TRUE(box.set_path(old + "/"));
  EXPECT_EQ(box.path(), old);
  EXPECT_FALSE(box.set_path(old + "/missing"));
  EXPECT_EQ(box.path(), old);
  EXPECT_EQ(events, 0);
  const auto* model = static_cast<QFileSystemModel*>(box.tree()->model());
  EXPECT_EQ(model->filePath(box.tree()->currentIndex()), old);

  // Typing a folder and pressing Enter moves the tree there.
  box.path_line()->setText(old + "/sy");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(box.path_line(), &enter);
  EXPECT_EQ(box.path(), old + "/sy");
  EXPECT_EQ(model->filePath(box.tree()->currentIndex()), old + "/sy");
  EXPECT_EQ(events, 1);
  // A typed name that is no folder puts the chosen folder back into the line.
  EXPECT_FALSE(box.user_enter_path(old + "/nothing"));
  EXPECT_EQ(box.path(), old + "/sy");
  EXPECT_EQ(box.path_line()->text(), old + "/sy");
  EXPECT_EQ(events, 1);

  // The operator picks a folder in the tree.
  box.tree()->setCurrentIndex(model->index(old));
  EXPECT_EQ(box.path(), old);
  EXPECT_EQ(box.path_line()->text(), old);
  EXPECT_EQ(events, 2);
}

// The folder tree reads folders in the background and sorts them afterwards, which moves rows:
// once it has settled, the chosen folder is still the current row, and in view.
TEST(FolderBoxes, TheChosenFolderStaysInViewWhileTheTreeFillsIn) {
  QTemporaryDir dir;
  for (int k = 0; k < 40; ++k) ASSERT_TRUE(QDir(dir.path()).mkpath(QString("d%1").arg(39 - k, 2, 10, QChar('0'))));
  ASSERT_TRUE(QDir(dir.path()).mkpath("d30/old/sy"));
  const QString old = QDir(dir.path() + "/d30/old").canonicalPath();

  platform::DirectoryBox box;
  box.resize(289, 104);
  box.show();
  const auto* model = static_cast<QFileSystemModel*>(box.tree()->model());
  auto settle = [] {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1500) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(10);
    }
  };
  auto in_view = [&] {
    const QModelIndex current = box.tree()->currentIndex();
    return model->filePath(current) == box.path() &&
           box.tree()->viewport()->rect().contains(box.tree()->visualRect(current));
  };
  // The model fills the tree on a thread of its own: on a loaded machine it may take longer than the
  // settling time, so the tree is given until its folder is in view (or a generous limit) after it.
  auto settled_in_view = [&] {
    settle();
    QElapsedTimer t;
    t.start();
    while (!in_view() && t.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(10);
    }
    return in_view();
  };
  // At the start (the current folder), after the program's move and after a typed folder.
  EXPECT_TRUE(settled_in_view()) << box.path().toStdString();
  ASSERT_TRUE(box.set_path(old));
  EXPECT_TRUE(settled_in_view());
  ASSERT_TRUE(box.user_enter_path(old + "/sy"));
  EXPECT_TRUE(settled_in_view());
  EXPECT_TRUE(box.tree()->isExpanded(model->index(old)));
}

}  // namespace
