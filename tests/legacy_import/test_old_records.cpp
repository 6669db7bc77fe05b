// The previous version's lines read without a database: what each field of the settings, operator,
// manuscript, contents and fee files becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy_import/old_records.h"
#include "tests/legacy_import/old_folder.h"

namespace {

using namespace legacy_import;
using test_old_folder::gbk;
using test_old_folder::manuscript_line;
using test_old_folder::shifted;
using Lines = std::vector<std::string>;

// A test line in UTF-8 as the GBK bytes of a file; bytes that are no UTF-8 stay as they are.
std::string gbk_or_bytes(const std::string& line) { return platform::to_gbk(line).value_or(line); }

Lines gbk_each(const Lines& utf8) {
  Lines out;
  for (const auto& l : utf8) out.push_back(gbk(l));
  return out;
}

TEST(OldRecords, FeeParametersKeepTheOfficesNumbering) {
  const Lines four = gbk_each({"100", " 30 ", "50", "80", "ignored"});
  struct Case {
    Lines lines;
    std::string stored;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      // Lines 1, 3, 2, 4 as read (blanks kept), after a "0"; a new list numbers from 0001 by 1.
      {four, "", "0;100;50; 30 ;80;0001;1"},
      // Elements 6 and 7 of a stored list of seven stay; a shorter list is read as unset.
      {four, "5;6;7;8;9;20120001;2", "0;100;50; 30 ;80;20120001;2"},
      {four, "5;6;7;8;9", "0;100;50; 30 ;80;0001;1"},
      // A ";" inside a line would shift the list: that element is stored empty.
      {gbk_each({"1;2", "3", "4", "5"}), "", "0;;4;3;5;0001;1"},
      {gbk_each({"1", "2", "3"}), "", std::nullopt},
      {{}, "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(imported_journal_parameters(c.lines, c.stored), c.expected);
}

TEST(OldRecords, MailServerLineNeedsExactlyFiveParts) {
  const auto parts = mail_server_parts(gbk("smtp.qq.com;25;编辑部;pw;bjb@qq.com"));
  ASSERT_TRUE(parts);
  EXPECT_EQ(*parts, (std::array<std::string, 5>{"smtp.qq.com", "25", "编辑部", "pw", "bjb@qq.com"}));
  EXPECT_FALSE(mail_server_parts("a;b;c;d"));
  EXPECT_FALSE(mail_server_parts("a;b;c;d;e;f"));
}

TEST(OldRecords, OperatorPasswordsAreUnshiftedByteByByte) {
  // Byte j (from 1) lowered by j, modulo 256: bytes above 0x80 and results below 0 wrap around.
  EXPECT_EQ(plain_password_bytes("\x02\x04\x01\x84"), std::string("\x01\x02\xFE\x80", 4));
  EXPECT_EQ(plain_password_bytes(""), "");

  // A GBK password with ";" inside is taken whole: every byte after the second ";".
  const std::string password = "密;码;1";
  const auto op = parse_operator_line(gbk("王五;建档员;") + shifted(gbk(password)));
  ASSERT_TRUE(op);
  EXPECT_EQ(op->name, "王五");
  EXPECT_EQ(op->rights, "建档员");
  EXPECT_EQ(op->password, password);
  // Name and rights as read, blanks included; an empty password is a password too.
  const auto blanks = parse_operator_line(gbk(" li ; 查阅员 ;"));
  ASSERT_TRUE(blanks);
  EXPECT_EQ(blanks->name, " li ");
  EXPECT_EQ(blanks->rights, " 查阅员 ");
  EXPECT_EQ(blanks->password, "");
  // Fewer than three parts, or no name, is no operator.
  EXPECT_FALSE(parse_operator_line(gbk("王五;建档员")));
  EXPECT_FALSE(parse_operator_line(" ;管理员;x"));
  EXPECT_FALSE(parse_operator_line(""));
}

TEST(OldRecords, ManuscriptLineBecomesTheFieldsOfANewRow) {
  // Every field distinct, so a field in the wrong place shows.
  std::map<int, std::string> f;
  for (int l = 1; l <= 30; ++l) f[l] = std::string(1, 'f').append(std::to_string(l));
  f[1] = " 20120007 ";
  f[2] = "2012-3-7";
  f[11] = "张三";
  f[20] = "李四";
  f[21] = "";
  f[22] = " 赵六 ";
  f[23] = "";
  f[24] = "3";
  f[27] = " 2012年第03期 ";  // trimmed before the issue code is taken
  f[30] = "2012年4月1日";
  const ManuscriptRow row = lay_out_manuscript(gbk(manuscript_line(f)) + ";extra;fields");
  EXPECT_EQ(row[0], "20120007");
  EXPECT_EQ(row[14], "李四  赵六");
  EXPECT_EQ(row[17], "201203");

  std::map<int, std::string> fields;
  for (const FieldValue& v : new_manuscript_fields(row)) fields[v.position] = v.text;
  const std::map<int, std::string> expected = {
      {1, "20120007"}, {2, "2012-03-07"}, {3, "f3"},   {4, "f4"},   {5, "f5"},
      {6, "f6"},       {7, "张三"},       {8, "f13"},  {9, "f14"},  {10, "张三"},
      {11, "f15"},     {12, "f16"},       {13, "f17"}, {14, "f18"}, {16, "f19"},
      {17, "李四  赵六"}, {18, "3"},      {19, "f25"}, {20, "201203"}, {21, "f28"},
      {22, "f29"},     {23, "2012-04-01"}};
  EXPECT_EQ(fields, expected);
}

TEST(OldRecords, ShortAndOddManuscriptLines) {
  // Ten fields: the rest read as empty. Empty sources are not written, except positions 11 to 14
  // and the two dates; a picture count that is no whole number and a bad date are left out.
  const ManuscriptRow row =
      lay_out_manuscript(gbk(manuscript_line({{1, "20120008"}, {2, "2012-13-45"}, {5, "题目"}}, 10)));
  std::map<int, std::string> fields;
  for (const FieldValue& v : new_manuscript_fields(row)) fields[v.position] = v.text;
  EXPECT_EQ(fields, (std::map<int, std::string>{{1, "20120008"}, {2, ""}, {5, "题目"}, {11, ""},
                                                {12, ""}, {13, ""}, {14, ""}, {23, ""}}));
  const ManuscriptRow pictures = lay_out_manuscript(gbk(manuscript_line({{1, "20120009"}, {24, "3张"}})));
  for (const FieldValue& v : new_manuscript_fields(pictures)) EXPECT_NE(v.position, 18);

  struct Case {
    const char* field;
    const char* code;
  };
  for (const Case& c : std::vector<Case>{{"2012年第03期", "201203"}, {"2009年第03 期", "200903"},
                                         {"201203", "201203"}, {"", ""}, {"2012年第3期", "20123"},
                                         {"第03期", "第03期"}})
    EXPECT_EQ(issue_code_of(c.field), c.code) << c.field;
  for (const char* n : {"20120001", "99999999"}) EXPECT_TRUE(is_manuscript_number(n)) << n;
  for (const char* n : {"2012001", "201200011", "2012000a", "", "２０１２０００１"})
    EXPECT_FALSE(is_manuscript_number(n)) << n;
}

TEST(OldRecords, ContentsFilesAndTheirCompanions) {
  EXPECT_EQ(issue_code_of_contents_file("201203ml.rec"), "201203");
  EXPECT_EQ(issue_code_of_contents_file("x201203ML.REC"), "201203");
  EXPECT_EQ(issue_code_of_contents_file("期刊201203ml.rec"), "201203");
  EXPECT_FALSE(issue_code_of_contents_file("20123ml.rec"));
  EXPECT_FALSE(issue_code_of_contents_file("ml.rec"));
  EXPECT_EQ(companion_name("201203ML.rec"), "201203db.doc");

  EXPECT_EQ(contents_numbers(gbk_each({"  20120001 论文一 ", "", "   ", "20120002", "2012"})),
            (Lines{"20120001", "20120002", "2012"}));

  for (auto [n, text] : std::vector<std::pair<int, const char*>>{
           {1, "1"}, {9, "9"}, {10, "010"}, {12, "012"}, {99, "099"}, {100, "00100"}})
    EXPECT_EQ(order_text(n), text) << n;

  // Three header lines; then the first 4 bytes of each line go, and what is left is an article
  // ("  "), the end ("--") or a heading. A line of 4 bytes or fewer is an empty heading.
  const IssueContents c = read_issue_contents(gbk_each({
      "目    录", "  二〇一二年第三期", "",
      "0001  前言",          // an article above every heading
      "    研究论文  ",       // heading, trimmed
      "一、  论文一", "二、  论文二",
      "abc",                  // empty heading
      "    综述",
      "三、  论文三",
      "    ------",          // the end
      "四、  论文四", "    不读"}));
  EXPECT_EQ(c.headings, (Lines{"研究论文", "", "综述"}));
  ASSERT_EQ(c.articles.size(), 4u);
  EXPECT_EQ(c.articles[0].n, 1);
  EXPECT_FALSE(c.articles[0].heading);
  EXPECT_EQ(c.articles[1].heading, "研究论文");
  EXPECT_EQ(c.articles[2].heading, "研究论文");
  EXPECT_EQ(c.articles[3].n, 4);
  EXPECT_EQ(c.articles[3].heading, "综述");
  // Without an end line the file ends the contents.
  EXPECT_EQ(read_issue_contents(gbk_each({"a", "b", "c", "    甲", "0001  论文"})).articles.size(), 1u);

  // The four bytes are the file's own: a malformed byte among them is one byte, and a character
  // cut by the border goes with them. Neither turns an article into a heading or back.
  const IssueContents odd = read_issue_contents({
      "a", "b", "c",
      "1\xFF  " + gbk("研究论文"),       // heading after a malformed byte
      "0\x81. " + gbk("  论文一"),       // article after a malformed byte
      "12." + gbk("综述") + "\xFF",      // 综 cut by the border; a malformed byte at the end
      "\x81\x30\x81\x30" + gbk("  论文二"),  // a four-byte character fills the four bytes
  });
  EXPECT_EQ(odd.headings, (Lines{"研究论文", "述\xEF\xBF\xBD"}));
  ASSERT_EQ(odd.articles.size(), 2u);
  EXPECT_EQ(odd.articles[0].heading, "研究论文");
  EXPECT_EQ(odd.articles[1].heading, "述\xEF\xBF\xBD");
  EXPECT_EQ(contents_numbers({"2012000\x81" + gbk("一"), "\xD5\xC5" + std::string("2012000")}),
            (Lines{"2012000", "张201200"}));
}

TEST(OldRecords, FeeLinesAreTakenUntrimmed) {
  const OldFee fee = parse_fee_line(gbk("2012-3-7;20120001; 张三 ;版面费;300.50;钱会计"));
  EXPECT_EQ(fee.date, "2012-03-07");
  EXPECT_EQ(fee.number, "20120001");
  EXPECT_EQ(fee.author, " 张三 ");
  EXPECT_EQ(fee.kind, "版面费");
  EXPECT_EQ(fee.amount, "300.50");
  EXPECT_EQ(fee.handler, "钱会计");
  const OldFee short_line = parse_fee_line(gbk("三月;20120002;李四"));
  EXPECT_EQ(short_line.date, "");
  EXPECT_EQ(short_line.number, "20120002");
  EXPECT_EQ(short_line.kind, "");
  EXPECT_EQ(short_line.handler, "");

  // Taken: a manuscript number and every field up to the amount; an expense line may lack its
  // handler. Not taken: a line cut before its amount, a number of other than eight digits.
  struct Case {
    const char* line;
    bool whole;
  };
  for (const Case& c : std::vector<Case>{{"2012-3-7;20120001;张三;版面费;300", true},
                                         {"2012-3-7;20120001;张三;审稿费;80;钱会计", true},
                                         {"2012-3-7;20120001;张三;版面费", false},
                                         {"2012-3-7;2012000", false},
                                         {"2012-3-7;2012000;张三;版面费;300", false},
                                         {"2012-3-7; 20120001;张三;版面费;300", false},
                                         {"\xff\x01;;\x80", false}})
    EXPECT_EQ(is_whole_fee_line(parse_fee_line(gbk_or_bytes(c.line))), c.whole) << c.line;
}

}  // namespace
