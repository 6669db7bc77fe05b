// The fee program's rules without a window: exact money, the proposed amounts, the fee defaults,
// the year-list rule, the work lists and the statistics sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "fees/fee_rules.h"
#include "fees/fee_statistics.h"
#include "fees/money.h"
#include "tests/support/program_folder.h"
#include "tests/support/test_database.h"

namespace fees {
namespace {

TEST(Money, ReadsDecimalTextExactly) {
  // text, exact amount, shown as a row of the statistics (to the cent), shown as a total
  const std::vector<std::tuple<const char*, const char*, const char*, const char*>> cases = {
      {"300", "300", "300", "300.00"},
      {"150.5", "150.5", "150.5", "150.50"},
      {" \t12.34abc", "12.34", "12.34", "12.34"},
      {"-3.10", "-3.1", "-3.1", "-3.10"},
      {"+7", "7", "7", "7.00"},
      {"", "0", "0", "0.00"},
      {"abc", "0", "0", "0.00"},
      {".5", "0.5", "0.5", "0.50"},
      {"5.", "5", "5", "5.00"},
      {"0.005", "0.005", "0.01", "0.01"},
      {"0.0049", "0.0049", "0", "0.00"},
      {"-0.005", "-0.005", "-0.01", "-0.01"},
      {"1000.005", "1000.005", "1000.01", "1000.01"},
      {"33.3333", "33.3333", "33.33", "33.33"},
      {"1234567.891", "1234567.891", "1234567.89", "1234567.89"},
      {"0.095", "0.095", "0.1", "0.10"},
      {"1.5e3", "1500", "1500", "1500.00"},
      {"25E-2", "0.25", "0.25", "0.25"},
      {"12e", "12", "12", "12.00"},
      {"007.70", "7.7", "7.7", "7.70"},
      {"1,000", "1", "1", "1.00"},
      {"-", "0", "0", "0.00"},
      {"99999999999999999999999", "100000000000000000000", "100000000000000000000",
       "100000000000000000000.00"},
      {"12345678901234567890.5", "12345678901234567890.5", "12345678901234567890.5",
       "12345678901234567890.50"},
      {"0.1234567890125", "0.123456789013", "0.12", "0.12"},
  };
  for (const auto& [text, exact, cent, two] : cases) {
    EXPECT_EQ(Money::parse(text).text(), exact) << text;
    EXPECT_EQ(Money::parse(text).text_to_the_cent(), cent) << text;
    EXPECT_EQ(Money::parse(text).text_two_decimals(), two) << text;
  }
}

TEST(Money, AddsWithoutBinaryDrift) {
  Money sum;
  for (int i = 0; i < 1000; ++i) sum += Money::parse("0.10");
  EXPECT_EQ(sum.text_two_decimals(), "100.00");
  // 2^24 + 1 is not a 32-bit float; here it stays what it is.
  EXPECT_EQ((Money::parse("16777216") + Money::parse("1")).text_two_decimals(), "16777217.00");
  // Amounts are not rounded before they are added: only the total shown is.
  EXPECT_EQ((Money::parse("0.005") + Money::parse("0.005")).text(), "0.01");
  EXPECT_EQ((Money::parse("0.0049") + Money::parse("0.0049")).text_two_decimals(), "0.01");
}

TEST(ProposedAmount, PerFeeKind) {
  const FeeDefaults d{"100", "", "50"};
  struct Case {
    const char* kind;
    const char* pages;
    std::optional<std::string> amount;
  };
  const std::vector<Case> cases = {
      {"注册费", "12", "100"}, {"审理费", "12", ""},     {"版面费", "12", "600"},
      {"版面费", "", "0"},     {"版面费", "x", "0"},     {"版面费", "2.5", "125"},
      {"审稿费", "12", {}},    {"稿费", "12", {}},       {" 注册费", "12", {}},  // untrimmed
      {"", "12", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(proposed_amount(c.kind, d, c.pages), c.amount) << c.kind;
  // The page charge is rounded half away from zero to whole units, exactly.
  EXPECT_EQ(proposed_amount("版面费", FeeDefaults{"", "", "0.5"}, "3"), "2");
  EXPECT_EQ(proposed_amount("版面费", FeeDefaults{"", "", "33.3"}, "3"), "100");
  EXPECT_EQ(proposed_amount("版面费", FeeDefaults{"", "", "1.15"}, "10"), "12");
  // Defaults and page counts typed with full-width digits, grouping commas or their unit give the
  // number they say (the statistics would count "１００" as 0); a text that is no number stays.
  const FeeDefaults typed{"１００元", " 1,200 ", "５０"};
  EXPECT_EQ(proposed_amount("注册费", typed, "12"), "100");
  EXPECT_EQ(proposed_amount("审理费", typed, "12"), "1200");
  EXPECT_EQ(proposed_amount("版面费", typed, "１２页"), "600");
  EXPECT_EQ(proposed_amount("注册费", FeeDefaults{"一百", "", ""}, "12"), "一百");
}

TEST(FeeDefaults, ElementsOneTwoAndFourWithMissingOnesZero) {
  struct Case {
    const char* parameters;
    FeeDefaults expected;
  };
  const std::vector<Case> cases = {
      {"100;200;30;50;80;0001;1", {"100", "200", "50"}},
      {"100;200;30;50;80", {"100", "200", "50"}},
      {"100;200;30", {"100", "200", "0"}},
      {"", {"0", "0", "0"}},
      {";;;", {"", "", ""}},
      {" 100 ;200;30;50", {" 100 ", "200", "50"}},
  };
  for (const auto& c : cases) {
    const auto d = fee_defaults_from(c.parameters);
    EXPECT_EQ(d.registration_fee, c.expected.registration_fee) << c.parameters;
    EXPECT_EQ(d.review_fee, c.expected.review_fee) << c.parameters;
    EXPECT_EQ(d.page_fee_rate, c.expected.page_fee_rate) << c.parameters;
  }
}

TEST(EntryMode, ShouzhiAndFeeKinds) {
  EXPECT_EQ(shouzhi_of(EntryMode::income), "收入");
  EXPECT_EQ(shouzhi_of(EntryMode::expense), "支出");
  EXPECT_STREQ(caption_of(EntryMode::income), " 收  入 ");
  EXPECT_STREQ(caption_of(EntryMode::expense), " 支  出 ");
  EXPECT_EQ(fee_kinds_of(EntryMode::income), (std::vector<std::string>{"注册费", "审理费", "版面费"}));
  EXPECT_EQ(fee_kinds_of(EntryMode::expense), (std::vector<std::string>{"审稿费", "稿费"}));
}

TEST(YearList, StopsAtTheFirstEarlierYearWithoutManuscripts) {
  const int y = 2024;
  struct Case {
    std::set<int> years_with_manuscripts;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {{y, y - 1, y - 3}, {y, y - 1}},
      {{y - 1, y - 2}, {y - 1, y - 2}},  // this year empty: the list begins with last year
      {{y - 2, y - 3}, {}},              // neither this year nor last year
      {{y}, {y}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    std::vector<int> asked;
    const auto years = year_list(y, [&](int year) {
      asked.push_back(year);
      return c.years_with_manuscripts.count(year) ? 3 : 0;
    });
    EXPECT_EQ(years, c.expected);
    // One counting query per year, back to the first year that ends the list.
    EXPECT_LE(asked.size(), c.expected.size() + 2);
  }
}

TEST(WorkItems, FirstItemBeginningWithTheText) {
  WorkItems list;
  for (const char* t : {"王小明", "王", "王", "李", "李"}) list.add_unless_first_match_is(t);
  // "王" finds "王小明" first, so it is added; the next "王" finds "王小明" again and is added again.
  EXPECT_EQ(list.items(), (std::vector<std::string>{"王小明", "王", "王", "李"}));
  EXPECT_EQ(list.find_first_beginning_with("王"), 0);
  EXPECT_EQ(list.find_first_beginning_with(""), 0);
  EXPECT_EQ(list.find_first_beginning_with("张"), -1);

  WorkItems years;
  for (const char* t : {"2024", "2023", "2024", "202", "20231", "2022"}) years.add_unless_any_begins_with(t);
  EXPECT_EQ(years.items(), (std::vector<std::string>{"2024", "2023", "20231", "2022"}));
}

TEST(Query, AuthorsAndIssuesOfAYear) {
  const std::vector<ManuscriptNames> rows = {
      {"李", "已刊登于202401"}, {"王", "待审"},          {"王", "已刊登于202402"},
      {"张", "已刊登于202401"}, {"赵", "已刊登于202312"}, {"", "已刊登于2024"},
  };
  const auto lists = authors_and_issues(rows, "2024");
  EXPECT_EQ(lists.authors, (std::vector<std::string>{"李", "王", "张", "赵", ""}));
  // "2024" is added although "202401" begins with it: the first such item is not "2024" itself.
  EXPECT_EQ(lists.issues, (std::vector<std::string>{"202401", "202402", "2024"}));
  // No status begins with "已刊登于不限".
  EXPECT_TRUE(authors_and_issues(rows, "不限").issues.empty());
}

TEST(Query, ConditionBindsEveryValue) {
  const auto c = fee_query_condition("收入", "2024", "O'Neil");
  EXPECT_EQ(c.text, "shouzhi=? and (riqi>=? and riqi<?) and zz=?");
  ASSERT_EQ(c.values.size(), 4u);
  EXPECT_EQ(std::get<std::string>(c.values[1].v), "2024-01-01");
  EXPECT_EQ(std::get<std::string>(c.values[2].v), "2025-01-01");
  EXPECT_EQ(std::get<std::string>(c.values[3].v), "O'Neil");
  EXPECT_EQ(fee_query_condition("支出", "不限", "不限").text, "shouzhi=?");
}

// The ranges that take the place of Left(...)=... select exactly the rows it selects, texts that
// are shorter, longer or only look alike included; a text of another length keeps the Left form.
class Ranges : public test_support::ProgramFolderTest {
 protected:
  std::vector<std::string> ids(const char* table, const char* id, const std::string& condition,
                               platform::Values values) {
    std::vector<std::string> out;
    EXPECT_TRUE(db.pair.recordset.open_recordset(table, condition, std::move(values))) << condition;
    for (int i = db.pair.recordset.record_count(); i > 0; --i) {
      out.push_back(db.pair.recordset.read_field(id));
      db.pair.recordset.next_record();
    }
    db.pair.recordset.close_recordset();
    return out;
  }
  test_support::TestDatabase db;
};

TEST_F(Ranges, SelectWhatLeftSelects) {
  const char* numbers[] = {"20240001", "2024", "202", "20249999", "2024x", "2023999",
                           "20250001", "",     "2024中", "中2024",  "2024 ",    "2025"};
  const char* statuses[] = {"已刊登于202401", "已刊登于2024", "已刊登于202",  "已刊登于20241", "已刊登于2025",
                            "已刊登2024",     "待审",         "已刊登于2024x", "已刊登",        "已刊登于２０２４",
                            "已刊登于202312", "已刊登于2024"};
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    db.add("t_gjxx", {{"a_bianhao", numbers[i]}, {"a_zhuangtai", statuses[i]}});
    db.add("t_fyjl", {{"gjbh", numbers[i]}, {"fylb", "注册费"}});
  }
  struct Case {
    const char *table, *id, *column;
    int count;
    std::string text;
    bool range;  // written as a range
  };
  const Case cases[] = {
      {"t_gjxx", "a_id", "a_bianhao", 4, "2024", true},
      {"t_gjxx", "a_id", "a_bianhao", 4, "2025", true},
      {"t_gjxx", "a_id", "a_bianhao", 4, "202", false},
      {"t_fyjl", "fyid", "gjbh", 4, "2024", true},
      {"t_gjxx", "a_id", "a_zhuangtai", 8, "已刊登于2024", true},
      {"t_gjxx", "a_id", "a_zhuangtai", 3, "已刊登", true},
      {"t_gjxx", "a_id", "a_zhuangtai", 8, "已刊登于202", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.text);
    const Condition range = left_equals(c.column, c.count, c.text);
    EXPECT_EQ(range.text.find("Left(") == std::string::npos, c.range) << range.text;
    const auto left = ids(c.table, c.id, "Left(" + std::string(c.column) + "," + std::to_string(c.count) + ")=?",
                          {c.text});
    EXPECT_FALSE(left.empty());
    EXPECT_EQ(ids(c.table, c.id, range.text, range.values), left);
  }

  // Fee dates: the year of the date.
  for (const char* date : {"2024-01-01", "2024-12-31", "2023-12-31", "2025-01-01", "2024-06-15"})
    db.add("t_fyjl", {{"riqi", date}, {"fylb", date}});
  db.add("t_fyjl", {{"fylb", "没有日期"}});
  const Condition year = date_in_year("riqi", "2024");
  EXPECT_EQ(ids("t_fyjl", "fylb", year.text, year.values),
            (std::vector<std::string>{"2024-01-01", "2024-12-31", "2024-06-15"}));
  EXPECT_EQ(ids("t_fyjl", "fylb", year.text, year.values), ids("t_fyjl", "fylb", "Left(riqi,4)=?", {"2024"}));
}

// What a year's choice reads gives the lists that the one query it stands for gives: the manuscripts
// numbered or published in the year by first author, ties in stored order; for 不限 every manuscript.
TEST_F(Ranges, AYearsNamesAreThoseOfTheQueryTheyStandFor) {
  const std::vector<std::array<const char*, 3>> rows = {
      {"20240003", "王五", "已刊登于202402"}, {"20230009", "李四", "已刊登于202401"}, {"20240001", "张三", "待审"},
      {"20240002", "李四", "已刊登于202312"}, {"20230001", "王", "已刊登于202401"},  {"20220005", "李四", "已刊登于2024"},
      {"20240004", "", "退稿"},              {"20250001", "赵六", "已刊登于202403"}, {"20240005", "王五", "已刊登于2024"},
      // Only for 不限: names whose order in the office's collation is not that of their bytes
      // (啊 and 中 stand far apart in it), ASCII among them, one character outside GBK.
      {"20210001", "啊", "待审"}, {"20210002", "中文", "待审"}, {"20210003", "B", "待审"},
      {"20210004", "a", "待审"},  {"20210005", "王a", "待审"},  {"20210006", "𠀀", "待审"},
      {"20210007", "张三 ", "待审"},
  };
  for (const auto& [number, author, status] : rows)
    db.add("t_gjxx", {{"a_bianhao", number}, {"a_diyizuozhe", author}, {"a_zhuangtai", status}});
  auto& rs = db.pair.recordset;
  for (const std::string year : {"2024", "2023", "2026", "不限"}) {
    SCOPED_TRACE(year);
    std::vector<ManuscriptNames> expected;
    ASSERT_TRUE(year == any_choice
                    ? rs.open_table_ordered("t_gjxx", "a_diyizuozhe asc")
                    : rs.open_recordset("t_gjxx", "Left(a_bianhao,4)=? or Left(a_zhuangtai,8)=? order by a_diyizuozhe asc",
                                        {year, "已刊登于" + year}));
    for (int i = rs.record_count(); i > 0; --i) {
      expected.push_back({rs.read_field("a_diyizuozhe"), rs.read_field("a_zhuangtai")});
      rs.next_record();
    }
    const auto names = read_manuscript_names(rs, year);
    ASSERT_TRUE(names.has_value());
    const auto got = authors_and_issues(*names, year), want = authors_and_issues(expected, year);
    EXPECT_EQ(got.authors, want.authors);
    EXPECT_EQ(got.issues, want.issues);
    if (year == any_choice) {
      auto bytewise = want.authors;
      std::sort(bytewise.begin(), bytewise.end());
      EXPECT_NE(want.authors, bytewise);  // else the order would not be looked at
    }
    if (year != any_choice) {
      ASSERT_EQ(names->size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ((*names)[i].status, expected[i].status) << i;
    }
  }
  // A list that cannot be read is not an empty one.
  folder.break_table("t_gjxx");
  EXPECT_FALSE(read_manuscript_names(rs, "2024").has_value());
  EXPECT_FALSE(read_manuscript_names(rs, any_choice).has_value());
}

TEST(Statistics, AllYearsBySubmission) {
  // Ordered by number descending, as the query gives them.
  const std::vector<FeeAmount> records = {
      {"20240002", "收入", "100"}, {"20240001", "收入", "50.5"}, {"20240001", "支出", "20"},
      {"20230007", "收入", "0.1"}, {"20230007", "收入", "0.2"},  {"20230007", "其他", "x"},
      {"   ", "收入", "999"},      {"", "收入", "999"},
  };
  const auto s = statistics_all_years_by_submission(records);
  ASSERT_TRUE(s.found);
  const std::vector<std::array<std::string, 3>> expected = {
      {"2024", "150.5", "20"}, {"2023", "0.3", "0"}, {"累计", "150.80", "20.00"}};
  EXPECT_EQ(s.grid_rows(), expected);

  // Amounts below the cent: a row shows its exact sum to the cent at most, the total adds the
  // exact sums and is rounded once.
  const auto fine = statistics_all_years_by_submission({{"20240001", "收入", "1000.005"},
                                                        {"20230001", "收入", "0.005"},
                                                        {"20230002", "收入", "0.005"},
                                                        {"20230003", "支出", "33.3333"}});
  EXPECT_EQ(fine.grid_rows(), (std::vector<std::array<std::string, 3>>{
                                  {"2024", "1000.01", ""}, {"2023", "0.01", "33.33"}, {"累计", "1000.02", "33.33"}}));

  // The records of one number need not come together; a short number whose year would begin
  // the rows of a higher number adds no row of its own (and counts in none).
  const auto mixed = statistics_all_years_by_submission({{"20", "收入", "16"},
                                                         {"20240001", "收入", "1"},
                                                         {"20230001", "收入", "2"},
                                                         {"20240001", "收入", "4"},
                                                         {"20240001", "支出", "8"}});
  EXPECT_EQ(mixed.grid_rows(), (std::vector<std::array<std::string, 3>>{
                                   {"2024", "5", "8"}, {"2023", "2", ""}, {"累计", "7.00", "8.00"}}));

  // Only blank numbers: no year row, a totals row of zeros.
  const auto blank = statistics_all_years_by_submission({{" ", "收入", "5"}});
  EXPECT_EQ(blank.grid_rows(), (std::vector<std::array<std::string, 3>>{{"累计", "0.00", "0.00"}}));
  EXPECT_FALSE(statistics_all_years_by_submission({}).found);
}

TEST(Statistics, OneYearBySubmissionHasNoTotalsRow) {
  const auto s = statistics_one_year_by_submission(
      "2024", {{"20240001", "收入", "100"}, {"20240002", "收入", "50.5"}});
  EXPECT_EQ(s.grid_rows(), (std::vector<std::array<std::string, 3>>{{"2024", "150.5", ""}}));
  const auto none = statistics_one_year_by_submission("2024", {});
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.grid_rows(), (std::vector<std::array<std::string, 3>>{{"2024", "", ""}}));
}

TEST(Statistics, ByPublicationCountsEveryRecordOfEachManuscript) {
  // All years: ordered by status descending.
  const std::vector<PublishedManuscript> all = {
      {"20230005", "已刊登于202402"}, {"20230001", "已刊登于202401"},
      {"20230002", "已刊登于202401"}, {"20220009", "已刊登于202312"}};
  const std::vector<FeeAmount> records = {
      {"20230001", "收入", "100"}, {"20230001", "收入", "300"}, {"20230001", "支出", "40"},
      {"20230002", "收入", "0.01"}, {"20239999", "收入", "7"}};
  const auto s = statistics_by_publication(all, records, true);
  const std::vector<std::array<std::string, 3>> expected = {
      {"202402", "0", "0"},  // no fee record at all
      {"202401", "400.01", "40"},
      {"202312", "0", "0"},
      {"累计", "400.01", "40.00"}};
  EXPECT_EQ(s.grid_rows(), expected);

  // One year: an issue without fee records keeps empty cells.
  const std::vector<PublishedManuscript> year = {{"20230001", "已刊登于202401"},
                                                 {"20230005", "已刊登于202402"}};
  const auto one = statistics_by_publication(year, records, false);
  EXPECT_EQ(one.grid_rows(), (std::vector<std::array<std::string, 3>>{
                                 {"202401", "400", "40"}, {"202402", "", ""}, {"累计", "400.00", "40.00"}}));
  EXPECT_FALSE(statistics_by_publication({}, records, true).found);
}

}  // namespace
}  // namespace fees
