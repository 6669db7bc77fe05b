// migrel's two windows offscreen, driven through their controls: the choice of the old folder,
// a run from 开始 with its closing message, and the refusals when the database cannot serve.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/database.h"
#include "legacy_import/import_window.h"
#include "platform/core/program.h"
#include "tests/legacy_import/old_folder.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/seams.h"
#include "tests/support/window_test_main.h"

namespace {

using legacy_import::import_window;
using legacy_import::old_folder_window;
using test_old_folder::manuscript_line;
using test_support::ScriptedMessages;

using test_support::ProgramEnded;

int count_rows(const char* table) {
  common::DatabasePair pair(common::Program::hublo);
  EXPECT_TRUE(common::open_database(pair, common::mode_read_only));
  EXPECT_TRUE(pair.recordset.open_table(table));
  const int n = pair.recordset.record_count();
  common::close_database(pair);
  return n;
}

class ImportWindow : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    old.lines("sy/gjlb.sy", {"综述"});
    old.lines("dat/2012.rec", {manuscript_line({{1, "20120001"}, {5, "题目"}})});
    old.lines("dat/2012sr.rec", {"2012-3-7;20120001;张三;版面费;300"});
    old.lines("dat/2012zc.rec", {"2012-4-1;20120001;张三;审稿费;80;钱会计"});
    old.lines("dat/2013zc.rec", {"2013-4-1;20120001;张三;稿费;90;钱会计"});
  }
  test_support::EndProgramThrows ends;

  // Creates import_window; `in_folder_window` runs on the folder window it shows first.
  std::unique_ptr<import_window> open_window(std::function<void(old_folder_window&)> in_folder_window) {
    auto w = std::make_unique<import_window>();
    QTimer::singleShot(0, w.get(), [&w, in_folder_window] {
      auto* f = w->findChild<old_folder_window*>("old_folder_window");
      ASSERT_TRUE(f);
      in_folder_window(*f);
    });
    shown = platform::show_window(w.get(), false);
    return w;
  }
  std::unique_ptr<import_window> open_window_on_old_folder() { return open_window_on(old); }
  std::unique_ptr<import_window> open_window_on(const test_old_folder::OldFolder& folder) {
    return open_window([&folder](old_folder_window& f) {
      // The operator types the folder into the path line, presses Enter and confirms.
      f.directory_box_->path_line()->setText(QString::fromStdString(folder.path("")));
      emit f.directory_box_->path_line()->returnPressed();
      f.confirm_button_->click();
    });
  }

  test_old_folder::OldFolder old{folder.path() + "/old"};
  bool shown = false;
};

TEST_F(ImportWindow, ClosingTheFolderWindowEndsTheProgramWithNothingWritten) {
  int code = -1;
  auto w = open_window([&](old_folder_window& f) {
    EXPECT_EQ(f.windowTitle(), "旧版位置");
    EXPECT_EQ(f.size(), QSize(380, 265));
    EXPECT_EQ(f.folder_frame_->title(), "旧版安装位置");
    EXPECT_EQ(f.confirm_button_->text(), "确  定");
    try {
      f.close();
    } catch (const ProgramEnded& e) {
      code = e.code;
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(count_rows("t_lanmu"), 0);
}

TEST_F(ImportWindow, TheFolderIsTheOneTheBoxesShow) {
  // 确定 without touching the boxes takes the folder the directory box shows at first.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(old.path("sy"))));
  auto first = open_window([](old_folder_window& f) { f.confirm_button_->click(); });
  QDir::setCurrent(before);
  ASSERT_TRUE(shown);
  EXPECT_EQ(first->old_folder(), old.path("sy/"));

  // Picking a drive moves the directory box to it.
  auto second = open_window([](old_folder_window& f) {
    EXPECT_GE(f.drive_box_->selected_drive(), 0);  // the drive that holds the current folder
    const int home = f.drive_box_->findText("主目录");
    f.drive_box_->setCurrentIndex(home);
    emit f.drive_box_->activated(home);
    EXPECT_EQ(f.directory_box_->path(), QDir::homePath());
    f.confirm_button_->click();
  });
  EXPECT_EQ(second->old_folder(), QDir::homePath().toStdString() + "/");

  // A folder typed but not entered is the one 确定 takes; a typed name that is no folder keeps
  // the window open with the chosen folder back in the line.
  auto third = open_window([this](old_folder_window& f) {
    const QString chosen = f.directory_box_->path();
    f.directory_box_->path_line()->setText(QString::fromStdString(old.path("nothing")));
    f.confirm_button_->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.directory_box_->path_line()->text(), chosen);
    f.directory_box_->path_line()->setText(QString::fromStdString(old.path("sy")));
    f.confirm_button_->click();
  });
  EXPECT_EQ(third->old_folder(), old.path("sy/"));
}

TEST_F(ImportWindow, StartRunsTheImportAndEndsWithItsCounts) {
  auto w = open_window_on_old_folder();
  ASSERT_TRUE(shown);
  EXPECT_EQ(w->old_folder(), old.folder());
  EXPECT_EQ(w->start_button_->text(), "开  始");
  EXPECT_EQ(w->task_frame_->title(), " 任务 ");
  EXPECT_FALSE(w->status_label_->isVisible());
  EXPECT_FALSE(w->progress_bar_->isVisible());
  {
    ScriptedMessages msgs;
    msgs.answer_next(platform::ANSWER_OK);
    w->start_button_->click();
    ASSERT_EQ(msgs.shown().size(), 1u);
    const auto& box = msgs.shown()[0];
    EXPECT_EQ(box.flags, platform::MB_INFORMATION);
    EXPECT_EQ(box.title, "提示：");
    EXPECT_TRUE(box.text.startsWith("旧版记录处理完毕！\r\n期刊参数：")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("支出记录：新增 2 条")) << box.text.toStdString();
  }
  // Idle again: status and bar hidden, the button usable, the expense files still listed with
  // the last one read selected.
  EXPECT_FALSE(w->status_label_->isVisible());
  EXPECT_FALSE(w->progress_bar_->isVisible());
  EXPECT_TRUE(w->start_button_->isEnabled());
  EXPECT_EQ(w->file_list_->items(), (QStringList{QString::fromStdString(old.path("dat/2012zc.rec")),
                                              QString::fromStdString(old.path("dat/2013zc.rec"))}));
  EXPECT_EQ(w->file_list_->selected_index(), 1);
  EXPECT_EQ(count_rows("t_gjxx"), 1);
  EXPECT_EQ(count_rows("t_fyjl"), 3);

  // A second click runs again from the same folder.
  ScriptedMessages again;
  again.answer_next(platform::ANSWER_OK);
  w->start_button_->click();
  ASSERT_EQ(again.shown().size(), 1u);
  EXPECT_TRUE(again.shown()[0].text.contains("稿件记录：新增 0 条，更新 0 条，跳过 1 条"));
  EXPECT_EQ(count_rows("t_fyjl"), 3);
}

TEST_F(ImportWindow, AFileInALongFolderShowsItsName) {
  const test_old_folder::OldFolder deep(folder.path() + "/编辑部的旧版期刊稿件管理系统/二〇一二年十二月的完整备份");
  deep.lines("dat/2012zc.rec", {"2012-4-1;20120001;张三;审稿费;80;钱会计"});
  auto w = open_window_on(deep);
  ASSERT_TRUE(shown);
  ScriptedMessages msgs;
  msgs.answer_next(platform::ANSWER_OK);
  w->start_button_->click();
  ASSERT_EQ(w->file_list_->count(), 1);
  // Nothing lies beyond the box's right edge: a path too long for it gives way in its middle
  // (the box elides it there), so the file name at its end is never cut.
  EXPECT_EQ(w->file_list_->horizontalScrollBar()->maximum(), 0);
}

// The folder chosen in the folder window is a folder of this machine: a "\" in its name is part of
// the name, not a separator of the office's Windows paths.
TEST_F(ImportWindow, AFolderWithABackslashInItsNameIsReadAsChosen) {
  const test_old_folder::OldFolder odd(folder.path() + "/旧版\\备份");
  odd.lines("dat/2012zc.rec", {"2012-4-1;20120001;张三;审稿费;80;钱会计"});
  auto w = open_window_on(odd);
  ASSERT_TRUE(shown);
  EXPECT_EQ(w->old_folder(), odd.folder());
  ScriptedMessages msgs;
  msgs.answer_next(platform::ANSWER_OK);
  w->start_button_->click();
  ASSERT_EQ(msgs.shown().size(), 1u);
  EXPECT_TRUE(msgs.shown()[0].text.contains("支出记录：新增 1 条")) << msgs.shown()[0].text.toStdString();
  EXPECT_EQ(w->file_list_->items(), QStringList{QString::fromStdString(odd.path("dat/2012zc.rec"))});
  EXPECT_EQ(count_rows("t_fyjl"), 1);
}

TEST_F(ImportWindow, ADatabaseThatCannotServeIsReportedInsteadOfTheCompletion) {
  test_support::ShortLockWaits short_waits;
  auto w = open_window_on_old_folder();
  ASSERT_TRUE(shown);
  {
    // Another program holds the write lock past the time-out; the first write here is a column.
    test_support::OtherMachineWriting other;
    ScriptedMessages msgs;
    msgs.expect("数据保存失败！\r\n导入期刊栏目索引……", platform::MB_ERROR, "提示：");
    w->start_button_->click();
  }
  std::filesystem::remove(folder.database());
  {
    ScriptedMessages msgs;
    msgs.expect("数据库没有连接！", platform::MB_ERROR, "提示：");
    w->start_button_->click();
  }
  EXPECT_FALSE(w->status_label_->isVisible());
  EXPECT_TRUE(w->file_list_->items().isEmpty());
}

// Renders the window while a run goes on, for a look by eye when MIGREL_SCREENSHOTS names a
// folder: what the screen shows of the status line and the bar.
TEST_F(ImportWindow, Screenshots) {
  const char* out = std::getenv("MIGREL_SCREENSHOTS");
  if (!out) GTEST_SKIP() << "set MIGREL_SCREENSHOTS to a folder to render the window";
  std::vector<std::string> lines;
  for (int k = 1; k <= 20000; ++k)
    lines.push_back(manuscript_line({{1, std::to_string(20120000 + k)}, {5, "题目" + std::to_string(k)}}));
  old.lines("dat/2012.rec", lines);
  auto w = open_window_on_old_folder();
  ASSERT_TRUE(shown);
  w->grab().save(QString(out) + "/migrel_idle.png");
  // Once a third of the rows are written: the screen as the status line is about to be painted
  // (the bar as its last paint left it), with the status line as the screen shows it when the bar
  // is next about to be painted (each is blank under its own paint, and they do not overlap).
  struct Shooter : QObject {
    import_window* window;
    QImage running;
    bool shot = false;
    QImage screen() const { return window->screen()->grabWindow(window->winId()).toImage(); }
    bool eventFilter(QObject* o, QEvent* e) override {
      const platform::ProgressBar* bar = window->progress_bar_;
      if (e->type() != QEvent::Paint || shot) return false;
      if (o == window->status_label_ && running.isNull() && bar->maximum_value() == 20000 &&
          bar->position() * 3 > bar->maximum_value())
        running = screen();
      if (o == bar && !running.isNull()) {
        const QRect status(window->status_label_->mapTo(window, QPoint(0, 0)), window->status_label_->size());
        QPainter(&running).drawImage(status, screen(), status);
        shot = true;
      }
      return false;
    }
  } shooter;
  shooter.window = w.get();
  w->status_label_->installEventFilter(&shooter);
  w->progress_bar_->installEventFilter(&shooter);
  ScriptedMessages msgs;
  msgs.answer_next(platform::ANSWER_OK);
  w->start_button_->click();
  w->status_label_->removeEventFilter(&shooter);
  ASSERT_TRUE(shooter.shot);
  shooter.running.save(QString(out) + "/migrel_running.png");
}

}  // namespace
