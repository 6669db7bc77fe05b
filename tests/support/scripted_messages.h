#pragma once
// Message boxes scripted by a test. While a ScriptedMessages lives it is the platform's message
// handler: every box is recorded as (text, flags, title) and answered from the script, in order.
// A box that the script does not expect, or that shows other texts than expected, fails the test;
// so does a scripted box that never came (checked when the script ends).
#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "platform/ui/messages.h"

namespace test_support {

struct ShownMessage {
  QString text;
  int flags = 0;
  QString title;
  bool operator==(const ShownMessage&) const = default;
};

class ScriptedMessages {
 public:
  ScriptedMessages();
  ~ScriptedMessages();  // restores the default handler, then verify()
  ScriptedMessages(const ScriptedMessages&) = delete;
  ScriptedMessages& operator=(const ScriptedMessages&) = delete;

  // The next box must show exactly this; it is answered with `answer` (OK by default).
  ScriptedMessages& expect(const QString& text, int flags, const QString& title,
                           int answer = platform::ANSWER_OK);
  // The next box may show anything; it is answered with `answer`.
  ScriptedMessages& answer_next(int answer);

  const std::vector<ShownMessage>& shown() const { return shown_; }
  int unused() const { return int(script_.size()); }
  // Fails the test for every scripted box that has not been shown, and forgets them.
  void verify();

 private:
  int on_box(const QString& text, int flags, const QString& title);
  struct Step {
    std::optional<ShownMessage> expected;
    int answer;
  };
  std::deque<Step> script_;
  std::vector<ShownMessage> shown_;
};

}  // namespace test_support
