// A window asked to close while one of its message boxes is up (assistive technology reaches a
// window that a modal box blocks for the mouse and the keyboard), for a window of each program that
// shows boxes: the real box stays up while its event loop turns, nothing is deleted under it, and
// the window closes once the box has been answered. (updrel shows no boxes.)
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "common/database.h"
#include "console/hublo.h"
#include "console/personnel_window.h"
#include "console/settings_window.h"
#include "correspondence/sent_log_window.h"
#include "fees/fee_window.h"
#include "legacy_import/import_window.h"
#include "manuscripts/history_window.h"
#include "manuscripts/manuscript_window.h"
#include "platform/ui/controls.h"
#include "platform/ui/folder_boxes.h"
#include "platform/ui/grid/grid.h"
#include "platform/ui/messages.h"
#include "platform/core/program.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"
#include "tests/support/test_database.h"
#include "tests/support/window_test_main.h"

namespace {

using test_support::ProgramEnded;
using test_support::settle;

// Answers every message box that comes up while it lives. Before it answers the first one, it runs
// `during` and lets the box's event loop turn, then asks `still_there`.
class BoxAnswerer {
 public:
  BoxAnswerer(std::function<void()> during, std::function<bool()> still_there)
      : during_(std::move(during)), still_there_(std::move(still_there)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
    poll_.start(5);
  }
  int boxes = 0;
  bool stayed_under_box = false;

 private:
  void look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box->property("seen").toBool()) return;
    box->setProperty("seen", true);
    if (boxes++ > 0) {
      answer(box);
      return;
    }
    during_();
    QTimer::singleShot(20, box, [this, box] {
      stayed_under_box = box->isVisible() && still_there_();
      answer(box);
    });
  }
  static void answer(QMessageBox* box) {
    QAbstractButton* b = box->defaultButton();
    if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
    if (b) b->click();
  }
  std::function<void()> during_;
  std::function<bool()> still_there_;
  QTimer poll_;
};

// The window of one case and what it needs around it (a program's state, a main window).
struct Opened {
  QPointer<QWidget> window;
  std::shared_ptr<void> keep;
};

struct Case {
  const char* name;  // of the test
  const char* window;
  std::function<Opened(test_support::TempProgramFolder&)> open;
  std::function<void(QWidget*)> show_box;  // the operator's action that ends in a box
  std::function<void(QWidget*)> close;     // the window's own close action
};

template <class W>
W* as(QWidget* w) {
  return static_cast<W*>(w);
}

std::shared_ptr<console::Hublo> hublo(console::PersonMode person_mode) {
  auto program = std::make_shared<console::Hublo>();
  program->end_handler = [](int) {};
  program->current_operator = "admin";
  program->current_rights = "管理员";
  program->person_mode = person_mode;
  EXPECT_TRUE(common::open_database(program->database, common::mode_read_write));
  return program;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> list = {
      {"hublo_personnel", "hublo 人员资料",
       [](test_support::TempProgramFolder&) {
         auto program = hublo(console::PersonMode::experts);
         auto* w = new console::personnel_window(*program);
         platform::show_window(w, false);
         return Opened{w, program};
       },
       [](QWidget* w) {
         auto* p = as<console::personnel_window>(w);
         p->add_button_->click();
         p->record_grid_->user_edit(0, 1, "王五");
         p->save_button_->click();  // 数据已保存！
       },
       [](QWidget* w) { as<console::personnel_window>(w)->close_button_->click(); }},
      {"hublo_settings", "hublo 设置",
       [](test_support::TempProgramFolder&) {
         test_support::TestDatabase().add("t_regist", {{"t_id", "zcdw"}});
         auto program = hublo(console::PersonMode::password_only);
         auto* w = new console::settings_window(*program);
         platform::show_window(w, false);
         return Opened{w, program};
       },
       [](QWidget* w) { as<console::settings_window>(w)->password_save_button_->click(); },  // 输入新口令！
       [](QWidget* w) { w->close(); }},
      {"mavrel_history", "mavrel 历史记录",
       [](test_support::TempProgramFolder&) {
         auto main = std::make_shared<manuscripts::manuscript_window>("clerk", "管理员");
         platform::show_window(main.get(), false);
         auto* w = new manuscripts::history_window(*main);
         platform::show_window(w, false, main.get());
         return Opened{w, main};
       },
       [](QWidget* w) {
         auto* h = as<manuscripts::history_window>(w);
         h->retention_box->setText("abc");
         h->ok_button->click();  // the retention is refused
       },
       [](QWidget* w) { w->close(); }},
      {"lettrin_sent_log", "lettrin 发信记录",
       [](test_support::TempProgramFolder&) { return Opened{new correspondence::sent_log_window("李编辑"), {}}; },
       [](QWidget* w) { platform::show_window(w, false); },  // 没有发信记录！ while it is created
       [](QWidget* w) { w->close(); }},
      {"tollux_fees", "tollux 费用管理",
       [](test_support::TempProgramFolder&) {
         auto* w = new fees::fee_window("zhang");
         w->show();
         // Its program holds it on the stack: nobody deletes it when it closes.
         return Opened{w, std::shared_ptr<QWidget>(w)};
       },
       [](QWidget* w) {
         w->findChild<platform::ImageToolbar*>("工具条1")->click(fees::fee_window::print_button);  // nothing to print
       },
       [](QWidget* w) { w->close(); }},
      {"migrel_import", "migrel 导入旧版记录",
       [](test_support::TempProgramFolder& folder) {
         const QString old = QString::fromStdString(folder.path() + "/old");
         QDir().mkpath(old);
         auto* w = new legacy_import::import_window;
         QTimer::singleShot(0, w, [w, old] {
           auto* f = w->findChild<legacy_import::old_folder_window*>("old_folder_window");
           if (!f) return;
           f->directory_box_->path_line()->setText(old);
           emit f->directory_box_->path_line()->returnPressed();
           f->confirm_button_->click();
         });
         platform::show_window(w, false);
         return Opened{w, {}};
       },
       [](QWidget* w) { w->findChild<platform::Button*>("按钮1")->click(); },  // the run's end
       [](QWidget* w) { w->close(); }},
  };
  return list;
}

class CloseDuringBox : public ::testing::TestWithParam<std::size_t> {
 protected:
  test_support::EndProgramThrows ends;
};

TEST_P(CloseDuringBox, TheWindowClosesAfterItsBox) {
  const Case& c = cases()[GetParam()];
  SCOPED_TRACE(c.window);
  test_support::TempProgramFolder folder;
  Opened opened = c.open(folder);
  QPointer<QWidget> w = opened.window;
  ASSERT_TRUE(w);
  const bool shown = w->isVisible();
  if (shown) QApplication::setActiveWindow(w);
  {
    // Still there, as it was: not deleted, not closed.
    BoxAnswerer answerer([&] { c.close(w); }, [&] { return w && w->isVisible() == shown; });
    c.show_box(w);
    EXPECT_GE(answerer.boxes, 1);
    EXPECT_TRUE(answerer.stayed_under_box);
    EXPECT_FALSE(platform::message_box_open());
  }
  EXPECT_TRUE(w);  // the handler that showed the box ran to its end on its window
  settle();
  EXPECT_TRUE(!w || !w->isVisible());
  EXPECT_FALSE(platform::window_exists(w));
}

INSTANTIATE_TEST_SUITE_P(EachProgram, CloseDuringBox, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(cases()[info.param].name);
                         });

}  // namespace
