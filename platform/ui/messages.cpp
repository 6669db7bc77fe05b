/*
 * Shows modal message boxes and counts the boxes that are up, so that actions that would delete a
 * window can wait. show_message holds a BoxUp while a test's handler or the Qt box runs. Each
 * BoxUp raises a shared count and its destructor lowers it. While the count is above zero,
 * after_message_boxes queues one action per owner. When the last BoxUp ends, each queued action is
 * posted to its owner's event loop.
 */
#include "platform/ui/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <utility>
#include <vector>

namespace platform {
namespace {

int show_box(const QString& text, int flags, const QString& title) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The icon sits in the high nibble and the buttons in the low one. For example, 36 & 0xF0 is 32,
  // the question icon, and 36 & 0x0F is 4, Yes and No.
  switch (flags & 0xF0) {
    case 16: icon = QMessageBox::Critical; break;
    case 32: icon = QMessageBox::Question; break;
    case 48: icon = QMessageBox::Warning; break;
    case 64: icon = QMessageBox::Information; break;
  }
  const bool yes_no = (flags & 0x0F) == 4;
  QString shown = text;
  // "\r\n" is replaced before a lone "\r", so that one Windows line break makes one break, not
  // two.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));

  QMessageBox box(icon, title, shown, QMessageBox::NoButton, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);  // "<" in a name is a character, not markup
  box.setWindowModality(Qt::ApplicationModal);
  if (yes_no) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  }
  box.exec();
  // Escape counts as No, and any answer other than the Yes button gives ANSWER_NO.
  if (!yes_no) return ANSWER_OK;
  return box.clickedButton() == box.button(QMessageBox::Yes) ? ANSWER_YES : ANSWER_NO;
}

MessageFn& handler() {
  static MessageFn fn;
  return fn;
}

int boxes_open = 0;

struct Held {
  QPointer<QObject> owner;
  std::function<void()> action;
};
std::vector<Held>& held() {
  static std::vector<Held> list;
  return list;
}

// Posted, not called: the handler that showed the box still runs on its window when the box ends.
void post(const Held& h) {
  if (h.owner) QMetaObject::invokeMethod(h.owner, h.action, Qt::QueuedConnection);
}

}  // namespace

BoxUp::BoxUp() { ++boxes_open; }

BoxUp::~BoxUp() {
  // Only the outermost box releases the held actions. The list is swapped out for an empty one
  // before anything is posted.
  if (--boxes_open > 0) return;
  for (const Held& h : std::exchange(held(), {})) post(h);
}

int show_message(const QString& text, int flags, const QString& title) {
  const BoxUp up;
  if (MessageFn fn = handler()) return fn(text, flags, title);
  return show_box(text, flags, title);
}

bool message_box_open() { return boxes_open > 0; }

void after_message_boxes(QObject* owner, std::function<void()> action) {
  if (!owner || !action) return;
  Held h{owner, std::move(action)};
  if (!message_box_open()) {
    post(h);
    return;
  }
  // A later action for the same owner replaces the earlier one, so only the latest runs.
  for (Held& other : held())
    if (other.owner == owner) {
      other.action = std::move(h.action);
      return;
    }
  held().push_back(std::move(h));
}

void set_message_handler(MessageFn fn) { handler() = std::move(fn); }

void reset_message_handler() { handler() = nullptr; }

}  // namespace platform
