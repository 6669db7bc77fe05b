// The six programs start as a user or a launcher starts them: the checked programs end silently on
// a wrong command line, and each shows its first window with its caption and size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/database.h"
#include "common/launch.h"
#include "common/schema.h"
#include "console/hublo.h"
#include "correspondence/lettrin.h"
#include "fees/tollux.h"
#include "legacy_import/migrel.h"
#include "manuscripts/mavrel.h"
#include "platform/ui/messages.h"
#include "platform/core/processes.h"
#include "platform/core/program.h"
#include "tests/support/program_folder.h"
#include "test_paths.h"
#include "update/updrel.h"
#include "tests/support/window_test_main.h"

namespace {

struct ProgramEnded {
  int code;
  // The window that was up when the program ended itself (updrel ends from its window's run).
  QString caption;
  QSize size;
};

// Runs a program's start-up in this process with a fake command line; end_program throws.
struct InProcess {
  InProcess() {
    platform::set_end_program_handler([](int code) {
      ProgramEnded ended{code, {}, {}};
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !w->windowTitle().isEmpty()) {
          ended.caption = w->windowTitle();
          ended.size = w->size();
        }
      throw ended;
    });
    // Notices a window gives on an empty database ("没有发信记录！") are acknowledged.
    platform::set_message_handler([](const QString&, int, const QString&) { return platform::ANSWER_OK; });
  }
  ~InProcess() {
    platform::reset_end_program_handler();
    platform::reset_message_handler();
  }

  static void set_words(const std::vector<std::string>& words) {
    std::vector<std::string> args{"program"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    platform::set_command_line(static_cast<int>(argv.size()), argv.data());
  }
};

struct UsageRow {
  std::string operator_name, rights, action;
};

std::vector<UsageRow> usage_rows() {
  common::DatabasePair pair(common::Program::hublo);
  EXPECT_TRUE(common::open_database(pair, common::mode_read_only));
  std::vector<UsageRow> rows;
  auto& rs = pair.recordset;
  EXPECT_TRUE(rs.open_table_ordered("t_syjl", "r_id asc"));
  for (int i = rs.record_count(); i > 0; --i) {
    rows.push_back({rs.read_field(2), rs.read_field(3), rs.read_field(4)});
    rs.next_record();
  }
  common::close_database(pair);
  return rows;
}

// An operator row, as the console's set-up or settings would store it.
void add_operator(const char* name, const char* position, const char* rights) {
  common::DatabasePair pair(common::Program::hublo);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  auto& rs = pair.recordset;
  ASSERT_TRUE(rs.open_recordset("t_caozuozhe", "t_bianhao=0"));
  ASSERT_TRUE(rs.add_record());
  ASSERT_TRUE(rs.write_field("t_xingming", name));
  ASSERT_TRUE(rs.write_field("t_zhiwei", position));
  ASSERT_TRUE(rs.write_field("t_quanxian", rights));
  ASSERT_TRUE(rs.update_record());
  common::close_database(pair);
}

int visible_windows() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) ++n;
  return n;
}

// What a start-up routine did: the code it ended with (or -1 when it returned) and the caption and
// size of the window it showed, which the test closes again.
struct Outcome {
  int end_code = -1;
  QString caption;
  QSize size;
  bool showed = false;
};

Outcome run_start(const std::function<int()>& start) {
  Outcome out;
  // Owned here, so a start-up that returns without running a loop leaves no timer behind. It looks
  // for the window until one shows (a start-up may do its work before showing anything), closes it
  // as a user would, and gives up after a while so a window that never shows fails the test
  // instead of hanging it.
  QTimer timer;
  int tries = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->isWindow() && !w->windowTitle().isEmpty()) shown = w;
    if (!shown) {
      if (++tries > 1500) timer.stop();
      return;
    }
    timer.stop();
    out.showed = true;
    out.caption = shown->windowTitle();
    out.size = shown->size();
    try {
      shown->close();
    } catch (const ProgramEnded& e) {
      out.end_code = e.code;
      shown->hide();
    }
  });
  timer.start(10);
  try {
    start();
  } catch (const ProgramEnded& e) {
    out.end_code = e.code;
    if (!out.showed && !e.caption.isEmpty()) {
      out.showed = true;
      out.caption = e.caption;
      out.size = e.size;
    }
  }
  return out;
}

class Startup : public test_support::ProgramFolderTest {
 protected:
  InProcess in_process;
};

const std::string token = common::manuscript_launch_token;
const std::string fee = common::fee_launch_token;
const std::string pending = common::pending_letters_mode_word;
const std::string sentlog = common::sent_log_mode_word;

struct Refused {
  const char* program;
  std::vector<std::string> words;
};

TEST_F(Startup, WrongCommandLinesEndSilently) {
  std::string lower_token = token;
  lower_token[0] = static_cast<char>(std::tolower(lower_token[0]));
  const std::vector<Refused> cases = {
      {"mavrel", {}},
      {"mavrel", {"zhang"}},
      {"mavrel", {"zhang", "管理员"}},
      {"mavrel", {"zhang", "管理员", lower_token}},
      {"mavrel", {"zhang", "管理员", fee}},
      {"mavrel", {"zhang", token, "管理员"}},
      {"mavrel", {"zhang san", "管理员", token}},  // a blank in the name shifts the token
      {"tollux", {}},
      {"tollux", {"zhang"}},
      {"tollux", {"zhang", token}},
      {"tollux", {"zhang", fee, "more"}},
      {"tollux", {"zhang san", fee}},
      {"lettrin", {"zhang"}},
      {"lettrin", {"zhang", "pdltr"}},
      {"lettrin", {"zhang", pending, sentlog}},
      {"lettrin", {"zhang san", sentlog}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " with " + std::to_string(c.words.size()) + " words");
    InProcess::set_words(c.words);
    const std::string p = c.program;
    Outcome out = run_start([&] {
      if (p == "mavrel") return manuscripts::start_manuscript_program();
      if (p == "tollux") return fees::run_fee_program();
      return correspondence::start_correspondence();
    });
    EXPECT_FALSE(out.showed);
    // mavrel and tollux end the program; lettrin's start-up returns 0 and the program ends.
    if (p != "lettrin") {
      EXPECT_EQ(out.end_code, 0);
    }
    EXPECT_EQ(visible_windows(), 0);
  }
  EXPECT_TRUE(usage_rows().empty());
}

TEST_F(Startup, EachProgramShowsItsFirstWindow) {
  struct Case {
    std::vector<std::string> words;
    std::function<int()> start;
    QString caption;
    QSize size;
  };
  const std::vector<Case> cases = {
      {{}, console::run_console, "登录稿件管理系统", {340, 243}},
      {{"zhang", "管理员", token, "extra"}, manuscripts::start_manuscript_program, "稿件管理", {662, 496}},
      // With no letter waiting the pending-letters window says so and never shows.
      {{"zhang", pending},
       [this] {
         std::ofstream(folder.file("tmp/sghz20240001.txt"), std::ios::binary) << "a@b.org\r\n";
         return correspondence::start_correspondence();
       },
       "待处理信件",
       {707, 502}},
      {{"zhang", sentlog}, correspondence::start_correspondence, "发信记录", {521, 591}},
      {{"zhang", fee}, fees::run_fee_program, "费用管理", {785, 555}},
      // migrel asks for the old installation's folder before its own window shows.
      {{}, legacy_import::run_import_program, "旧版位置", {380, 265}},
      {{}, update::run_update_program, "Merovane更新", {439, 321}},
  };
  // A set-up office: on an empty operator table hublo would first run its set-up over the login.
  add_operator("zhang", "管理员", "管理员");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption.toStdString());
    InProcess::set_words(c.words);
    Outcome out = run_start(c.start);
    EXPECT_TRUE(out.showed);
    EXPECT_EQ(out.caption, c.caption);
    EXPECT_EQ(out.size, c.size);
  }
}

TEST_F(Startup, CheckedProgramsLogTheirStartAndEnd) {
  InProcess::set_words({"zhang", "建档员", token});
  EXPECT_EQ(run_start(manuscripts::start_manuscript_program).end_code, 0);
  InProcess::set_words({"zhang", fee});
  run_start(fees::run_fee_program);
  InProcess::set_words({"zhang", pending});
  run_start(correspondence::start_correspondence);
  InProcess::set_words({"zhang", sentlog});
  run_start(correspondence::start_correspondence);

  const auto rows = usage_rows();
  ASSERT_EQ(rows.size(), 8u);
  const std::vector<std::vector<std::string>> expected = {
      {"zhang", "", "进行稿件管理"},   {"zhang", "建档员", "结束稿件登记"},
      {"zhang", "", "进行费用管理"},   {"zhang", "", "结束费用管理"},
      {"zhang", "", "处理待发信件"},   {"zhang", "", "结束信件处理"},
      {"zhang", "", "查阅发信记录"},   {"zhang", "", "结束浏览发信记录"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].operator_name, expected[i][0]) << i;
    EXPECT_EQ(rows[i].rights, expected[i][1]) << i;
    EXPECT_EQ(rows[i].action, expected[i][2]) << i;
  }
}

// Once operators are on file, a valid launch word with an unknown operator (or, for mavrel, other
// rights than the operator's) ends the program as silently as a wrong word.
TEST_F(Startup, UnknownOperatorIsRefusedOnceOperatorsExist) {
  add_operator("li", "编辑", "建档员");
  InProcess::set_words({"zhang", "建档员", token});
  EXPECT_FALSE(run_start(manuscripts::start_manuscript_program).showed);
  InProcess::set_words({"li", "管理员", token});
  EXPECT_FALSE(run_start(manuscripts::start_manuscript_program).showed);
  InProcess::set_words({"zhang", fee});
  EXPECT_FALSE(run_start(fees::run_fee_program).showed);
  InProcess::set_words({"zhang", sentlog});
  EXPECT_FALSE(run_start(correspondence::start_correspondence).showed);
  InProcess::set_words({"li", "建档员", token});
  EXPECT_TRUE(run_start(manuscripts::start_manuscript_program).showed);
  InProcess::set_words({"li", fee});
  EXPECT_TRUE(run_start(fees::run_fee_program).showed);
}

// The built executables themselves: a wrong command line ends at once with code 0 and no output.
TEST_F(Startup, RealProgramsEndSilentlyOnWrongWords) {
  const std::vector<std::pair<QString, QStringList>> cases = {
      {"manuscripts/mavrel", {}},
      {"manuscripts/mavrel", {"zhang", "管理员", "msrk"}},
      {"fees/tollux", {"zhang"}},
      {"correspondence/lettrin", {"zhang", "x"}},
  };
  for (const auto& [path, args] : cases) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("OFFICE_PROGRAM_FOLDER", QString::fromStdString(folder.path()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QString(OFFICE_BINARY_DIR) + "/" + path, args);
    ASSERT_TRUE(p.waitForFinished(30000)) << path.toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(p.readAllStandardError().isEmpty());
  }
  EXPECT_TRUE(usage_rows().empty());
}

}  // namespace
