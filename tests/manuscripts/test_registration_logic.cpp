// Registration without its window: numbering parameters and numbers, the author code, storing a
// sheet as a row of t_gjxx, and the receipt letter.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/database.h"
#include "common/schema.h"
#include "manuscripts/receipt_letter.h"
#include "manuscripts/registration.h"
#include "manuscripts/saved_files.h"
#include "platform/db/database_create.h"
#include "platform/core/processes.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "test_paths.h"
#include "tests/support/failing_table.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"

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
    ASSERT_TRUE(rs.write_field("a_bianhao", number));
    ASSERT_TRUE(rs.update_record());
    rs.close_recordset();
  }
  std::string field(const std::string& number, const char* column) {
    auto& rs = db.recordset;
    EXPECT_TRUE(rs.open_recordset("t_gjxx", "a_bianhao=?", {number}));
    std::string v = rs.record_count() == 1 ? rs.read_field(column) : "<" + std::to_string(rs.record_count()) + " rows>";
    rs.close_recordset();
    return v;
  }
  int row_count() {
    EXPECT_TRUE(db.recordset.open_table("t_gjxx"));
    int n = db.recordset.record_count();
    db.recordset.close_recordset();
    return n;
  }

  // Every cell its own value, so that two columns swapped in the save show.
  manuscripts::SheetValues sheet() {
    manuscripts::SheetValues v;
    v.number = "999";  // what the clerk typed: the save fixes its own number
    v.date_received = "2026-03-07";
    v.pages = "12";
    v.category = "综述";
    v.title = "稿件的题目";
    v.funding = "国家自然科学基金";
    v.first_author = "  张三  ";
    v.industry = "教育";
    v.organisation = "北京大学";
    v.contact = "李联系";
    v.post_code = "100871";
    v.address = "北京市海淀区颐和园路5号";
    v.work_unit = "物理学院";
    v.telephone = "010-62751234";
    v.qq = "123456789";
    v.email = "zhang@example.cn";
    v.co_authors = "王五, 赵六";
    v.pictures = "3";
    return v;
  }
  manuscripts::SaveContext context(int experts = 1) {
    manuscripts::SaveContext c;
    c.expert_count = experts;
    c.current_operator = "clerk";
    c.now = {2026, 3, 8, 10, 0, 0};
    return c;
  }

  common::DatabasePair db{common::Program::mavrel};
};

TEST_F(Store, FirstSaveFixesTheNumberAndWritesEveryColumn) {
  add_row("20250007");  // an earlier year does not count
  const auto r = manuscripts::store_registration(db, sheet(), std::nullopt, context());
  ASSERT_EQ(r.outcome, manuscripts::SaveOutcome::saved) << r.error;
  EXPECT_EQ(r.number, 20260001);
  const std::string n = "20260001";
  const std::pair<const char*, const char*> stored[] = {
      {"a_bianhao", "20260001"},   {"a_riqi", "2026-03-07"},
      {"a_yeshu", "12 "},          {"a_leibie", "综述"},
      {"a_biaoti", "稿件的题目"},  {"a_jijin", "国家自然科学基金 "},
      {"a_diyizuozhe", "张三"},    {"a_hangye", "教育 "},
      {"a_danwei", "北京大学 "},   {"a_lianxiren", "李联系 "},
      {"a_youbian", "100871 "},    {"a_dizhi", "北京市海淀区颐和园路5号 "},
      {"a_danwei2", "物理学院 "},  {"a_dianhua", "010-62751234 "},
      {"a_qq", "123456789 "},      {"a_youxiang", "zhang@example.cn "},
      {"a_hezuozhe", "王五, 赵六 "}, {"a_tushu", "3"},
  };
  for (const auto& [column, value] : stored) EXPECT_EQ(field(n, column), value) << column;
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
    v.co_authors = "";
    const auto r = manuscripts::store_registration(db, v, std::nullopt, context(c.experts));
    ASSERT_EQ(r.number, expected++);
    EXPECT_EQ(field(std::to_string(r.number), "a_zhuangtai"), c.status);
    EXPECT_EQ(field(std::to_string(r.number), "a_tushu"), c.stored_pictures);
    EXPECT_EQ(field(std::to_string(r.number), "a_hezuozhe"), " ");  // an empty cell: one blank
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

  ASSERT_TRUE(db.recordset.open_table("t_gjxx"));
  ASSERT_TRUE(db.recordset.delete_records(3));
  db.recordset.close_recordset();
  const auto gone = manuscripts::store_registration(db, v, first.number, later);
  EXPECT_EQ(gone.outcome, manuscripts::SaveOutcome::number_gone);
  EXPECT_EQ(row_count(), 0);
}

TEST_F(Store, TheProposalFollowsTheYearsHighestAndAFailedReadProposesNothing) {
  const NumberingParameters parameters{"0005", "3", false};
  EXPECT_EQ(manuscripts::propose_number(db.recordset, 2026, parameters), 20260005);
  add_row("20260040");
  add_row("20270002");  // a later year does not count for the proposal
  EXPECT_EQ(manuscripts::propose_number(db.recordset, 2026, parameters), 20260043);
  test_support::FailingTable failing(db.connection, "t_gjxx", test_support::FailingTable::reads);
  EXPECT_EQ(manuscripts::propose_number(db.recordset, 2026, parameters), std::nullopt);
}

TEST_F(Store, ALockedDatabaseStoresNothingAndSaysSo) {
  {
    // Another machine holds the write lock for longer than our time-out.
    test_support::OtherMachineWriting other;
    ASSERT_TRUE(test_support::reconnect_with_timeout(db, 200));
    const auto r = manuscripts::store_registration(db, sheet(), std::nullopt, context());
    EXPECT_EQ(r.outcome, manuscripts::SaveOutcome::failed);
  }
  EXPECT_EQ(row_count(), 0);
}

TEST_F(Store, NewCategoriesAndIndustriesAreAddedOnce) {
  ASSERT_TRUE(manuscripts::add_category(db.recordset, "综述"));
  ASSERT_TRUE(manuscripts::add_category(db.recordset, "综述"));
  ASSERT_TRUE(manuscripts::add_industry(db.recordset, "教育"));
  ASSERT_TRUE(db.recordset.open_table("t_lanmu"));
  EXPECT_EQ(db.recordset.record_count(), 1);
  ASSERT_TRUE(db.recordset.open_table("t_hangye"));
  EXPECT_EQ(db.recordset.record_count(), 1);
  EXPECT_EQ(db.recordset.read_field("hymc"), "教育");
}

// The files that go with the row are written inside the save's transaction: another program does
// not see the row yet when they are written, and sees it once the save is over.
TEST_F(Store, TheFilesAreWrittenBeforeTheRowIsCommitted) {
  common::DatabasePair other(common::Program::lettrin);
  ASSERT_TRUE(common::open_database(other, common::mode_read_only));
  auto c = context();
  std::vector<long long> called;
  int visible_during = -1;
  c.before_commit = [&](long long number) {
    called.push_back(number);
    ASSERT_TRUE(other.recordset.open_recordset("t_gjxx", "a_bianhao=?", {std::to_string(number)}));
    visible_during = other.recordset.record_count();
  };
  const auto r = manuscripts::store_registration(db, sheet(), std::nullopt, c);
  ASSERT_EQ(r.outcome, manuscripts::SaveOutcome::saved);
  EXPECT_EQ(called, std::vector<long long>{20260001});
  EXPECT_EQ(visible_during, 0);
  ASSERT_TRUE(other.recordset.open_recordset("t_gjxx", "a_bianhao=?", {"20260001"}));
  EXPECT_EQ(other.recordset.record_count(), 1);
}

// New names go into the save's transaction; one that the database refuses is reported and costs
// the clerk neither the row nor the other name.
TEST(StoreNames, ANameThatCannotBeAddedIsReported) {
  test_support::TempProgramFolder folder;
  const auto schema = platform::read_whole_file(std::string(OFFICE_SOURCE_DIR) + "/data/schema.sql");
  ASSERT_TRUE(schema);
  std::string error;
  ASSERT_TRUE(platform::create_database(
      folder.database(), platform::setting(platform::settings::database_key),
      *schema + ";CREATE TRIGGER refuse_lanmu BEFORE INSERT ON t_lanmu BEGIN SELECT RAISE(ABORT, 'refused'); END;",
      &error, true))
      << error;
  common::DatabasePair db(common::Program::mavrel);
  ASSERT_TRUE(common::open_database(db, common::mode_read_write));
  manuscripts::SaveContext c;
  c.now = {2026, 3, 8, 10, 0, 0};
  c.new_category = "新栏目";
  c.new_industry = "新行业";
  manuscripts::SheetValues v;
  v.date_received = "2026-03-07";
  v.category = "新栏目";
  v.title = "T";
  v.first_author = "A";
  v.industry = "新行业";
  const auto r = manuscripts::store_registration(db, v, std::nullopt, c);
  ASSERT_EQ(r.outcome, manuscripts::SaveOutcome::saved) << r.error;
  EXPECT_TRUE(r.category_failed);
  EXPECT_FALSE(r.industry_failed);
  ASSERT_TRUE(db.recordset.open_table("t_gjxx"));
  EXPECT_EQ(db.recordset.record_count(), 1);
  ASSERT_TRUE(db.recordset.open_table("t_hangye"));
  EXPECT_EQ(db.recordset.read_field("hymc"), "新行业");
  ASSERT_TRUE(db.recordset.open_table("t_lanmu"));
  EXPECT_EQ(db.recordset.record_count(), 0);
  common::close_database(db);
}

// ---- the files of a save that was cut off --------------------------------------------------------

TEST(SavedFiles, TemporaryNamesSayWhoseTheyAre) {
  const std::string path = manuscripts::pending_file_path("sghz20260001.txt");
  const std::string name = path.substr(path.rfind('/') + 1);
  const auto parsed = manuscripts::parse_pending_name(name);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->final_name, "sghz20260001.txt");
  EXPECT_EQ(parsed->number, 20260001);
  EXPECT_EQ(parsed->pid, platform::process_id());
  EXPECT_EQ(manuscripts::parse_pending_name(".20260001.etb~pc-2.office~17.saving")->machine, "pc-2.office");
  for (const char* other : {"sghz20260001.txt", ".sghz20260001.txt~pc~17", ".x20260001.etb~pc~17.saving",
                            ".sghz2026a001.txt~pc~17.saving", "..sghz20260001.txt~pc~17.saving",
                            ".sghz20260001.txt~pc~x.saving", ".sghz20260001.etb~pc~17.saving"})
    EXPECT_FALSE(manuscripts::parse_pending_name(other)) << other;
}

class Recovery : public test_support::ProgramFolderTest {};

// Temporary files are settled against the rows: renamed into place when their number was stored,
// removed when not; files that a save running now may still own are left until they are stale.
TEST_F(Recovery, SettlesWhatADeadSaveLeftAndLeavesWhatALiveOneMayOwn) {
  common::DatabasePair db(common::Program::mavrel);
  ASSERT_TRUE(common::open_database(db, common::mode_read_write));
  ASSERT_TRUE(db.recordset.open_recordset("t_gjxx", "a_id=0") && db.recordset.add_record() &&
              db.recordset.write_field("a_bianhao", "20260001") && db.recordset.update_record());
  // This machine as its temporary names give it, and another machine that bears the same host name.
  const std::string own_file = manuscripts::pending_file_path("1.etb");
  const std::string host = manuscripts::parse_pending_name(own_file.substr(own_file.rfind('/') + 1))->machine;
  char host_name[256] = {};
  ASSERT_EQ(::gethostname(host_name, sizeof host_name - 1), 0);
  ASSERT_NE(host, host_name);
  const std::string own = std::to_string(platform::process_id());
  const std::string dead = "999999999";  // no process has this id
  struct Case {
    std::string name;
    bool stale;
    const char* after;  // "placed", "removed", "left" or "kept" (not ours)
  };
  const std::vector<Case> cases = {
      {".sghz20260001.txt~" + host + "~" + dead + ".saving", false, "placed"},  // stored
      {".20260001.etb~" + host + "~" + own + ".saving", false, "placed"},       // this process's own
      {".sghz20260002.txt~" + host + "~" + dead + ".saving", false, "removed"},  // never stored
      {".20260002.etb~other-pc~17.saving", false, "left"},                      // another machine
      {".sghz20260003.txt~other-pc~17.saving", true, "removed"},                // ... clearly stale
      {".20260001.etb~other-pc~18.saving", true, "placed"},
      {".sghz20260004.txt~" + host + "~1.saving", false, "left"},               // a process that runs
      {".sghz20260008.txt~" + std::string(host_name) + "~" + dead + ".saving", false, "left"},  // namesake
      {"..sghz20260005.txt~" + host + "~1.saving.123-0-4.part", true, "removed"},  // a cut-off write
      {"..sghz20260006.txt~" + host + "~1.saving.123-0-4.part", false, "left"},
      {".sheet.etb.saving.123-0-4.part", true, "removed"},  // a print's own sheet file, cut off
      {"20260009.etb.aB3xYz", true, "removed"},             // a sheet file's write, cut off
      {"20260010.etb.aB3xYz", false, "left"},
      {"20260011.etb.notes", true, "kept"},                 // no piece of ours
  };
  for (const Case& c : cases) {
    const std::string path = folder.file("tmp/" + c.name);
    std::ofstream(path) << c.name;
    if (c.stale)
      std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10));
  }
  const auto result = manuscripts::recover_saved_files(db.recordset);
  EXPECT_FALSE(result.read_failed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool still_there = platform::file_exists(folder.file("tmp/" + c.name));
    EXPECT_EQ(still_there, std::string(c.after) == "left" || std::string(c.after) == "kept");
    if (std::string(c.after) == "placed") {
      const auto final_name = manuscripts::parse_pending_name(c.name)->final_name;
      EXPECT_TRUE(platform::file_exists(folder.file("tmp/" + final_name))) << final_name;
    }
  }
  EXPECT_FALSE(platform::file_exists(folder.file("tmp/sghz20260002.txt")));
  EXPECT_FALSE(platform::file_exists(folder.file("tmp/sghz20260003.txt")));
  EXPECT_EQ(result.left, 3);

  // A database that cannot be read settles nothing.
  common::close_database(db);
  std::ofstream(folder.file("tmp/.sghz20260007.txt~" + host + "~" + dead + ".saving")) << "x";
  EXPECT_TRUE(manuscripts::recover_saved_files(db.recordset).read_failed);
  EXPECT_TRUE(platform::file_exists(folder.file("tmp/.sghz20260007.txt~" + host + "~" + dead + ".saving")));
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
  ASSERT_TRUE(rs.write_field("t_id", "zcdw"));
  ASSERT_TRUE(rs.write_field("t_dw", "《测试》杂志编辑部"));
  ASSERT_TRUE(rs.write_field("t_dh", "010-12345678"));
  ASSERT_TRUE(rs.write_field("t_dzyj", "office@example.cn"));
  ASSERT_TRUE(rs.write_field("t_wz", "www.example.cn"));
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
  ASSERT_TRUE(db.recordset.open_table("t_xjys"));
  ASSERT_TRUE(db.recordset.write_field("sghz", "谢谢您的投稿。"));
  ASSERT_TRUE(db.recordset.update_record());
  EXPECT_EQ(manuscripts::write_receipt_letter(db, {"20260012", "T", "张三", ""}),
            manuscripts::ReceiptOutcome::template_without_markers);
  EXPECT_FALSE(platform::file_exists(folder.file("tmp/sghz20260012.txt")));
  common::close_database(db);
}

// The template or the office's signature cannot be read: no letter is written (not one with an
// empty template reported as lacking its markers, nor one without its signature).
TEST_F(ReceiptFile, AFailedReadWritesNoLetter) {
  common::DatabasePair db(common::Program::mavrel);
  ASSERT_TRUE(common::open_database(db, common::mode_read_write));
  for (const char* table : {"t_xjys", "t_regist"}) {
    SCOPED_TRACE(table);
    test_support::FailingTable locked(db.connection, table, test_support::FailingTable::reads);
    EXPECT_EQ(manuscripts::write_receipt_letter(db, {"20260012", "T", "张三", ""}),
              manuscripts::ReceiptOutcome::not_written);
    EXPECT_FALSE(platform::file_exists(folder.file("tmp/sghz20260012.txt")));
  }
  common::close_database(db);
}

}  // namespace
