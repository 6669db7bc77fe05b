/*
 * Shows a modal message box and returns the answer, unless a handler installed with
 * set_message_handler takes the call; reset_message_handler goes back to the box.
 */
#include "platform/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace platform {
namespace {

int show_box(const QString& text, int flags, const QString& title) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Bits 4 to 7 pick the icon: flags 0x24 gives 0x20 = 32, a question. Any other value leaves no
  // icon.
  switch (flags & 0xF0) {
    case 16: icon = QMessageBox::Critical; break;
    case 32: icon = QMessageBox::Question; break;
    case 48: icon = QMessageBox::Warning; break;
    case 64: icon = QMessageBox::Information; break;
  }
  // Only a low nibble of 4 gives Yes and No: 0x24 & 0x0F is 4.
  const bool yes_no = (flags & 0x0F) == 4;
  QString shown = text;
  // CRLF is replaced first, so it becomes one line end, not two.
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
  if (!yes_no) return ANSWER_OK;
  // Any button other than Yes answers No.
  return box.clickedButton() == box.button(QMessageBox::Yes) ? ANSWER_YES : ANSWER_NO;
}

MessageFn& handler() {
  // One handler for the whole process, empty until one is set.
  static MessageFn fn;
  return fn;
}

}  // namespace

int show_message(const QString& text, int flags, const QString& title) {
  if (MessageFn fn = handler()) return fn(text, flags, title);
  return show_box(text, flags, title);
}

void set_message_handler(MessageFn fn) { handler() = std::move(fn); }

void reset_message_handler() { handler() = nullptr; }

}  // namespace platform
