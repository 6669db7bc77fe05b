#pragma once
// A test file that includes this header runs under the core test main (tests/support/main/): gtest
// set up first, then one QCoreApplication that outlives every test, for tests that need an event
// loop (processes, servers) and no widgets. The tests' CMake links that main when it sees this
// include.
#include <QCoreApplication>
