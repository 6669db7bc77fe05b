// The update run with no window: run_update reports through a display that only records what it is
// told, against a web server on 127.0.0.1. This program links the update's core and no widgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/program.h"
#include "tests/support/file_bytes.h"
#include "tests/support/http_server.h"
#include "tests/support/program_folder.h"
#include "tests/support/scoped_env.h"
#include "update/update_run.h"

namespace {

using test_support::names_in;
using test_support::read_bytes;
using test_support::write_bytes;
using Strings = std::vector<std::string>;

struct ProgramEnded {
  int code;
};

const std::string files_path = "/zodo/quenmar/";
const std::string list_path = files_path + "gxlb.txt";

// Every call of the run on its display, in order, as one line each.
struct RecordingDisplay : update::UpdateDisplay {
  Strings calls;
  void set_status(const std::string& caption) override { calls.push_back("status " + caption); }
  void refresh_status() override { calls.push_back("refresh"); }
  void list_files(const Strings& names) override {
    std::string line = "list";
    for (const auto& n : names) line += " " + n;
    calls.push_back(line);
  }
  void show_bar(int maximum) override { calls.push_back("bar 0/" + std::to_string(maximum)); }
  void set_bar_position(int position) override { calls.push_back("bar " + std::to_string(position)); }
  void hide_bar() override { calls.push_back("bar hidden"); }
};

class UpdateCore : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    platform::set_end_program_handler([](int code) { throw ProgramEnded{code}; });
    ASSERT_TRUE(server.started());
    server_setting.set(server.address());
    write_bytes(folder.file("mavrel"), "old mavrel", 0755);
    write_bytes(folder.file("hublo"), "old hublo", 0750);
    write_bytes(folder.file("ver.txt"), "1");
    server.put(list_path, "2;hublo;ver.txt;mavrel\r\n1;tollux\r\n");
    server.put(files_path + "hublo", "new hublo");
    server.put(files_path + "ver.txt", "2");
  }
  void TearDown() override { platform::reset_end_program_handler(); }

  // Runs the update to its end; gives the exit code.
  int run() {
    try {
      update::run_update(display);
    } catch (const ProgramEnded& e) {
      return e.code;
    }
    ADD_FAILURE() << "run_update returned";
    return -1;
  }

  test_support::HttpServer server;
  test_support::ScopedEnv server_setting{"OFFICE_UPDATE_SERVER"};
  RecordingDisplay display;
};

TEST_F(UpdateCore, ACompleteRunShowsEachStepAndReplacesTheFiles) {
  server.put(files_path + "mavrel", "new mavrel");

  EXPECT_EQ(run(), 0);
  EXPECT_EQ(display.calls,
            (Strings{"status 查找可用更新……", "list hublo ver.txt mavrel", "bar 0/3",
                     "status 准备下载……", "status 正在下载 hublo", "bar 1", "status 正在下载 ver.txt",
                     "bar 2", "status 正在下载 mavrel", "bar 3", "status 准备更新……",
                     "status 准备更新 hublo", "bar 1", "status 准备更新 mavrel", "bar 2",
                     "status 准备更新 ver.txt", "bar 3", "bar hidden", "status 更新完毕！", "refresh"}));
  EXPECT_EQ(read_bytes(folder.file("hublo")), "new hublo");
  EXPECT_EQ(read_bytes(folder.file("mavrel")), "new mavrel");
  EXPECT_EQ(read_bytes(folder.file("ver.txt")), "2");
  EXPECT_EQ(test_support::mode_of(folder.file("hublo")), 0750u);
  // The run lock is let go before the program ends: nothing but the list stays in tmp\.
  EXPECT_EQ(names_in(folder.tmp()), Strings{"gxlb.txt"});
}

// The last listed file is not served: the run stops on its caption with the folder as it was and
// none of its downloads left behind.
TEST_F(UpdateCore, AFailedDownloadStopsOnItsCaptionAndChangesNothing) {
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(display.calls,
            (Strings{"status 查找可用更新……", "list hublo ver.txt mavrel", "bar 0/3",
                     "status 准备下载……", "status 正在下载 hublo", "bar 1", "status 正在下载 ver.txt",
                     "bar 2", "status 正在下载 mavrel", "status 下载失败 mavrel", "refresh"}));
  EXPECT_EQ(read_bytes(folder.file("hublo")), "old hublo");
  EXPECT_EQ(read_bytes(folder.file("mavrel")), "old mavrel");
  EXPECT_EQ(read_bytes(folder.file("ver.txt")), "1");
  EXPECT_EQ(names_in(folder.tmp()), Strings{"gxlb.txt"});
  EXPECT_EQ(server.requested_paths(),
            (Strings{list_path, files_path + "hublo", files_path + "ver.txt", files_path + "mavrel"}));
}

}  // namespace
