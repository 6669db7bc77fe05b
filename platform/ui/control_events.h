#pragma once
// How the controls raise their events.
#include <functional>

namespace platform::detail {

// Calls an event handler, if there is one, on a copy: the handler may replace itself.
template <class F>
void call(const std::function<F>& handler) {
  if (!handler) return;
  std::function<F> h = handler;  // the handler may replace itself
  h();
}

}  // namespace platform::detail
