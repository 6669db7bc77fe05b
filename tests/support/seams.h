#pragma once
// The process-wide seams a test replaces (how a program ends, the clock, how long a held lock is
// waited for, what a password hash costs), each for the life of one guard object, so that a test
// that fails half-way leaves the next test the program's own behaviour.
#include <gtest/gtest.h>

#include "common/database.h"
#include "platform/core/dates.h"
#include "platform/core/files.h"
#include "platform/core/passwords.h"
#include "platform/core/program.h"

namespace test_support {

// What end_program throws while an EndProgramThrows lives: the program's exit code.
struct ProgramEnded {
  int code;
};

// A program that ends itself throws ProgramEnded instead of ending the test.
class EndProgramThrows {
 public:
  EndProgramThrows() {
    platform::set_end_program_handler([](int code) { throw ProgramEnded{code}; });
  }
  ~EndProgramThrows() { platform::reset_end_program_handler(); }
  EndProgramThrows(const EndProgramThrows&) = delete;
  EndProgramThrows& operator=(const EndProgramThrows&) = delete;
};

// The clock stands at `now` (until set() moves it); then the system clock again.
class FixedClock {
 public:
  explicit FixedClock(const platform::DateTime& now) { set(now); }
  ~FixedClock() { platform::set_clock({}); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
  void set(const platform::DateTime& now) {
    platform::set_clock([now] { return now; });
  }
};

// Every wait for a held lock (a program's database time-out, a run lock) lasts at most `limit_ms`:
// a test of a lock that another machine holds need not wait out the program's whole time-out. Set
// it before the program's connection opens (the time-out is taken when it connects).
class ShortLockWaits {
 public:
  explicit ShortLockWaits(int limit_ms = 250) { platform::set_lock_wait_limit(limit_ms); }
  ~ShortLockWaits() { platform::set_lock_wait_limit(0); }
  ShortLockWaits(const ShortLockWaits&) = delete;
  ShortLockWaits& operator=(const ShortLockWaits&) = delete;
};

// Password hashes at the least cost libsodium allows: they store and check the same way, at a
// fraction of the time.
class QuickPasswordHashes {
 public:
  QuickPasswordHashes() { platform::set_password_hash_cost(platform::PasswordHashCost::least); }
  ~QuickPasswordHashes() { platform::set_password_hash_cost(platform::PasswordHashCost::interactive); }
  QuickPasswordHashes(const QuickPasswordHashes&) = delete;
  QuickPasswordHashes& operator=(const QuickPasswordHashes&) = delete;
};

// Another machine holding the database's write lock while it lives.
class OtherMachineWriting {
 public:
  OtherMachineWriting() {
    EXPECT_TRUE(common::open_database(pair_, common::mode_read_write));
    EXPECT_TRUE(pair_.connection.begin_write());
  }
  ~OtherMachineWriting() { pair_.connection.rollback(); }
  OtherMachineWriting(const OtherMachineWriting&) = delete;
  OtherMachineWriting& operator=(const OtherMachineWriting&) = delete;

 private:
  common::DatabasePair pair_{common::Program::mavrel};
};

}  // namespace test_support
