// Registration without its window: numbering parameters and numbers, the author code, storing a
// sheet as a row of t_gjxx, and the receipt letter.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/database.h"
#include "common/schema.h"
#include "manuscripts/receipt_letter.h"
#include "manuscripts/registration.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "test_paths.h"
#include "tests/support/program_folder.h"

namespace {

using manuscripts::NumberingParameters;

TEST(Numbering, ParametersFromTheJournalParameterText) {
  struct Case {
    const char* text;
    const char* first;
    const char* step;
    bool too_long;
  };
  const Case cases[] = {
      {"100;200;50;300;80;0001;1", "0001", "1", false},
      {"100;200;50;300;80;0100;2", "0100", "2", false},
      {"100;200;50;300;80; 0001 ;1", " 0001 ", "1", false},  // kept with its blanks
      {"100;200;50;300;80;10000;1", "10000", "1", false},   // 5 bytes: accepted
      {"100;200;50;300;80;000001;3", "0001", "3", true},    // 6 bytes: too long
      {"100;200;50;300;80", "0001", "1", false},            // not seven elements
      {"100;200;50;300;80;0005", "0001", "1", false},
      {"1;2;3;4;5;6;7;8", "0001", "1", false},
      {"", "0001", "1", false},                             // no "qkcs" row
      // Not a whole number of at least 1: numbers would repeat, so the defaults stand in.
      {"1;2;3;4;5;0;0", "0001", "1", false},
      {"1;2;3;4;5;abc;x", "0001", "1", false},
      {"1;2;3;4;5;-3;-1", "0001", "1", false},
      {"1;2;3;4;5;1.5;0.5", "0001", "1", false},
      {"1;2;3;4;5;;", "0001", "1", false},
      // Full-width digits from a Chinese input method are the digits they show.
      {"1;2;3;4;5;０１００;２", "0100", "2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const NumberingParameters p = manuscripts::numbering_parameters(c.text);
    EXPECT_EQ(p.first_number_of_year, c.first);
    EXPECT_EQ(p.number_step, c.step);
    EXPECT_EQ(p.first_number_too_long, c.too_long);
  }
}

TEST(Numbering, NextNumber) {
  struct Case {
    const char* first;
    const char* step;
    std::optional<std::string> highest;
    long long expected;
  };
  const Case cases[] = {
      {"0001", "1", std::nullopt, 20260001},    // the first of a year
      {"0100", "1", std::nullopt, 20260100},
      {" 0001 ", "1", std::nullopt, 20260001},
      {"10000", "1", std::nullopt, 20270000},   // lands in the next year's range
      {"0001", "1", "20260057", 20260058},      // the step
      {"0001", "2", "20260057", 20260059},
      {"0001", "1", "20269999", 20270000},      // after serial 9999
      {"0001", "1", "20270003", 20270004},      // a later year's row counts when it is the highest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "/" + c.step + "/" + c.highest.value_or("-"));
    EXPECT_EQ(manuscripts::next_number(2026, c.highest, {c.first, c.step, false}), c.expected);
  }
}

TEST(AuthorCode, OnePinyinGroupPerTwoBytesUpperCased) {
  EXPECT_EQ(manuscripts::author_code("张三"), "ZHANGSAN");
  EXPECT_EQ(manuscripts::author_code("  李小明  "), "LIXIAOMING");  // trimmed first: three groups
  EXPECT_EQ(manuscripts::author_code("Li"), "LI");
  EXPECT_EQ(manuscripts::author_code("王a"), "WANG");  // the odd last byte is dropped
  EXPECT_EQ(manuscripts::author_code(""), "");
}

// ---- storing a sheet ---------------------------------------------------------------------------

class Store : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override { ASSERT_TRUE(common::open_database(db, common::mode_read_write)); }
  void TearDown() override { common::close_database(db); }

  void add_row(const std::string& number) {
    auto& rs = db.recordset;
    ASSERT_TRUE(rs.open_recordset("t_gjxx", "a_id=0"));
    ASSERT_TRUE(rs.add_record());
    rs.write_field("a_bianhao", number);
    ASSERT_TRUE(rs.update_record());
    rs.close_recordset();
  }
  std::string field(const std::string& number, const char* column) {
    auto& rs = db.recordset;
    rs.open_recordset("t_gjxx", "a_bianhao=?", {number});
    std::string v = rs.record_count() == 1 ? rs.read_field(column) : "<" + std::to_string(rs.record_count()) + " rows>";
    rs.close_recordset();
    return v;
  }
  int row_count() {
    db.recordset.open_table("t_gjxx");
    int n = db.recordset.record_count();
    db.recordset.close_recordset();
    return n;
  }

  manuscripts::SheetValues sheet() {
    manuscripts::SheetValues v;
    v.number = "999";  // what the clerk typed: the save fixes its own number
    v.date_received = "2026-03-07";
    v.pages = "12";
    v.category = "综述";
    v.title = "稿件的题目";
    v.first_author = "  张三  ";
    v.industry = "教育";
    v.email = "zhang@example.cn";
    v.pictures = "3";
    return v;
  }
  manuscripts::SaveContext context(int experts = 1) {
    return {NumberingParameters{}, experts, "clerk", {2026, 3, 8, 10, 0, 0}};
  }

  common::DatabasePair db{common::Program::mavrel};
};

TEST_F(Store, FirstSaveFixesTheNumberAndWritesEveryColumn) {
  add_row("20250007");  // an earlier year does not count
  const auto r = manuscripts::store_registration(db, sheet(), std::nullopt, context());
  ASSERT_EQ(r.outcome, manuscripts::SaveOutcome::saved) << r.error;
  EXPECT_EQ(r.number, 20260001);
  const std::string n = "20260001";
  EXPECT_EQ(field(n, "a_riqi"), "2026-03-07");
  EXPECT_EQ(field(n, "a_yeshu"), "12 ");
  EXPECT_EQ(field(n, "a_leibie"), "综述");
  EXPECT_EQ(field(n, "a_biaoti"), "稿件的题目");
  EXPECT_EQ(field(n, "a_jijin"), " ");  // an empty cell stored as one blank
  EXPECT_EQ(field(n, "a_diyizuozhe"), "张三");
  EXPECT_EQ(field(n, "a_hangye"), "教育 ");
  EXPECT_EQ(field(n, "a_youxiang"), "zhang@example.cn ");
  EXPECT_EQ(field(n, "a_hezuozhe"), " ");
  EXPECT_EQ(field(n, "a_tushu"), "3");
  EXPECT_EQ(field(n, "a_zhuangtai"), "待审");
  EXPECT_EQ(field(n, "a_jiluren"), "clerk");
  EXPECT_EQ(field(n, "a_xiudingren"), "clerk");
  EXPECT_EQ(field(n, "a_xiudingriqi"), "2026-03-08");
  EXPECT_EQ(field(n, "a_zzdm"), "ZHANGSAN");
  EXPECT_EQ(field(n, "a_beizhu"), "");
}

TEST_F(Store, NumbersFollowTheHighestOnFileIncludingLaterYears) {
  for (int i = 1; i <= 57; ++i) add_row(std::to_string(20260000 + i));
  auto r = manuscripts::store_registration(db, sheet(), std::nullopt, context());
  EXPECT_EQ(r.number, 20260058);
  add_row("20270003");
  r = manuscripts::store_registration(db, sheet(), std::nullopt, context());
  EXPECT_EQ(r.number, 20270004);
}

TEST_F(Store, StatusAndPicturesDependOnExpertsAndTheCount) {
  struct Case {
    int experts;
    const char* pictures;
    const char* status;
    const char* stored_pictures;
  };
  // Untouched, the column keeps its default 0.
  const Case cases[] = {{0, "0", "审处中", "0"}, {2, "", "待审", "0"}, {1, "五", "待审", "0"},
                        {1, "2.9", "待审", "2"},      {1, "３", "待审", "3"}};
  long long expected = 20260001;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pictures);
    auto v = sheet();
    v.pictures = c.pictures;
    const auto r = manuscripts::store_registration(db, v, std::nullopt, context(c.experts));
    ASSERT_EQ(r.number, expected++);
    EXPECT_EQ(field(std::to_string(r.number), "a_zhuangtai"), c.status);
    EXPECT_EQ(field(std::to_string(r.number), "a_tushu"), c.stored_pictures);
  }
}

TEST_F(Store, LaterSaveRewritesTheFixedRowAndReportsAVanishedOne) {
  const auto first = manuscripts::store_registration(db, sheet(), std::nullopt, context());
  auto v = sheet();
  v.number = "12345678";  // overwritten by the clerk: the fixed number still decides
  v.title = "改过的题目";
  auto later = context();
  later.current_operator = "editor";
  later.now = {2026, 4, 1, 9, 0, 0};
  const auto second = manuscripts::store_registration(db, v, first.number, later);
  ASSERT_EQ(second.outcome, manuscripts::SaveOutcome::saved);
  EXPECT_EQ(second.number, first.number);
  EXPECT_EQ(row_count(), 1);
  const std::string n = std::to_string(first.number);
  EXPECT_EQ(field(n, "a_biaoti"), "改过的题目");
  EXPECT_EQ(field(n, "a_jiluren"), "editor");
  EXPECT_EQ(field(n, "a_xiudingriqi"), "2026-04-01");

  db.recordset.open_table("t_gjxx");
  db.recordset.delete_records(3);
  db.recordset.close_recordset();
  const auto gone = manuscripts::store_registration(db, v, first.number, later);
  EXPECT_EQ(gone.outcome, manuscripts::SaveOutcome::number_gone);
  EXPECT_EQ(row_count(), 0);
}

TEST_F(Store, ALockedDatabaseStoresNothingAndSaysSo) {
  // Another machine holds the write lock for longer than our time-out.
  common::DatabasePair other(common::Program::mavrel);
  ASSERT_TRUE(common::open_database(other, common::mode_read_write));
  ASSERT_TRUE(other.connection.begin_write());
  common::close_database(db);
  db.connection.set_connection_timeout(200);
  db.connection.set_connection_mode(3);
  ASSERT_TRUE(db.connection.connect_database(common::database_path(),
                                             platform::setting(platform::settings::database_key)));
  db.recordset.bind_recordset(db.connection);
  const auto r = manuscripts::store_registration(db, sheet(), std::nullopt, context());
  EXPECT_EQ(r.outcome, manuscripts::SaveOutcome::failed);
  other.connection.rollback();
  EXPECT_EQ(row_count(), 0);
}

TEST_F(Store, NewCategoriesAndIndustriesAreAddedOnce) {
  ASSERT_TRUE(manuscripts::add_category(db.recordset, "综述"));
  ASSERT_TRUE(manuscripts::add_category(db.recordset, "综述"));
  ASSERT_TRUE(manuscripts::add_industry(db.recordset, "教育"));
  db.recordset.open_table("t_lanmu");
  EXPECT_EQ(db.recordset.record_count(), 1);
  db.recordset.open_table("t_hangye");
  EXPECT_EQ(db.recordset.record_count(), 1);
  EXPECT_EQ(db.recordset.read_field("hymc"), "教育");
}

// ---- receipt letter ----------------------------------------------------------------------------

TEST(ReceiptTemplate, TitleAndNumberGoBetweenTheQuotes) {
  struct Case {
    const char* tmpl;
    const char* title;
    std::optional<std::string> filled;
  };
  const Case cases[] = {
      {"您的来稿“”已收到，编号为“”今后", "题目", "您的来稿“题目”已收到，编号为“20260012”,今后"},
      // A comma already in the template stays after the inserted one.
      {"来稿“”，编号为“”，谢谢", "T", "来稿“T”，编号为“20260012”,，谢谢"},
      // Other text after 来稿 loses its first six bytes.
      {"来稿已收到。编号为“”", "T", "来稿“T”到。编号为“20260012”,"},
      // A title holding 编号 takes the number there.
      {"来稿“”编号为“”", "编号为“”", "来稿“编号为“20260012”,”编号为“”"},
      {"没有标记的模板", "T", std::nullopt},
      {"来稿“”已收到", "T", std::nullopt},
      {"编号为“”", "T", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tmpl);
    EXPECT_EQ(manuscripts::fill_receipt_template(c.tmpl, c.title, "20260012"), c.filled);
  }
}

TEST(ReceiptLetter, LaidOutLineByLine) {
  const auto text = manuscripts::receipt_text("  来稿“”编号为“”\r\n第二行  ", {"20260012", "T", "王五", ""},
                                              {});
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "\r\n"
            "王五先生/女士：\r\n"
            "  \r\n"
            "    来稿“T”编号为“20260012”,\r\n第二行\r\n"
            "  \r\n" +
                std::string(26, ' ') + "致\r\n" +
                "    礼！\r\n"
                "  \r\n" +
                std::string(18, ' ') + "\r\n" + std::string(18, ' ') + "电话：\r\n" +
                std::string(18, ' ') + "邮箱：\r\n" + std::string(18, ' ') + "网址：\r\n");
}

class ReceiptFile : public test_support::ProgramFolderTest {};

TEST_F(ReceiptFile, MatchesTheGbkFixtureByteForByte) {
  common::DatabasePair db(common::Program::mavrel);
  ASSERT_TRUE(common::open_database(db, common::mode_read_write));
  auto& rs = db.recordset;
  ASSERT_TRUE(rs.open_recordset("t_regist", "t_id='zcdw'"));
  ASSERT_TRUE(rs.add_record());
  rs.write_field("t_id", "zcdw");
  rs.write_field("t_dw", "《测试》杂志编辑部");
  rs.write_field("t_dh", "010-12345678");
  rs.write_field("t_dzyj", "office@example.cn");
  rs.write_field("t_wz", "www.example.cn");
  ASSERT_TRUE(rs.update_record());

  // The delivered receipt template.
  EXPECT_EQ(manuscripts::write_receipt_letter(
                db, {"20260012", "基于GBK的稿件管理", "张三", "zhang@example.cn"}),
            manuscripts::ReceiptOutcome::written);
  EXPECT_TRUE(db.connection.is_connected());
  EXPECT_FALSE(db.connection.read_only());
  const auto written = platform::read_whole_file(folder.file("tmp/sghz20260012.txt"));
  const auto fixture =
      platform::read_whole_file(std::string(OFFICE_SOURCE_DIR) + "/tests/manuscripts/data/sghz20260012.txt");
  ASSERT_TRUE(written);
  ASSERT_TRUE(fixture);
  EXPECT_EQ(*written, *fixture);
  common::close_database(db);
}

TEST_F(ReceiptFile, ATemplateWithoutMarkersWritesNoLetter) {
  common::DatabasePair db(common::Program::mavrel);
  ASSERT_TRUE(common::open_database(db, common::mode_read_write));
  db.recordset.open_table("t_xjys");
  db.recordset.write_field("sghz", "谢谢您的投稿。");
  ASSERT_TRUE(db.recordset.update_record());
  EXPECT_EQ(manuscripts::write_receipt_letter(db, {"20260012", "T", "张三", ""}),
            manuscripts::ReceiptOutcome::template_without_markers);
  EXPECT_FALSE(platform::file_exists(folder.file("tmp/sghz20260012.txt")));
  common::close_database(db);
}

}  // namespace
