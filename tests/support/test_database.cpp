/*
 * Holds a read-write DatabasePair that is opened in the constructor and closed in the destructor.
 * add, rows and ordered all share its one recordset, so each call replaces the previous one's
 * result. Reads copy every row into strings, so Rows stays valid after the next call.
 */
#include "tests/support/test_database.h"

#include <gtest/gtest.h>

namespace test_support {
namespace {

// Counts down from record_count instead of testing for the end, reading every field by position
// before moving on.
Rows read_all(platform::Recordset& rs) {
  Rows out;
  for (int n = rs.record_count(); n > 0; --n) {
    Row row;
    for (int c = 0; c < rs.field_count(); ++c) row.push_back(rs.read_field(c));
    out.push_back(std::move(row));
    rs.next_record();
  }
  return out;
}

}  // namespace

TestDatabase::TestDatabase() {
  EXPECT_TRUE(common::open_database(pair, common::mode_read_write)) << pair.connection.last_error();
}

TestDatabase::~TestDatabase() { common::close_database(pair); }

void TestDatabase::add(const std::string& table, const Fields& fields) {
  auto& rs = pair.recordset;
  // The condition 1=0 selects no rows; the table is opened only to append to it.
  ASSERT_TRUE(rs.open_recordset(table, "1=0")) << rs.last_error();
  ASSERT_TRUE(rs.add_record());
  // Inside a void function ASSERT returns at the first field that fails, and then the record is
  // never saved.
  for (const auto& [name, value] : fields) ASSERT_TRUE(rs.write_field(name, value)) << name;
  ASSERT_TRUE(rs.update_record()) << rs.last_error();
}

Rows TestDatabase::rows(const std::string& table, const std::string& condition, platform::Values values) {
  auto& rs = pair.recordset;
  EXPECT_TRUE(rs.open_recordset(table, condition, std::move(values))) << table << ": " << rs.last_error();
  return read_all(rs);
}

Rows TestDatabase::ordered(const std::string& table, const std::string& order) {
  auto& rs = pair.recordset;
  EXPECT_TRUE(rs.open_table_ordered(table, order)) << table << ": " << rs.last_error();
  return read_all(rs);
}

}  // namespace test_support
