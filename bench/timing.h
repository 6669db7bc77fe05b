#pragma once
// The wall-clock time a piece of work takes, for the benchmarks.
#include <chrono>

namespace bench {

template <class F>
double time_ms(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

template <class F>
double time_s(F&& f) {
  return time_ms(f) / 1000.0;
}

}  // namespace bench
