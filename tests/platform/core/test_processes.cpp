// Starting programs without a shell, finding and ending them, command-line words, end_program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/processes.h"
#include "platform/core/program.h"
#include "tests/support/program_folder.h"

namespace {

using Words = std::vector<std::string>;

class Processes : public test_support::ProgramFolderTest {
 protected:
  // A stub program that records its arguments one a line, then runs until it is ended.
  void make_stub(const std::string& name, const std::string& extra = "") {
    std::ofstream(folder.file(name)) << "#!/bin/sh\n" << extra
                                     << "out=\"$(dirname \"$0\")/" << name << ".args\"\n"
                                        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\n"
                                        "mv \"$out.part\" \"$out\"\n"
                                        "while :; do sleep 0.05; done\n";
    ::chmod(folder.file(name).c_str(), 0755);
  }
  // Waits for the stub's record of its arguments.
  std::optional<Words> recorded(const std::string& name) {
    for (int i = 0; i < 500; ++i) {
      if (auto data = platform::read_whole_file(folder.file(name + ".args"))) {
        Words words;
        std::size_t start = 0, nl;
        while ((nl = data->find('\n', start)) != std::string::npos) words.push_back(data->substr(start, nl - start)), start = nl + 1;
        return words;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
  // Copies of this test running at the same time have stubs of the same name in their own folders.
  std::vector<platform::ProcessInfo> running(const std::string& name) {
    std::vector<platform::ProcessInfo> found;
    for (const auto& p : platform::list_processes())
      if (p.executable == name && p.path.rfind(folder.path() + "/", 0) == 0) found.push_back(p);
    return found;
  }
};

TEST_F(Processes, RunPassesEveryWordUnchangedAndEndsByName) {
  make_stub("stubrec");
  const Words words = {"张三", "a b", "it's \"q\"", "x;y", "$HOME", "*", ""};
  ASSERT_TRUE(platform::run_command_line("stubrec.exe", words));
  // Detached through a second fork: nothing is left for us to collect.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(recorded("stubrec"), words);

  const auto found = running("stubrec");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, folder.file("stubrec"));

  EXPECT_EQ(platform::terminate_process("stubrec", 2000, "/nonexistent/folder"), 0);  // another folder
  EXPECT_EQ(platform::terminate_process("STUBREC.exe", 2000, folder.path()), 1);
  EXPECT_TRUE(running("stubrec").empty());
  EXPECT_EQ(platform::terminate_process("stubrec", 100, folder.path()), 0);
}

// A program is ended through its own file: a name of another letter case is another file, and a
// file that is not there runs nothing.
TEST_F(Processes, EndingTheProgramsOfAFileGoesByTheFileItself) {
  make_stub("stubfile");
  ASSERT_TRUE(platform::run_command_line("stubfile", {}));
  ASSERT_TRUE(recorded("stubfile"));
  make_stub("STUBFILE");
  EXPECT_EQ(platform::terminate_programs_of_file("STUBFILE", 200), 0);
  EXPECT_EQ(platform::terminate_programs_of_file("Stubfile", 200), 0);
  EXPECT_EQ(running("stubfile").size(), 1u);
  EXPECT_EQ(platform::terminate_programs_of_file("stubfile", 2000), 1);
  EXPECT_TRUE(running("stubfile").empty());
}

TEST_F(Processes, AProcessThatIgnoresTheRequestIsKilledAfterTheGraceTime) {
  make_stub("stubdeaf", "trap '' TERM\n");
  ASSERT_TRUE(platform::run_command_line(folder.file("stubdeaf"), {}));
  ASSERT_TRUE(recorded("stubdeaf"));
  const auto found = running("stubdeaf");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(platform::terminate_process(found[0], 200));
  EXPECT_TRUE(running("stubdeaf").empty());
  EXPECT_FALSE(platform::terminate_process(found[0], 200));  // no longer there
}

TEST_F(Processes, AMissingProgramFailsQuietly) {
  std::ofstream(folder.file("notexec")) << "#!/bin/sh\n";
  EXPECT_FALSE(platform::run_command_line("almanor.exe", {"x"}));
  EXPECT_FALSE(platform::run_command_line("tmp\\nothing", {}));
  EXPECT_FALSE(platform::run_command_line("notexec", {}));
  EXPECT_FALSE(platform::run_command_line("", {}));
  // A bare name that is not in the program folder is looked for in PATH.
  EXPECT_TRUE(platform::run_command_line("true", {}));
}

TEST(CommandLine, WordsAreSplitAtBlanks) {
  const char* argv[] = {"/x/mavrel", "张三", "管 理员", "  Tok  ", ""};
  platform::set_command_line(5, const_cast<char**>(argv));
  EXPECT_EQ(platform::command_line_words(), (Words{"张三", "管", "理员", "Tok"}));
  platform::set_command_line(1, const_cast<char**>(argv));
  EXPECT_TRUE(platform::command_line_words().empty());
}

TEST(EndProgram, GoesThroughTheHandlerAndNeverReturns) {
  struct Ended {
    int code;
  };
  platform::set_end_program_handler([](int code) { throw Ended{code}; });
  try {
    platform::end_program(7);
  } catch (const Ended& e) {
    EXPECT_EQ(e.code, 7);
  }
  // A handler that returns does not keep the program alive.
  platform::set_end_program_handler([](int) {});
  EXPECT_EXIT(platform::end_program(3), testing::ExitedWithCode(3), "");
  platform::reset_end_program_handler();
  EXPECT_EXIT(platform::end_program(0), testing::ExitedWithCode(0), "");
}

}  // namespace
