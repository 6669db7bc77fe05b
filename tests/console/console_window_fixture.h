#pragma once
// What hublo's window tests share besides console_fixture.h: the program's state.
#include <string>
#include <vector>

#include "common/database.h"
#include "console/hublo.h"
#include "platform/core/dates.h"
#include "tests/console/console_fixture.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"

namespace console_test {

// A program folder and hublo's state, with end_program recorded instead of ending the tests.
class ConsoleTest : public test_support::ProgramFolderTest {
 protected:
  ConsoleTest() {
    program.end_handler = [this](int code) { end_codes.push_back(code); };
  }

  // The program's connection, as the login leaves it, and the operator who logged in.
  void log_in_as(const std::string& name, const std::string& rights) {
    program.current_operator = name;
    program.current_rights = rights;
    ASSERT_TRUE(common::open_database(program.database, common::mode_read_write));
  }

  test_support::QuickPasswordHashes quick_hashes;
  console::Hublo program;
  std::vector<int> end_codes;
};

}  // namespace console_test
