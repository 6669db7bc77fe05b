#pragma once
// Small helpers of the correspondence tests: letter files as the writers leave them in tmp\, and the
// rows lettrin writes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/database.h"
#include "common/schema.h"
#include "platform/text.h"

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
  if (rs.record_count() < 1) ASSERT_TRUE(rs.add_record());  // else the row is rewritten
  const std::string values[] = {"fwqsz", server, port, user, password, sender};
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(rs.write_field(i, values[i]));
  ASSERT_TRUE(rs.update_record());
  common::close_database(pair);
}

}  // namespace letters_test
