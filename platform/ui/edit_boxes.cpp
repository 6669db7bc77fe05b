// Edit boxes, one-line and multi-line, and the key codes their handlers see.
#include "platform/ui/controls.h"

#include <QKeyEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextBlock>

namespace platform {

// ---- edit boxes, check boxes, radio buttons ----------------------------------------------------------

int key_code(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Space: return 32;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    default: break;
  }
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) || (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9))
    return qt_key;  // the same codes as the upper-case letters and the digits
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12) return 112 + (qt_key - Qt::Key_F1);
  return qt_key;
}

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent) { install_font_substitutions(); }

void LineEdit::set_masked(bool on) { setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); }

void LineEdit::set_text_silently(const QString& text) {
  QSignalBlocker block(this);
  setText(text);
}

void LineEdit::keyPressEvent(QKeyEvent* event) {
  QPointer<LineEdit> self(this);
  if (on_key_down) {
    auto h = on_key_down;
    h(key_code(event->key()));
  }
  if (self) QLineEdit::keyPressEvent(event);
}

MultiLineEdit::MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {
  install_font_substitutions();
}

void MultiLineEdit::set_text(const QString& text) {
  // The document keeps paragraphs, not line ends: remember which line end the text used.
  if (text.contains(QLatin1String("\r\n"))) line_end_ = QStringLiteral("\r\n");
  else if (text.contains(QLatin1Char('\n'))) line_end_ = QStringLiteral("\n");
  else if (text.contains(QLatin1Char('\r'))) line_end_ = QStringLiteral("\r");
  else line_end_ = QStringLiteral("\r\n");
  QString plain = text;
  plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QSignalBlocker block(this);
  setPlainText(plain);
}

QString MultiLineEdit::text() const {
  // Block by block: toPlainText() would also turn no-break spaces into blanks.
  QString out;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    if (b != document()->begin()) out += line_end_;
    QString line = b.text();
    line.replace(QChar::LineSeparator, line_end_);
    out += line;
  }
  return out;
}

}  // namespace platform
