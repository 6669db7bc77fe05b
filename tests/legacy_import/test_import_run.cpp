// The whole import on a generated old folder (GBK, CR LF, names in mixed case) into a delivered
// database: every step's rows checked column by column, a second run, captions and failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/database.h"
#include "common/schema.h"
#include "legacy_import/import_run.h"
#include "platform/core/passwords.h"
#include "tests/legacy_import/old_folder.h"
#include "tests/support/test_database.h"
#include "tests/support/failing_table.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"

namespace {

using legacy_import::ImportResult;
using test_old_folder::gbk;
using test_old_folder::manuscript_line;
using test_old_folder::shifted;
using test_support::Fields;
using test_support::Row;
using test_support::Rows;

constexpr char kMachine[] = "305419896";

// What the steps showed.
struct Recorder : legacy_import::ImportDisplay {
  std::vector<std::string> captions;  // step captions, in order
  int row_captions = 0;
  std::vector<std::vector<std::string>> listed;
  std::vector<std::int64_t> maxima;
  std::int64_t position = 0;
  bool status = false, bar = false;
  int selected = -1;

  void show_status(bool v) override { status = v; }
  void set_caption(const std::string& c, bool per_row) override {
    if (per_row)
      ++row_captions;
    else
      captions.push_back(c);
  }
  void show_bar(bool v) override { bar = v; }
  void set_bar_maximum(std::int64_t m) override { maxima.push_back(m); }
  void set_bar_position(std::int64_t p) override { position = p; }
  void list_files(const std::vector<std::string>& paths) override {
    if (!paths.empty()) listed.push_back(paths);
  }
  void select_file(int i) override { selected = i; }
};

// The test's own connection, for seeding and reading back.
struct Db : test_support::TestDatabase {
  Row one(const char* table, const std::string& condition, platform::Values values) {
    const Rows r = rows(table, condition, std::move(values));
    EXPECT_EQ(r.size(), 1u) << table << " " << condition;
    return r.empty() ? Row{} : r.front();
  }
  std::map<std::string, Rows> everything() {
    std::map<std::string, Rows> all;
    for (const auto& t : common::schema::tables) all[t.table] = rows(t.table, "1=1");
    return all;
  }
};

class ImportRun : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override { ::setenv("OFFICE_MACHINE_NUMBER", kMachine, 1); }
  void TearDown() override { ::unsetenv("OFFICE_MACHINE_NUMBER"); }
  test_support::QuickPasswordHashes quick_hashes;

  ImportResult run(Recorder& recorder) {
    common::DatabasePair pair(common::Program::migrel);
    ImportResult result = legacy_import::run_import(pair, old.folder(), recorder);
    EXPECT_FALSE(pair.connection.is_connected());
    return result;
  }
  ImportResult run() {
    Recorder recorder;
    return run(recorder);
  }
  const legacy_import::StepCounts& counts(const ImportResult& r, const std::string& label) {
    for (const auto& s : r.steps)
      if (s.label == label) return s;
    ADD_FAILURE() << "no step " << label;
    return r.steps.front();
  }

  // A previous installation with a file of every kind.
  void write_whole_old_folder() {
    old.lines("SY/FY.SY", {"100", "30", "50", "80"});
    old.encrypted("SY/fwq.sy", kMachine, {"smtp.bjb.cn;465;编辑部;密码;bjb@bjb.cn"});
    old.bytes("SY/User.sy", gbk("王五;建档员;") + shifted(gbk("wang5")) + "\r\n");
    old.lines("SY/HYLB.sy", {"机械", "电子"});
    old.lines("SY/gjlb.SY", {"综述"});
    old.lines("Dat/2012.rec", {manuscript_line({{1, "20120001"}, {2, "2012-3-7"}, {5, "题目一"}}),
                               manuscript_line({{1, "20120002"}, {5, "题目二"}})});
    old.lines("Dat/2013.REC", {manuscript_line({{1, "20130001"}, {5, "题目三"}})});
    old.lines("Dat/201203ml.rec", {"20120001", "20120002"});
    old.lines("Dat/201203DB.doc", {"目录", "", "", "    研究论文", "1.  题目一", "2.  题目二", "    --"});
    old.lines("Dat/2012SR.rec", {"2012-3-7;20120001;张三;版面费;300"});
    old.lines("Dat/2012zc.rec", {"2012-4-1;20120001;张三;审稿费;80;钱会计"});
  }

  test_old_folder::OldFolder old{folder.path() + "/old"};
};

TEST_F(ImportRun, SettingsOperatorsAndNameLists) {
  {
    Db db;
    db.add("t_regist", {{"t_id", "qkcs"}, {"t_dw", "月刊"}, {"t_yb", "15日"}, {"t_txdz", "30"},
                        {"t_dh", "1;2;3;4;5;20120001;2"}, {"t_sn", "90"}});
    db.add("t_caozuozhe", {{"t_xingming", "zhang"}, {"t_zhiwei", "管理员"}, {"t_quanxian", "管理员"},
                           {"t_kouling", platform::hash_password("old")}, {"t_zhuangtai", "正常"}});
    db.add("t_hangye", {{"hymc", "化工"}});
  }
  old.lines("SY/FY.SY", {"100", " 30 ", "50", "80", "999"});
  old.encrypted("SY/fwq.sy", kMachine, {"smtp.bjb.cn;465;编辑部;pass;bjb@bjb.cn", "ignored;1;2;3;4"});
  old.bytes("SY/User.sy", gbk("王五;建档员;") + shifted(gbk("a;b")) + "\r\n" +
                              // GBK bytes above 0x80; 0xFE at place 2 wraps round to 0x00
                              gbk("赵六;查阅员;") + shifted(gbk("a㑇密码　")) + "\r\n" +
                              gbk("zhang;查阅员;") + shifted("new") + "\r\n" +  // known name
                              gbk("li;查阅员") + "\r\n\r\n" +                   // two parts
                              gbk("钱七;管理员;"));                              // no line end
  old.lines("SY/HYLB.sy", {"  机械  ", "电子", "机械", "   ", "化工"});
  old.lines("SY/gjlb.SY", {"综述", "研究论文"});

  Recorder recorder;
  const ImportResult result = run(recorder);
  ASSERT_EQ(result.outcome, ImportResult::Outcome::done) << result.error;
  Db db;
  // Elements 2 to 5 from fy.sy; the office's own numbering, days and type stay.
  EXPECT_EQ(db.one("t_regist", "t_id=?", {"qkcs"}),
            (Row{"qkcs", "月刊", "15日", "30", "0;100;50; 30 ;80;20120001;2", "", "", "", "", "", "90"}));
  EXPECT_EQ(db.one("t_regist", "t_id=?", {"fwqsz"}),
            (Row{"fwqsz", "smtp.bjb.cn", "465", "编辑部", "pass", "bjb@bjb.cn", "", "", "", "", ""}));

  // The old passwords log in; the known name keeps its rights and password.
  const Rows ops = db.rows("t_caozuozhe", "1=1 order by t_bianhao");
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(Row(ops[0].begin() + 1, ops[0].begin() + 4), (Row{"zhang", "管理员", "管理员"}));
  EXPECT_TRUE(platform::verify_password(ops[0][4], "old"));
  struct Expected {
    const char* name;
    const char* rights;
    std::string password;
  };
  const std::vector<Expected> added = {{"王五", "建档员", "a;b"}, {"赵六", "查阅员", "a㑇密码　"},
                                       {"钱七", "管理员", ""}};
  for (std::size_t i = 0; i < added.size(); ++i) {
    const Row& op = ops[i + 1];
    EXPECT_EQ(op[1], added[i].name);
    EXPECT_EQ(op[2], "");
    EXPECT_EQ(op[3], added[i].rights);
    EXPECT_TRUE(platform::verify_password(op[4], added[i].password)) << added[i].name;
    EXPECT_EQ(op[5], "");
  }

  auto names = [&](const char* table) {
    Row out;
    for (const Row& r : db.rows(table, "1=1 order by rowid")) out.push_back(r[1]);
    return out;
  };
  EXPECT_EQ(names("t_hangye"), (Row{"化工", "机械", "电子"}));
  EXPECT_EQ(names("t_lanmu"), (Row{"综述", "研究论文"}));

  // No dat folder: the data kinds list nothing, and the run ends with its counts.
  EXPECT_TRUE(recorder.listed.empty());
  EXPECT_EQ(legacy_import::completion_text(result),
            "旧版记录处理完毕！\r\n"
            "期刊参数：新增 0 条，更新 1 条，跳过 0 条\r\n"
            "服务器参数：新增 1 条，更新 0 条，跳过 0 条\r\n"
            "操作者：新增 3 条，更新 0 条，跳过 2 条\r\n"
            "行业类别：新增 2 条，更新 0 条，跳过 2 条\r\n"
            "期刊栏目：新增 2 条，更新 0 条，跳过 0 条\r\n"
            "稿件记录：新增 0 条，更新 0 条，跳过 0 条\r\n"
            "目录记录：新增 0 条，更新 0 条，跳过 0 条\r\n"
            "期刊目录：新增 0 条，更新 0 条，跳过 0 条\r\n"
            "收入记录：新增 0 条，更新 0 条，跳过 0 条\r\n"
            "支出记录：新增 0 条，更新 0 条，跳过 0 条");
}

TEST_F(ImportRun, FeeParametersAndMailServerLeftAloneWhenTheFileCannotServe) {
  const Row server = {"fwqsz", "old.server", "25", "u", "p", "a@b.c", "", "", "", "", ""};
  {
    Db db;
    db.add("t_regist", {{"t_id", "fwqsz"}, {"t_dw", "old.server"}, {"t_yb", "25"}, {"t_txdz", "u"},
                        {"t_dh", "p"}, {"t_dzyj", "a@b.c"}});
  }
  struct Case {
    const char* what;
    std::vector<std::string> fy;  // empty: no fy.sy
    std::vector<std::string> fwq;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"missing fy.sy, four parts", {}, {"s;25;u;p"}, kMachine},
      {"three lines, six parts", {"1", "2", "3"}, {"s;25;u;p;a;x"}, kMachine},
      {"wrong machine", {"1", "2", "3"}, {"s;25;u;p;a"}, "305419897"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(old.path("sy/fy.sy"));
    if (!c.fy.empty()) old.lines("sy/fy.sy", c.fy);
    old.encrypted("sy/fwq.sy", c.key, c.fwq);
    ASSERT_EQ(run().outcome, ImportResult::Outcome::done);
    Db db;
    EXPECT_TRUE(db.rows("t_regist", "t_id=?", {"qkcs"}).empty());
    EXPECT_EQ(db.one("t_regist", "t_id=?", {"fwqsz"}), server);
  }
  // Five parts overwrite the row that is there; four lines make a new parameter row.
  old.lines("sy/fy.sy", {"1", "2", "3", "4"});
  old.encrypted("sy/fwq.sy", kMachine, {"s;587;user;pw;me@s.cn"});
  ASSERT_EQ(run().outcome, ImportResult::Outcome::done);
  Db db;
  EXPECT_EQ(db.one("t_regist", "t_id=?", {"fwqsz"}), (Row{"fwqsz", "s", "587", "user", "pw", "me@s.cn", "", "", "", "", ""}));
  EXPECT_EQ(db.one("t_regist", "t_id=?", {"qkcs"}), (Row{"qkcs", "", "", "", "0;1;3;2;4;0001;1", "", "", "", "", "", ""}));
}

TEST_F(ImportRun, ManuscriptsAreAddedOnceAndNeverChanged) {
  const Row registered = [&] {
    Db db;
    db.add("t_gjxx", {{"a_bianhao", "20120004"}, {"a_biaoti", "已登记"}, {"a_zhuangtai", "待审"},
                      {"a_beizhu", "R"}});
    return db.one("t_gjxx", "a_bianhao=?", {"20120004"});
  }();
  std::map<int, std::string> full;
  for (int l = 1; l <= 30; ++l) full[l] = "字段" + std::to_string(l);
  full[1] = "20120001";
  full[2] = "2012-3-7";
  full[20] = "李四";
  full[22] = "赵六";
  full[21] = full[23] = "";
  full[24] = "3";
  full[27] = "2012年第03期 ";
  full[30] = "2012/4/1";
  std::map<int, std::string> again = full;
  again[5] = "重复的题目";
  old.lines("dat/2012.rec", {
      manuscript_line(full),
      "",
      "   ",
      manuscript_line({{1, "20120002"}, {5, "短行"}, {11, "王五"}}, 12),  // short line
      manuscript_line({{1, "20120003"}, {2, "三月七日"}, {24, "3张"}, {30, "2012-2-30"}}),
      manuscript_line({{1, "2012001"}, {5, "七位编号"}}),
      manuscript_line(again),                                          // repeated: first wins
      manuscript_line({{1, "20120004"}, {5, "旧版的题目"}}),           // registered here
  });
  old.lines("dat/2013.Rec", {manuscript_line({{1, "20130001"}, {5, "题目"}})});
  old.lines("dat/2013sr.rec", {"not a manuscript file"});

  Recorder recorder;
  const ImportResult result = run(recorder);
  ASSERT_EQ(result.outcome, ImportResult::Outcome::done);
  ASSERT_FALSE(recorder.listed.empty());
  EXPECT_EQ(recorder.listed[0], (Row{old.path("dat/2012.rec"), old.path("dat/2013.Rec")}));

  Db db;
  Row first = db.one("t_gjxx", "a_bianhao=?", {"20120001"});
  first.back() = "";  // a_date: the time the row was made
  EXPECT_EQ(Row(first.begin() + 1, first.end()),
            (Row{"20120001", "2012-03-07", "字段3", "字段4", "字段5", "字段6", "字段11", "字段13",
                 "字段14", "字段11", "字段15", "字段16", "字段17", "字段18", "", "字段19", "李四  赵六",
                 "3", "字段25", "201203", "字段28", "字段29", "2012-04-01", "", ""}));
  const Row short_line = db.one("t_gjxx", "a_bianhao=?", {"20120002"});
  EXPECT_EQ(short_line[5], "短行");
  EXPECT_EQ(short_line[7], "王五");
  EXPECT_EQ(short_line[10], "王五");
  EXPECT_EQ(short_line[2], "");
  EXPECT_EQ(short_line[18], "0");
  const Row odd = db.one("t_gjxx", "a_bianhao=?", {"20120003"});
  EXPECT_EQ(odd[2], "");   // date unreadable: empty
  EXPECT_EQ(odd[18], "0");  // no whole number: left unset
  EXPECT_EQ(odd[23], "");   // 30 February
  EXPECT_EQ(db.one("t_gjxx", "a_bianhao=?", {"20120004"}), registered);
  EXPECT_TRUE(db.rows("t_gjxx", "a_bianhao=?", {"2012001"}).empty());
  EXPECT_EQ(db.rows("t_gjxx").size(), 5u);

  const auto& c = counts(result, "稿件记录");
  EXPECT_EQ(c.added, 4);
  EXPECT_EQ(c.skipped, 3);  // seven digits, repeated, registered
  // The bar ran over the bytes of the file, then over its rows.
  const auto size = std::filesystem::file_size(old.path("dat/2012.rec"));
  ASSERT_GE(recorder.maxima.size(), 2u);
  EXPECT_EQ(recorder.maxima[0], std::int64_t(size));
  EXPECT_EQ(recorder.maxima[1], 6);
  EXPECT_EQ(recorder.row_captions, 7);
}

TEST_F(ImportRun, IssueContentsMarkTheirManuscriptsPublished) {
  // Thirteen numbers, the third unknown; fourteen article lines, one before any heading.
  std::vector<std::string> manuscripts, numbers;
  for (int k = 1; k <= 13; ++k) {
    const std::string number = std::to_string(20120100 + k);
    if (k != 3) manuscripts.push_back(manuscript_line({{1, number}, {4, "旧类"}, {25, "已录用"}, {27, "2012年第03期"}}));
    numbers.push_back(k == 3 ? "20129999 不在库中" : number + " 文章");
  }
  old.lines("Dat/2012.rec", manuscripts);
  old.lines("Dat/201203ML.rec", numbers);
  std::vector<std::string> companion = {"目  录", "2012年第3期", "", "  1.  卷首语"};
  companion.push_back("    研究论文");
  for (int k = 2; k <= 6; ++k) companion.push_back("  " + std::to_string(k) + ".  文章");
  companion.push_back("一、综述");  // the first 4 bytes are dropped: "综述"
  for (int k = 7; k <= 14; ++k) companion.push_back((k < 10 ? "0" : "") + std::to_string(k) + ". " + "  文章");
  companion.push_back("    --");
  companion.push_back("15.   不读的文章");
  old.lines("Dat/201203db.DOC", companion);
  old.lines("Dat/201204ml.rec", {"20120101"});  // no companion: nothing written
  old.lines("Dat/2012ml.rec", {"20120102"});    // no issue code
  old.lines("Dat/2012db.doc", {"a", "b", "c", "    标题", "1.  文章"});

  ASSERT_EQ(run().outcome, ImportResult::Outcome::done);
  const ImportResult second = run();
  ASSERT_EQ(second.outcome, ImportResult::Outcome::done);
  Db db;
  auto check = [&](int k, const char* category, const char* order) {
    const Row row = db.one("t_gjxx", "a_bianhao=?", {std::to_string(20120100 + k)});
    EXPECT_EQ(row[4], category) << k;
    EXPECT_EQ(row[19], "已刊登于201203") << k;
    EXPECT_EQ(row[20], order) << k;
  };
  check(1, "旧类", "1");  // above every heading: its category stays
  check(2, "研究论文", "2");
  check(6, "研究论文", "6");
  check(7, "综述", "7");
  check(10, "综述", "010");
  check(12, "综述", "012");
  check(13, "综述", "013");
  EXPECT_TRUE(db.rows("t_gjxx", "a_bianhao=?", {"20129999"}).empty());
  EXPECT_EQ(db.rows("t_gjxx", "a_zhuangtai like ?", {"已刊登于*"}).size(), 12u);
  // One issue row, also after the second run; the files without companion or code wrote nothing.
  EXPECT_EQ(db.rows("t_kqlmlb"), (Rows{{"201203", "研究论文;综述"}}));

  const auto& articles = counts(second, "目录记录");
  EXPECT_EQ(articles.updated, 12);
  EXPECT_EQ(articles.skipped, 2);  // the unknown number, the article past the last number
  const auto& issues = counts(second, "期刊目录");
  EXPECT_EQ(issues.added, 0);
  EXPECT_EQ(issues.updated, 1);
  EXPECT_EQ(issues.skipped, 2);
}

TEST_F(ImportRun, FeesAreKeptPerManuscriptDirectionAndKind) {
  {
    Db db;
    db.add("t_fyjl", {{"shouzhi", "收入"}, {"riqi", "2012-01-05"}, {"gjbh", "20120001"}, {"dw", "单位甲"},
                      {"zz", "张三"}, {"fylb", "审理费"}, {"sl", "50"}, {"jbr", "钱"}, {"bz", "备注甲"}});
    db.add("t_fyjl", {{"shouzhi", "收入"}, {"riqi", "2012-01-06"}, {"gjbh", "20120001"}, {"dw", "单位乙"},
                      {"zz", "张三"}, {"fylb", "版面费"}, {"sl", "200"}, {"jbr", "孙"}, {"bz", "备注乙"}});
  }
  old.lines("DAT/2012SR.rec", {"2012-3-7;20120001;张三;注册费;100",
                               "  2012-3-8;20120001;张三;版面费;300  ",
                               "2012-3-9;20120001;张三丰;版面费;350;不是经办人",
                               "",
                               ";;无编号;注册费;1",
                               "2012-3-10;20120005",  // cut after its number
                               "2012-3-11;2012000;张三;版面费;400"});  // a number of seven digits
  old.lines("DAT/2013sr.REC", {"2013-1-2;20130001;李四;注册费;100"});
  old.lines("DAT/2012zc.rec", {"2012-4-1;20120001;张三;审稿费;80;李会计", "昨天;20120002;王五;稿费;90;赵会计"});

  Recorder recorder;
  const ImportResult result = run(recorder);
  ASSERT_EQ(result.outcome, ImportResult::Outcome::done);
  Db db;
  auto fee = [&](const char* direction, const char* number, const char* kind) {
    Row r = db.one("t_fyjl", "shouzhi=? and gjbh=? and fylb=?", {direction, number, kind});
    return r.empty() ? r : Row(r.begin() + 1, r.end());
  };
  // A fee-program row of another kind is untouched; one of the same kind takes the last line,
  // keeping its organisation, handler and remark.
  EXPECT_EQ(fee("收入", "20120001", "审理费"),
            (Row{"收入", "2012-01-05", "20120001", "单位甲", "张三", "审理费", "50", "钱", "备注甲"}));
  EXPECT_EQ(fee("收入", "20120001", "版面费"),
            (Row{"收入", "2012-03-09", "20120001", "单位乙", "张三丰", "版面费", "350", "孙", "备注乙"}));
  EXPECT_EQ(fee("收入", "20120001", "注册费"),
            (Row{"收入", "2012-03-07", "20120001", "", "张三", "注册费", "100", "", ""}));
  EXPECT_TRUE(db.rows("t_fyjl", "gjbh=? or gjbh=? or gjbh=?", {"20120005", "2012000", ""}).empty());
  EXPECT_EQ(fee("收入", "20130001", "注册费"),
            (Row{"收入", "2013-01-02", "20130001", "", "李四", "注册费", "100", "", ""}));
  EXPECT_EQ(fee("支出", "20120001", "审稿费"),
            (Row{"支出", "2012-04-01", "20120001", "", "张三", "审稿费", "80", "李会计", ""}));
  EXPECT_EQ(fee("支出", "20120002", "稿费"), (Row{"支出", "", "20120002", "", "王五", "稿费", "90", "赵会计", ""}));
  EXPECT_EQ(db.rows("t_fyjl").size(), 6u);

  const auto& income = counts(result, "收入记录");
  EXPECT_EQ(income.added, 2);
  EXPECT_EQ(income.updated, 2);
  EXPECT_EQ(income.skipped, 3);
  // Files of a direction are gathered first (the bar counts files), then written (it counts lines).
  EXPECT_EQ(recorder.listed.back(), (Row{old.path("DAT/2012zc.rec")}));
  EXPECT_EQ(Row(recorder.captions.end() - 6, recorder.captions.end()),
            (Row{"导入收入记录 ……", "统计收入记录数量 ……", "导入收入记录 ……", "导入支出记录 ……",
                 "统计支出记录数量 ……", "导入支出记录 ……"}));
  EXPECT_EQ(std::vector<std::int64_t>(recorder.maxima.end() - 4, recorder.maxima.end()),
            (std::vector<std::int64_t>{2, 7, 1, 2}));
}

// Fee files damaged on their way (a line cut short, a file of random bytes) store no row; every
// line skipped is counted in the closing message.
TEST_F(ImportRun, DamagedFeeFilesStoreNoRow) {
  old.lines("dat/2012sr.rec", {"2012-3-7;20120001;张三;版面费;300",
                               "2012-3-8;20120002;李四;版",  // cut in the fee kind
                               "2012-3-9;2012000"});          // cut in the number
  // 2,000 lines of 100 random bytes: ";" and digits among them, no blank line.
  std::mt19937 random(22);
  std::string noise;
  for (int line = 0; line < 2000; ++line) {
    for (int k = 0; k < 100; ++k) {
      char c = static_cast<char>(random() % 256);
      if (c == '\n' || c == '\r' || c == ' ' || c == '\t') c = ';';
      noise += c;
    }
    noise += "\r\n";
  }
  old.bytes("dat/2013sr.rec", noise);
  old.bytes("dat/2013zc.rec", noise);

  const ImportResult result = run();
  ASSERT_EQ(result.outcome, ImportResult::Outcome::done);
  const Rows fees = Db().rows("t_fyjl");
  ASSERT_EQ(fees.size(), 1u);
  EXPECT_EQ(Row(fees[0].begin() + 1, fees[0].end()),
            (Row{"收入", "2012-03-07", "20120001", "", "张三", "版面费", "300", "", ""}));
  EXPECT_EQ(counts(result, "收入记录").skipped, 2002);
  EXPECT_EQ(counts(result, "支出记录").skipped, 2000);
  const std::string text = legacy_import::completion_text(result);
  EXPECT_NE(text.find("收入记录：新增 1 条，更新 0 条，跳过 2002 条"), std::string::npos) << text;
  EXPECT_NE(text.find("支出记录：新增 0 条，更新 0 条，跳过 2000 条"), std::string::npos) << text;
}

// The old folder is a folder of this machine: a "\" in its name is part of the name.
TEST_F(ImportRun, AnOldFolderWithABackslashInItsName) {
  old = test_old_folder::OldFolder(folder.path() + "/旧版\\备份");
  old.lines("Sy/gjlb.sy", {"综述"});
  old.lines("Dat/2012.rec", {manuscript_line({{1, "20120001"}, {5, "题目"}, {27, "2009年第03 期"}})});
  old.lines("Dat/2012sr.rec", {"2012-3-7;20120001;张三;版面费;300"});

  const ImportResult result = run();
  ASSERT_EQ(result.outcome, ImportResult::Outcome::done);
  EXPECT_TRUE(result.unreadable.empty());
  Db db;
  EXPECT_EQ(db.rows("t_lanmu").size(), 1u);
  // The issue code is trimmed after the conversion, so that the fee program's issue query finds it.
  EXPECT_EQ(db.one("t_gjxx", "a_bianhao=?", {"20120001"})[20], "200903");
  EXPECT_EQ(db.rows("t_fyjl").size(), 1u);
}

TEST_F(ImportRun, ASecondRunChangesNothingAndCaptionsComeInOrder) {
  write_whole_old_folder();
  Recorder recorder;
  ASSERT_EQ(run(recorder).outcome, ImportResult::Outcome::done);
  EXPECT_EQ(recorder.captions,
            (Row{"导入期刊参数……", "导入服务器参数……", "导入操作者授权文件……", "导入行业类别索引……",
                 "导入期刊栏目索引……", "导入稿件记录 ……", "导入目录记录 ……", "导入收入记录 ……",
                 "统计收入记录数量 ……", "导入收入记录 ……", "导入支出记录 ……", "统计支出记录数量 ……",
                 "导入支出记录 ……"}));
  EXPECT_EQ(recorder.row_captions, 3);
  EXPECT_FALSE(recorder.status);
  EXPECT_FALSE(recorder.bar);
  EXPECT_EQ(recorder.position, 0);

  const auto before = Db().everything();
  EXPECT_EQ(before.at("t_gjxx").size(), 3u);
  EXPECT_EQ(before.at("t_fyjl").size(), 2u);
  const ImportResult second = run();
  ASSERT_EQ(second.outcome, ImportResult::Outcome::done);
  EXPECT_EQ(Db().everything(), before);
  EXPECT_EQ(counts(second, "操作者").added, 0);
  EXPECT_EQ(counts(second, "稿件记录").added, 0);
  EXPECT_EQ(counts(second, "稿件记录").skipped, 3);
}

TEST_F(ImportRun, AWriteThatFailsMidwayStopsTheRunAndARerunCompletesIt) {
  write_whole_old_folder();
  {
    common::DatabasePair pair(common::Program::migrel);
    ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
    const test_support::FailingTable refused(pair.connection, "t_fyjl", test_support::FailingTable::inserts);
    Recorder recorder;
    const ImportResult failed = legacy_import::run_import(pair, old.folder(), recorder);
    EXPECT_EQ(failed.outcome, ImportResult::Outcome::write_failed);
    EXPECT_EQ(failed.failed_caption, "导入收入记录 ……");
    EXPECT_EQ(recorder.captions.back(), "导入收入记录 ……");  // the expenses never started
    EXPECT_FALSE(recorder.status);
    EXPECT_FALSE(recorder.bar);
  }
  {
    // The steps before it are stored whole; of the failed one, nothing.
    Db db;
    EXPECT_EQ(db.rows("t_gjxx").size(), 3u);
    EXPECT_EQ(db.rows("t_kqlmlb").size(), 1u);
    EXPECT_TRUE(db.rows("t_fyjl").empty());
  }
  const ImportResult rerun = run();
  ASSERT_EQ(rerun.outcome, ImportResult::Outcome::done);
  EXPECT_EQ(counts(rerun, "稿件记录").added, 0);
  EXPECT_EQ(counts(rerun, "收入记录").added, 1);
  EXPECT_EQ(counts(rerun, "支出记录").added, 1);
}

TEST_F(ImportRun, OldFilesThatCannotBeReadAreNamedInTheClosingMessage) {
  // A folder stands in for a file that is there but cannot be read (the tests may run with every
  // permission). The run goes on without it; the closing message names it.
  write_whole_old_folder();
  for (const char* relative : {"SY/User.sy", "Dat/201203DB.doc"}) {
    std::filesystem::remove(old.path(relative));
    std::filesystem::create_directories(old.path(relative));
  }
  const ImportResult result = run();
  ASSERT_EQ(result.outcome, ImportResult::Outcome::done);
  EXPECT_EQ(counts(result, "操作者").added, 0);
  EXPECT_EQ(counts(result, "期刊目录").skipped, 1);
  EXPECT_EQ(counts(result, "稿件记录").added, 3);
  const std::string text = legacy_import::completion_text(result);
  EXPECT_TRUE(text.ends_with("\r\n支出记录：新增 1 条，更新 0 条，跳过 0 条\r\n无法读取：" + old.path("SY/User.sy") +
                             "\r\n无法读取：" + old.path("Dat/201203DB.doc")))
      << text;

  // Ten are named; beyond that, their number.
  ImportResult many;
  for (int k = 1; k <= 12; ++k) many.unreadable.push_back(std::string(1, 'f').append(std::to_string(k)));
  const std::string listed = legacy_import::completion_text(many);
  EXPECT_TRUE(listed.ends_with("\r\n无法读取：f10\r\n无法读取的文件共 12 个")) << listed;
}

TEST_F(ImportRun, ADatabaseThatCannotBeOpenedOrWrittenStopsTheRun) {
  test_support::ShortLockWaits short_waits;
  write_whole_old_folder();
  // Another program holds the write lock past the import's time-out: the first write gives up,
  // nothing is written and the run says where it stopped.
  {
    test_support::OtherMachineWriting other;
    const ImportResult locked = run();
    EXPECT_EQ(locked.outcome, ImportResult::Outcome::write_failed);
    EXPECT_EQ(locked.failed_caption, "导入期刊参数……");
  }
  EXPECT_TRUE(Db().rows("t_regist").empty());

  // A file that is no database of ours: nothing is read.
  std::filesystem::resize_file(folder.database(), 0);
  { std::ofstream(folder.database(), std::ios::binary) << std::string(4096, 'x'); }
  Recorder recorder;
  const ImportResult broken = run(recorder);
  EXPECT_EQ(broken.outcome, ImportResult::Outcome::not_connected);
  EXPECT_TRUE(recorder.captions.empty());
  EXPECT_TRUE(recorder.listed.empty());
}

}  // namespace
