#pragma once
// Modal message boxes. Flags: 16 error icon, 48 warning icon, 64 information icon, 36 question icon
// with Yes and No. Answers: Yes = 5, No = 6, OK = 0. "\r\n" in a text is a line break.
#include <QString>
#include <functional>

class QObject;

namespace platform {

constexpr int MB_ERROR = 16;
constexpr int MB_WARNING = 48;
constexpr int MB_INFORMATION = 64;
constexpr int MB_QUESTION = 36;
constexpr int ANSWER_OK = 0;
constexpr int ANSWER_YES = 5;
constexpr int ANSWER_NO = 6;

int show_message(const QString& text, int flags, const QString& title);

using MessageFn = std::function<int(const QString& text, int flags, const QString& title)>;
void set_message_handler(MessageFn fn);
void reset_message_handler();

// True while show_message has a box up (or a test's handler stands in for one), or another box of
// the platform's own that runs its own event loop over a window (a print preview).
bool message_box_open();
// Counts as a box for message_box_open while it lives: for a modal box other than a message box
// whose parent is a window (the box is deleted with it).
class BoxUp {
 public:
  BoxUp();
  ~BoxUp();
  BoxUp(const BoxUp&) = delete;
  BoxUp& operator=(const BoxUp&) = delete;
};
// Runs `action` once no box is up any more, after the handler that showed the last box has
// returned: what would delete a window must wait, or the running box (which belongs to the window)
// would be deleted under its own event loop. One action is held per `owner`, the latest; it is
// dropped when the owner goes first. With no box up it is posted at once.
void after_message_boxes(QObject* owner, std::function<void()> action);

}  // namespace platform
