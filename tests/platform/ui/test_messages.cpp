// Message boxes: the real box (icon, buttons, answers, line breaks, modality), a window asked to
// close while its box is up, and the scripted handler tests use in its place.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/messages.h"
#include "platform/ui/printing.h"
#include "platform/ui/window_loop.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/window_test_main.h"

using namespace platform;

namespace {

using MessagesTest = ::testing::Test;
using test_support::settle;

// Runs `act` on the box once it is up, then returns the answer of show_message.
int answer_box(const QString& text, int flags, const QString& title,
               const std::function<void(QMessageBox*)>& act) {
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      poll.stop();
      act(box);
    }
  });
  poll.start();
  return show_message(text, flags, title);
}

void key(QWidget* w, int k) {
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

TEST_F(MessagesTest, RealBoxShowsAndAnswers) {
  struct Case {
    int flags;
    QMessageBox::Icon icon;
    int buttons;  // how many
    std::function<void(QMessageBox*)> act;
    int answer;
  };
  auto press = [](QMessageBox::StandardButton b) {
    return [b](QMessageBox* box) { box->button(b)->click(); };
  };
  const std::vector<Case> cases = {
      {16, QMessageBox::Critical, 1, press(QMessageBox::Ok), ANSWER_OK},
      {48, QMessageBox::Warning, 1, [](QMessageBox* b) { key(b, Qt::Key_Return); }, ANSWER_OK},
      {64, QMessageBox::Information, 1, [](QMessageBox* b) { key(b, Qt::Key_Escape); }, ANSWER_OK},
      {36, QMessageBox::Question, 2, press(QMessageBox::Yes), ANSWER_YES},
      {36, QMessageBox::Question, 2, press(QMessageBox::No), ANSWER_NO},
      {36, QMessageBox::Question, 2, [](QMessageBox* b) { key(b, Qt::Key_Return); }, ANSWER_YES},
      {36, QMessageBox::Question, 2, [](QMessageBox* b) { key(b, Qt::Key_Escape); }, ANSWER_NO},
      {36, QMessageBox::Question, 2, [](QMessageBox* b) { b->close(); }, ANSWER_NO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " answer " << c.answer);
    QString seen_text, seen_title;
    QMessageBox::Icon seen_icon = QMessageBox::NoIcon;
    int seen_buttons = 0;
    bool modal = false;
    int answer = answer_box("编号尚未确定！\r\n保存后才能正确打印！", c.flags, "询问？", [&](QMessageBox* box) {
      seen_text = box->text();
      seen_title = box->windowTitle();
      seen_icon = box->icon();
      seen_buttons = int(box->buttons().size());
      modal = box->windowModality() == Qt::ApplicationModal;
      c.act(box);
    });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(seen_text, "编号尚未确定！\n保存后才能正确打印！");
    EXPECT_EQ(seen_title, "询问？");
    EXPECT_EQ(seen_icon, c.icon);
    EXPECT_EQ(seen_buttons, c.buttons);
    EXPECT_TRUE(modal);
  }
}

TEST_F(MessagesTest, StandardButtonsSpeakChinese) {
  ASSERT_TRUE(install_translations()) << "qtbase_zh_CN (qt6-translations-l10n) is not installed";
  EXPECT_TRUE(install_translations());  // a second call changes nothing
  QStringList ok, yes_no;
  int answer = answer_box("数据已保存！", 64, "提示：", [&](QMessageBox* box) {
    for (auto* b : box->buttons()) ok << b->text();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(answer, ANSWER_OK);
  EXPECT_EQ(ok, QStringList{"确定"});
  // The answer is still the number the programs test, whatever the button reads.
  answer = answer_box("真的要删除选中的信件？", 36, "询问？", [&](QMessageBox* box) {
    QAbstractButton* yes = nullptr;
    for (auto* b : box->buttons()) {
      yes_no << b->text();
      if (b->text().startsWith("是")) yes = b;
    }
    if (yes) yes->click();
    else box->reject();
  });
  EXPECT_EQ(answer, ANSWER_YES) << yes_no.join(",").toStdString();
  // Qt adds the access key to these two ("是(&Y)").
  EXPECT_EQ(yes_no.filter(QRegularExpression("^(是|否)")).size(), 2) << yes_no.join(",").toStdString();
}

// A window on screen and active, whose close handler counts the requests and refuses the first
// `refused` of them; it closes on each later one.
struct CountingWindow {
  explicit CountingWindow(int refused = 0) : w(new Window), window(w) {
    w->on_close_requested = [this, refused] {
      if (++closing > refused) destroy_window(w);
    };
  }
  bool show() {
    if (!show_window(w, false)) return false;
    QApplication::setActiveWindow(w);
    return true;
  }
  Window* w;
  QPointer<Window> window;
  int closing = 0;
};

// A window whose button shows a box; while the box is up the window is asked to close, by a close
// request or by the window's own close button. The box is the window's (its parent), and the
// event loop of the box turns once before it is answered: nothing may be deleted under it, the
// handler that showed it runs to its end, and the window closes after it, once.
TEST_F(MessagesTest, AWindowAskedToCloseWhileItsBoxIsUpClosesAfterIt) {
  struct Case {
    const char* how;
    bool by_request;
  };
  for (const Case& c : {Case{"close request", true}, Case{"close button", false}}) {
    SCOPED_TRACE(c.how);
    CountingWindow counting;
    Window* w = counting.w;
    QPointer<Window>& window = counting.window;
    auto* save = new Button("保　存", w->client());
    auto* close = new Button("关　闭", w->client());
    close->on_clicked = [w] { destroy_window(w); };
    ASSERT_TRUE(counting.show());

    bool handler_ended = false, alive_under_box = false;
    QWidget* box_parent = nullptr;
    save->on_clicked = [&] {
      answer_box("数据已保存！", 64, "提示：", [&](QMessageBox* box) {
        box_parent = box->parentWidget();
        if (c.by_request) window->close();
        else close->click();
        QTimer::singleShot(20, box, [&, box] {
          alive_under_box = window && window->isVisible() && window_exists(window) && box->isVisible();
          box->button(QMessageBox::Ok)->click();
        });
      });
      handler_ended = window && window_exists(window);  // still there for the rest of its handler
    };
    save->click();
    EXPECT_EQ(box_parent, w);
    EXPECT_TRUE(alive_under_box);
    EXPECT_TRUE(handler_ended);
    EXPECT_FALSE(message_box_open());
    settle();
    EXPECT_FALSE(window);
    EXPECT_EQ(counting.closing, c.by_request ? 1 : 0);
  }
}

// The print preview is a box of its window too: a close that reaches the window while it is up
// waits until it is closed.
TEST_F(MessagesTest, AWindowAskedToCloseWhileItsPrintPreviewIsUpClosesAfterIt) {
  CountingWindow counting;
  QPointer<Window>& window = counting.window;
  auto* grid_place = new QWidget(counting.w->client());
  ASSERT_TRUE(counting.show());
  bool alive_under_preview = false, previewed = false;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (!preview) return;
    poll.stop();
    window->close();
    QTimer::singleShot(20, preview, [&, preview] {
      alive_under_preview = window && window_exists(window) && preview->isVisible();
      preview->reject();
    });
  });
  poll.start();
  show_print_preview("登记表", grid_place, [&](PrintJob&) { previewed = true; });
  EXPECT_TRUE(previewed);
  EXPECT_TRUE(alive_under_preview);
  EXPECT_EQ(counting.closing, 0);
  settle();
  EXPECT_FALSE(window);
  EXPECT_EQ(counting.closing, 1);
}

TEST_F(MessagesTest, ScriptAnswersAndRecords) {
  test_support::ScriptedMessages script;
  script.expect("真的要删除选中的信件？", 36, "询问？", ANSWER_YES)
      .expect("信件已删除！", 64, "提示：")
      .answer_next(ANSWER_NO);
  EXPECT_EQ(show_message("真的要删除选中的信件？", 36, "询问？"), ANSWER_YES);
  EXPECT_EQ(show_message("信件已删除！", 64, "提示："), ANSWER_OK);
  EXPECT_EQ(show_message("是否打印封签？", 36, "询问？"), ANSWER_NO);
  ASSERT_EQ(script.shown().size(), 3u);
  EXPECT_EQ(script.shown()[2], (test_support::ShownMessage{"是否打印封签？", 36, "询问？"}));
  EXPECT_EQ(script.unused(), 0);
}

TEST_F(MessagesTest, ScriptFailsOnSurprises) {
  // A box nobody scripted; a question answered No so that nothing irreversible follows.
  EXPECT_NONFATAL_FAILURE(
      {
        test_support::ScriptedMessages script;
        EXPECT_EQ(show_message("没有待处理信件！", 36, "提示："), ANSWER_NO);
      },
      "unexpected message box");
  // A box other than the one expected.
  EXPECT_NONFATAL_FAILURE(
      {
        test_support::ScriptedMessages script;
        script.expect("数据已保存！", 64, "提示：");
        show_message("数据已保存！", 16, "提示：");
      },
      "expected");
  // An answer never used.
  EXPECT_NONFATAL_FAILURE(
      {
        test_support::ScriptedMessages script;
        script.expect("打印完成！", 64, "提示：");
      },
      "never shown");
  // The default handler is back afterwards.
  int calls = 0;
  set_message_handler([&](const QString&, int, const QString&) { return ++calls, 7; });
  EXPECT_EQ(show_message("x", 64, "y"), 7);
  reset_message_handler();
  EXPECT_EQ(calls, 1);
}

// The loop a program's main window runs in (mavrel, tollux, migrel, updrel) ends when the window
// is closed, not when it is merely asked to: a close asked for while a box is up is held until the
// box is answered, and the window's own close handler (the usage row, the database) runs then,
// before the loop ends. A close the handler refuses leaves the loop running.
TEST_F(MessagesTest, TheProgramLoopEndsWhenItsWindowHasClosed) {
  struct Case {
    const char* how;
    bool refuse_first;
  };
  for (const Case& c : {Case{"closed during its box", false}, Case{"a close refused, then one accepted", true}}) {
    SCOPED_TRACE(c.how);
    CountingWindow counting(c.refuse_first ? 1 : 0);
    Window* w = counting.w;
    QPointer<Window>& window = counting.window;
    const int& closing = counting.closing;
    ASSERT_TRUE(counting.show());
    int closing_when_box_answered = -1;
    QTimer::singleShot(0, w, [&] {
      if (c.refuse_first) {
        window->close();
        // The loop goes on: a later close, accepted, ends it.
        QTimer::singleShot(20, window, [&] { window->close(); });
        return;
      }
      answer_box("数据备份完成！", 64, "提示：", [&](QMessageBox* box) {
        window->close();
        QTimer::singleShot(20, box, [&, box] {
          closing_when_box_answered = closing;
          box->button(QMessageBox::Ok)->click();
        });
      });
    });
    run_until_closed(w);
    if (!c.refuse_first) {
      EXPECT_EQ(closing_when_box_answered, 0);
    }
    EXPECT_EQ(closing, c.refuse_first ? 2 : 1);
    EXPECT_FALSE(window && window_exists(window));
    settle();
  }
}

}  // namespace
