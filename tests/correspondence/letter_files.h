#pragma once
// Small helpers of the correspondence tests: letter files as the writers leave them in tmp\, and the
// rows lettrin writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "common/database.h"
#include "common/schema.h"
#include "platform/core/dates.h"
#include "platform/core/text.h"
#include "tests/support/unwritable.h"

namespace letters_test {

// Writes tmp/<name> with the GBK bytes of `utf8`, exactly (its own line ends).
inline void put_letter(const std::string& folder, const std::string& name, const std::string& utf8) {
  const auto gbk = platform::to_gbk(utf8);
  ASSERT_TRUE(gbk.has_value());
  std::ofstream(folder + "/tmp/" + name, std::ios::binary) << *gbk;
}

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SentRow {
  std::string mrq, recipient, kind, text, replier, method;
};

inline std::vector<SentRow> sent_rows() {
  common::DatabasePair pair(common::Program::hublo);
  EXPECT_TRUE(common::open_database(pair, common::mode_read_only));
  auto& rs = pair.recordset;
  std::vector<SentRow> rows;
  EXPECT_TRUE(rs.open_table_ordered(common::schema::t_fxjl::table, "mid asc"));
  for (int i = rs.record_count(); i > 0; --i) {
    rows.push_back({rs.read_field(1), rs.read_field(2), rs.read_field(3), rs.read_field(4),
                    rs.read_field(5), rs.read_field(6)});
    rs.next_record();
  }
  common::close_database(pair);
  return rows;
}

inline std::vector<std::string> usage_actions() {
  common::DatabasePair pair(common::Program::hublo);
  EXPECT_TRUE(common::open_database(pair, common::mode_read_only));
  auto& rs = pair.recordset;
  std::vector<std::string> rows;
  EXPECT_TRUE(rs.open_table_ordered(common::schema::t_syjl::table, "r_id asc"));
  for (int i = rs.record_count(); i > 0; --i) {
    rows.push_back(rs.read_field(2) + "|" + rs.read_field(3) + "|" + rs.read_field(4));
    rs.next_record();
  }
  common::close_database(pair);
  return rows;
}

// The "fwqsz" row of t_regist.
inline void put_mail_settings(const std::string& server, const std::string& port, const std::string& user,
                              const std::string& password, const std::string& sender) {
  common::DatabasePair pair(common::Program::hublo);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  auto& rs = pair.recordset;
  ASSERT_TRUE(rs.open_recordset(common::schema::t_regist::table, "t_id=?", {"fwqsz"}));
  if (rs.record_count() < 1) {  // else the row is rewritten
    ASSERT_TRUE(rs.add_record());
  }
  const std::string values[] = {"fwqsz", server, port, user, password, sender};
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(rs.write_field(i, values[i]));
  ASSERT_TRUE(rs.update_record());
  common::close_database(pair);
}

// Sets when a file was last written (local time).
inline void set_written(const std::string& path, const platform::DateTime& when) {
  std::tm tm{};
  tm.tm_year = when.year - 1900;
  tm.tm_mon = when.month - 1;
  tm.tm_mday = when.day;
  tm.tm_hour = when.hour;
  tm.tm_min = when.minute;
  tm.tm_sec = when.second;
  tm.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A file that cannot be deleted while the object lives: the file itself immutable where the test
// may set that (root), else its folder read-only (which stops anyone else). ok() is false where
// neither holds.
class Undeletable : public test_support::Unwritable {
 public:
  explicit Undeletable(const std::string& path)
      : Unwritable(::geteuid() == 0 ? path : path.substr(0, path.rfind('/'))) {}
};

}  // namespace letters_test
