// Launch words, launches and the command-line checks of the started programs.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/database.h"
#include "common/launch.h"
#include "common/schema.h"
#include "tests/support/program_folder.h"

namespace {

using Words = std::vector<std::string>;
using common::LettrinMode;

// Each launch and tool mode word must be ASCII letters only, use both cases, and differ from all
// others once folded to lower case; an all-lowercase word fails the mixed-case check.
TEST(LaunchWords, AreMixedCaseAsciiLettersAllDifferentIgnoringCase) {
  std::vector<std::string> words = {common::manuscript_launch_token, common::fee_launch_token,
                                    common::contact_launch_token, common::pending_letters_mode_word,
                                    common::sent_log_mode_word};
  for (const auto& tool : common::tool_launches) words.push_back(tool.tool_mode_word);
  std::set<std::string> folded;
  for (const std::string& w : words) {
    bool upper = false, lower = false;
    for (unsigned char ch : w) {
      ASSERT_TRUE(std::isalpha(ch) && ch < 0x80) << w;
      upper |= std::isupper(ch) != 0;
      lower |= std::islower(ch) != 0;
    }
    EXPECT_TRUE(upper && lower) << w;
    std::string f;
    for (unsigned char ch : w) f += static_cast<char>(std::tolower(ch));
    // insert returns false when the lowercase form is already in folded, that is, a
    // case-insensitive duplicate.
    EXPECT_TRUE(folded.insert(f).second) << w << " equals another word when case is ignored";
  }
  // The lengths the launchers and the outside programs agree on.
  EXPECT_EQ(std::string(common::manuscript_launch_token).size(), 4u);
  EXPECT_EQ(std::string(common::pending_letters_mode_word).size(), 5u);
  EXPECT_EQ(std::string(common::sent_log_mode_word).size(), 4u);
  const Words menus = {"稿件处置", "打印作者地址", "作者邮件地址", "网页",     "文章摘要",
                       "催审转审", "统计",         "稿件送审",     "稿件摘要", "稿件信息",
                       "初拟目录", "定制目录",     "期刊目次",     "审回登记"};
  // lengths[i] is the expected length of the mode word for menus[i]; both lists have 14 entries,
  // and the words are ASCII, so size counts letters.
  const std::vector<std::size_t> lengths = {4, 6, 4, 4, 4, 3, 2, 4, 4, 4, 4, 4, 4, 4};
  for (std::size_t i = 0; i < menus.size(); ++i) {
    const common::ToolLaunch* tool = common::find_tool_launch(menus[i]);
    ASSERT_NE(tool, nullptr) << menus[i];
    EXPECT_EQ(std::string(tool->tool_mode_word).size(), lengths[i]) << menus[i];
  }
  // A menu entry with no tool gives nullptr.
  EXPECT_EQ(common::find_tool_launch("退出"), nullptr);
}

// One command line and its expected outcome; operator_name and rights are compared only when the
// line is accepted.
struct Case {
  Words words;
  bool accepted = false;
  std::string operator_name = {}, rights = {};
};

TEST(CommandLineCheck, Mavrel) {
  const std::string t = common::manuscript_launch_token;
  // Name, rights and the exact token must be words one to three, and further words are allowed;
  // each argument is one word, so a blank inside name or rights is refused, and empty rights are
  // refused.
  const std::vector<Case> cases = {
      {{"张三", "管理员", t}, true, "张三", "管理员"},
      {{"张三", "查阅员", t, "extra"}, true, "张三", "查阅员"},  // at least three words
      {{}, false},
      {{"张三", "管理员"}, false},
      {{"张", "三", "管理员", t}, false},     // a name with a blank pushes the token to word 4
      {{"张 三", "管理员", t}, false},        // the same, given as one argument
      {{"张三", "管 理员", t}, false},        // rights with a blank
      {{t, "张三", "管理员"}, false},         // token in another position
      {{"张三", "管理员", "msrk"}, false},    // case differs
      {{"张三", "管理员", t + "x"}, false},
      {{"张三", "", t}, false},               // empty rights vanish from the command line
  };
  for (const Case& c : cases) {
    auto line = common::check_mavrel_command_line(c.words);
    ASSERT_EQ(line.has_value(), c.accepted) << ::testing::PrintToString(c.words);
    if (line) {
      EXPECT_EQ(line->operator_name, c.operator_name);
      EXPECT_EQ(line->rights, c.rights);
    }
  }
}

TEST(CommandLineCheck, Tollux) {
  const std::string t = common::fee_launch_token;
  // Exactly two words, name then token; a trailing blank on the name is dropped, so the name with
  // a blank after it is accepted as the plain name.
  const std::vector<Case> cases = {
      {{"张三", t}, true, "张三"},
      {{"张三", t, "extra"}, false},  // too many words
      {{"张", "三", t}, false},
      {{"张三 ", t}, true, "张三"},   // a trailing blank makes no word
      {{t}, false},
      {{t, "张三"}, false},
      {{"张三", "FETQ"}, false},
      {{"张三", common::manuscript_launch_token}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    auto line = common::check_tollux_command_line(c.words);
    ASSERT_EQ(line.has_value(), c.accepted) << ::testing::PrintToString(c.words);
    if (line) {
      EXPECT_EQ(line->operator_name, c.operator_name);
    }
  }
}

TEST(CommandLineCheck, LettrinChoosesItsWindowByTheModeWord) {
  const std::string pending = common::pending_letters_mode_word, sent = common::sent_log_mode_word;
  struct LettrinCase {
    Words words;
    bool accepted;
    // mode is compared only for accepted cases, so the refused cases leave it at its default.
    LettrinMode mode = LettrinMode::pending_letters;
  };
  // The second word chooses the window; a lowercase variant, a third word, the words reversed or
  // another program's token are refused.
  const std::vector<LettrinCase> cases = {
      {{"李四", pending}, true, LettrinMode::pending_letters},
      {{"李四", sent}, true, LettrinMode::sent_log},
      {{"李四", "pdltr"}, false, {}},
      {{"李 四", sent}, false, {}},
      {{"李四", sent, pending}, false, {}},
      {{sent, "李四"}, false, {}},
      {{"李四", common::fee_launch_token}, false, {}},
      {{"李四"}, false, {}},
  };
  for (const LettrinCase& c : cases) {
    auto line = common::check_lettrin_command_line(c.words);
    ASSERT_EQ(line.has_value(), c.accepted) << ::testing::PrintToString(c.words);
    if (line) {
      EXPECT_EQ(line->operator_name, "李四");
      EXPECT_EQ(line->lettrin_mode, c.mode);
    }
  }
}

// What a launcher builds is what the started program accepts, and a name with a blank is refused.
TEST(Launches, RoundTripThroughTheChecks) {
  test_support::TempProgramFolder folder;
  // Each launch built here must pass its program's check, and the same launch built with a blank
  // in the name must fail it.
  auto m = common::manuscript_launch("张三", "建档员");
  EXPECT_EQ(m.program, "mavrel");
  EXPECT_EQ(m.words, (Words{"张三", "建档员", common::manuscript_launch_token}));
  EXPECT_TRUE(common::check_mavrel_command_line(m.words));
  EXPECT_FALSE(common::check_mavrel_command_line(common::manuscript_launch("张 三", "建档员").words));

  auto f = common::fee_launch("张三");
  EXPECT_EQ(f.program, "tollux");
  EXPECT_TRUE(common::check_tollux_command_line(f.words));
  EXPECT_FALSE(common::check_tollux_command_line(common::fee_launch("张 三").words));

  // contact_launch gives the name then the contact token; guide_launch carries no words at all.
  EXPECT_EQ(common::contact_launch("张三").words, (Words{"张三", common::contact_launch_token}));
  EXPECT_EQ(common::guide_launch().program, "guidel");
  EXPECT_TRUE(common::guide_launch().words.empty());

  // mavrel's launches name the program in the program folder.
  for (auto mode : {LettrinMode::pending_letters, LettrinMode::sent_log}) {
    auto l = common::lettrin_launch("张三", mode);
    EXPECT_EQ(l.program, folder.path() + "/lettrin");
    auto line = common::check_lettrin_command_line(l.words);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->lettrin_mode, mode);
  }
  for (const auto& tool : common::tool_launches) {
    auto l = common::tool_launch(tool, "张三");
    EXPECT_EQ(l.program, folder.path() + "/" + tool.program);
    EXPECT_EQ(l.words, (Words{"张三", tool.tool_mode_word}));
  }
  // The help launch carries the single word use.
  EXPECT_EQ(common::help_launch(common::help_use_word).words, Words{"use"});
  EXPECT_EQ(common::update_launch().program, folder.path() + "/updrel");
  EXPECT_TRUE(common::update_launch().words.empty());
}

// The words reach the started program as separate arguments, untouched by any shell.
TEST(Launches, StartTheProgramWithItsWordsAsArguments) {
  test_support::TempProgramFolder folder;
  const std::string record = folder.file("tmp/args.txt");
  const std::string stub = folder.file("tollux");
  {
    // The stub writes each argument on its own line into a .part file and then renames it, so the
    // polling below never reads a half-written record.
    std::ofstream out(stub);
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << record << ".part\"\n"
        << "mv \"" << record << ".part\" \"" << record << "\"\n";
  }
  std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
  // A name holding a quote, semicolon, dollar sign and star must arrive unchanged, which fails if
  // a shell expands or splits it.
  ASSERT_TRUE(common::start_launch(common::fee_launch("o'k;$HOME*")));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 20 ms, for at most 10 seconds, until the stub's record appears.
  while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(record);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), std::string("o'k;$HOME*\n") + common::fee_launch_token + "\n");

  // start_launch reports failure when the program is not in the folder.
  EXPECT_FALSE(common::start_launch(common::guide_launch())) << "guidel is not in the folder";
}

class OperatorExists : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    // Each test opens the folder's database read-write for the mavrel pair before adding
    // operators.
    ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  }
  // Inserts one operator row, selecting with t_bianhao=0 first, with name and rights written; any
  // failed step fails the test.
  void add_operator(const std::string& name, const std::string& rights) {
    namespace op = common::schema::t_caozuozhe;
    auto& r = pair.recordset;
    ASSERT_TRUE(r.open_recordset(op::table, "t_bianhao=0") && r.add_record() &&
                r.write_field(op::t_xingming, name) && r.write_field(op::t_quanxian, rights) &&
                r.update_record())
        << r.last_error();
  }
  common::DatabasePair pair{common::Program::mavrel};
};

TEST_F(OperatorExists, AcceptsAnyoneUntilOperatorsAreOnFile) {
  using R = common::OperatorCheck;
  // While no operator rows exist, any name with or without rights is accepted.
  EXPECT_EQ(common::check_operator(pair.recordset, "谁都行"), R::accepted);
  EXPECT_EQ(common::check_operator(pair.recordset, "谁都行", std::string("管理员")), R::accepted);

  add_operator("张三", common::schema::rights_administrator);
  add_operator("李四", common::schema::rights_clerk);
  add_operator("李四", common::schema::rights_reader);  // names need not be unique
  EXPECT_EQ(common::check_operator(pair.recordset, "张三"), R::accepted);
  EXPECT_EQ(common::check_operator(pair.recordset, "王五"), R::refused);
  // A name carrying quote characters is matched as a plain name and refused.
  EXPECT_EQ(common::check_operator(pair.recordset, "张三'or'1'='1"), R::refused);
  // With a name on two rows, two rights values pass and the administrator's is refused.
  EXPECT_EQ(common::check_operator(pair.recordset, "李四", std::string("查阅员")), R::accepted);
  EXPECT_EQ(common::check_operator(pair.recordset, "李四", std::string("建档员")), R::accepted);
  EXPECT_EQ(common::check_operator(pair.recordset, "李四", std::string("管理员")), R::refused);
  // Empty rights given explicitly are refused, unlike leaving the rights out.
  EXPECT_EQ(common::check_operator(pair.recordset, "张三", std::string("")), R::refused);

  common::close_database(pair);
  // On a closed pair the check returns failed instead of accepted or refused.
  EXPECT_EQ(common::check_operator(pair.recordset, "张三"), R::failed);
}

}  // namespace
