/*
 * For as long as the object lives, on_box takes the platform's message boxes. Each box is logged
 * in shown_ and answered from the front of script_, which expect and answer_next fill in order.
 * Mismatches and unused steps become non-fatal test failures. The destructor resets the handler
 * before verify, so no box reaches an object that is being destroyed.
 */
#include "tests/support/scripted_messages.h"

#include <gtest/gtest.h>

namespace test_support {
namespace {

// For example, text Save?, flags 36 and title Office give "Save?" flags 36 title "Office".
std::string describe(const QString& text, int flags, const QString& title) {
  std::string out(1, '"');
  out.append(text.toStdString()).append("\" flags ").append(std::to_string(flags));
  return out.append(" title \"").append(title.toStdString()).append(1, '"');
}

}  // namespace

ScriptedMessages::ScriptedMessages() {
  platform::set_message_handler(
      [this](const QString& text, int flags, const QString& title) { return on_box(text, flags, title); });
}

ScriptedMessages::~ScriptedMessages() {
  platform::reset_message_handler();
  verify();
}

ScriptedMessages& ScriptedMessages::expect(const QString& text, int flags, const QString& title,
                                           int answer) {
  script_.push_back(Step{ShownMessage{text, flags, title}, answer});
  return *this;
}

ScriptedMessages& ScriptedMessages::answer_next(int answer) {
  script_.push_back(Step{std::nullopt, answer});
  return *this;
}

int ScriptedMessages::on_box(const QString& text, int flags, const QString& title) {
  shown_.push_back(ShownMessage{text, flags, title});
  if (script_.empty()) {
    ADD_FAILURE() << "unexpected message box " << describe(text, flags, title);
    // A question nobody scripted is answered No, so nothing irreversible follows from it.
    return (flags & 0x0F) == 4 ? platform::ANSWER_NO : platform::ANSWER_OK;
  }
  // The step is used up even when it does not match, so later boxes still line up with later steps
  // and the scripted answer is returned.
  Step step = script_.front();
  script_.pop_front();
  // A step made by answer_next has no expectation and matches any box; otherwise text, flags and
  // title must all be equal.
  if (step.expected && !(*step.expected == shown_.back()))
    ADD_FAILURE() << "message box " << describe(text, flags, title) << ", expected "
                  << describe(step.expected->text, step.expected->flags, step.expected->title);
  return step.answer;
}

void ScriptedMessages::verify() {
  for (const Step& s : script_) {
    if (s.expected)
      ADD_FAILURE() << "scripted message box never shown: "
                    << describe(s.expected->text, s.expected->flags, s.expected->title);
    else
      ADD_FAILURE() << "scripted answer " << s.answer << " never used";
  }
  // Clearing the script keeps a later verify, the destructor's included, from reporting the same
  // steps twice.
  script_.clear();
}

}  // namespace test_support
