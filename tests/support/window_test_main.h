#pragma once
// A test file that includes this header runs under the window test main (tests/support/main/):
// gtest set up first, then one QApplication that outlives every test and does not quit when a
// test's last window closes. The tests' CMake links that main instead of gtest's own when it sees
// this include.
#include <QApplication>

namespace test_support {

// Lets queued calls and deferred deletions of the test's own level run.
inline void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace test_support
