#pragma once
// The test's own connection to the program folder's database, for seeding rows and reading them
// back. To a program under test it is another machine's connection.
#include <string>
#include <utility>
#include <vector>

#include "common/database.h"

namespace test_support {

using Fields = std::vector<std::pair<const char*, std::string>>;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

struct TestDatabase {
  TestDatabase();  // opened for reading and writing
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // One new row with the named fields.
  void add(const std::string& table, const Fields& fields);
  // The rows a condition selects (blank: every row, in stored order), every field as text in
  // position order.
  Rows rows(const std::string& table, const std::string& condition = "", platform::Values values = {});
  // Every row in the given order ("fyid asc").
  Rows ordered(const std::string& table, const std::string& order);

  common::DatabasePair pair{common::Program::hublo};
};

}  // namespace test_support
