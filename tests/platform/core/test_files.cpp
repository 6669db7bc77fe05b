// The program folder, paths, wildcard searches, atomic writes and GBK line files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/run_lock.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class Files : public test_support::ProgramFolderTest {
 protected:
  void put(const std::string& relative, const std::string& bytes) {
    std::ofstream(folder.file(relative), std::ios::binary) << bytes;
  }
  std::set<std::string> names_in(const std::string& relative) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.file(relative))) names.insert(e.path().filename().string());
    return names;
  }
};

TEST_F(Files, ProgramFolderAndNativePaths) {
  const std::string base = folder.path();
  EXPECT_EQ(platform::program_folder(), base);
  EXPECT_EQ(platform::native_path("data\\qkssjk.mdb"), base + "/data/qkssjk.mdb");
  EXPECT_EQ(platform::native_path("userid.rec"), base + "/userid.rec");
  EXPECT_EQ(platform::native_path("/srv/old\\dat\\2001.rec"), "/srv/old/dat/2001.rec");
  EXPECT_EQ(platform::native_path(""), base);

  // Without the override the programs' own folder is the folder of the running executable.
  ::unsetenv("OFFICE_PROGRAM_FOLDER");
  char exe[PATH_MAX] = {};
  ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_EQ(platform::program_folder(), fs::path(exe).parent_path().string());
  ::setenv("OFFICE_PROGRAM_FOLDER", base.c_str(), 1);
}

TEST_F(Files, DrivePathsLieInTheFolderOfTheirDriveSetting) {
  const std::string base = folder.path();
  // No setting for the drive: nothing is found there, and nothing can be made there, not even a
  // file the program folder happens to hold under that name.
  fs::create_directories(folder.file("d:/稿件"));
  put("d:/稿件/意见.doc", "in the program folder");
  EXPECT_FALSE(platform::file_exists("d:\\稿件\\意见.doc"));
  EXPECT_FALSE(platform::read_whole_file("d:\\稿件\\意见.doc"));
  EXPECT_FALSE(platform::write_whole_file("d:\\qkssjk.mdb", "x"));
  EXPECT_FALSE(platform::copy_file(folder.file("d:/稿件/意见.doc"), "d:\\copy.doc"));

  // Environment, then settings.ini; a relative folder lies in the program folder.
  fs::create_directories(folder.file("shared/稿件"));
  put("shared/稿件/意见.doc", "opinion");
  ::setenv("OFFICE_DRIVE_D", (base + "/shared/").c_str(), 1);
  EXPECT_EQ(platform::native_path("d:\\稿件\\意见.doc"), base + "/shared/稿件/意见.doc");
  EXPECT_EQ(platform::native_path("D:/稿件"), base + "/shared/稿件");
  EXPECT_EQ(platform::native_path("d:"), base + "/shared");
  EXPECT_EQ(platform::read_whole_file("d:\\稿件\\意见.doc"), "opinion");
  EXPECT_TRUE(platform::copy_file("d:\\稿件\\意见.doc", "d:\\备份.doc"));
  EXPECT_TRUE(fs::exists(folder.file("shared/备份.doc")));
  ::unsetenv("OFFICE_DRIVE_D");
  put("settings.ini", "[office]\ndrive_e=edrive\n");
  EXPECT_EQ(platform::native_path("e:\\x.doc"), base + "/edrive/x.doc");
  EXPECT_EQ(platform::native_path("tmp\\x.doc"), base + "/tmp/x.doc");  // no drive: as before

  // ".." at a drive's root stays there, as on Windows: a letter cannot reach beyond the drive's
  // folder. A share of another machine is no local folder.
  ::setenv("OFFICE_DRIVE_D", (base + "/shared").c_str(), 1);
  put("secret.txt", "outside the drive");
  const std::pair<const char*, std::string> resolved[] = {
      {"d:..\\secret.txt", base + "/shared/secret.txt"},
      {"d:\\稿件\\..\\..\\..\\secret.txt", base + "/shared/secret.txt"},
      {"d:/稿件/./意见.doc", base + "/shared/稿件/意见.doc"},
      {"d:\\稿件\\..\\稿件\\意见.doc", base + "/shared/稿件/意见.doc"},
      {"d:..", base + "/shared"},
  };
  for (const auto& [windows, native] : resolved) EXPECT_EQ(platform::native_path(windows), native) << windows;
  EXPECT_FALSE(platform::read_whole_file("d:..\\secret.txt"));
  EXPECT_EQ(platform::read_whole_file("d:\\稿件\\..\\..\\稿件\\意见.doc"), "opinion");
  for (const char* share : {"\\\\server\\share\\意见.doc", "//server/share/意见.doc"}) {
    EXPECT_EQ(platform::native_path(share).rfind(platform::no_drive_folder, 0), 0u) << share;
    EXPECT_FALSE(platform::write_whole_file(share, "x")) << share;
  }
  ::unsetenv("OFFICE_DRIVE_D");
}

TEST(Wildcards, WindowsRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const std::vector<Case> cases = {
      {"sghz*.txt", "sghz20240001.txt", true}, {"sghz*.txt", "SGHZ1.TXT", true},  // case ignored
      {"sghz*.txt", "sghz.txt", true},         {"sghz*.txt", "qstz1.txt", false},
      {"sghz*.txt", "sghz1.txt.bak", false},   {"*.txt", "a.b.txt", true},
      {"2???.rec", "2012.rec", true},          {"2???.rec", "2012sr.rec", false},
      {"2???.rec", "20.rec", true},            {"2???sr.rec", "2012sr.rec", true},
      {"2???sr.rec", "2012zc.rec", false},     {"*ml.rec", "200401ml.rec", true},
      {"*ml.rec", "200401ML.REC", true},       {"*ml.rec", "ml.rec", true},
      {"a?c", "abc", true},                    {"a?c", "a.c", false},  // "?" never takes a dot
      {"a?c", "ac", false},                    {"*", "noext", true},
      {"*.*", "noext", true},                  {"*.", "noext", true},
      {"*.", "a.txt", false},                  {"张*.txt", "张三.txt", true},
      {"?.txt", "张.txt", true},  // one character, not one byte
  };
  for (const Case& c : cases) EXPECT_EQ(platform::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST_F(Files, FindFilesListsMatchingFilesSorted) {
  for (const char* name : {"sghz002.txt", "SGHZ001.TXT", "sghz003.txt.bak", "qstz001.txt", "sghz000.txt"}) put(std::string("tmp/") + name, "x");
  fs::create_directory(folder.file("tmp/sghz999.txt"));  // a folder is no file
  EXPECT_EQ(platform::find_files("tmp\\sghz*.txt"), (Lines{"SGHZ001.TXT", "sghz000.txt", "sghz002.txt"}));
  EXPECT_EQ(platform::find_files(folder.path() + "\\tmp\\qstz*.txt"), (Lines{"qstz001.txt"}));
  EXPECT_TRUE(platform::find_files("tmp\\xgtz*.txt").empty());
  EXPECT_TRUE(platform::find_files("missing\\*.txt").empty());
}

TEST_F(Files, WritesLeaveNoTemporaryFileBehind) {
  put("tmp/old.txt", "old content");
  ASSERT_TRUE(platform::write_whole_file("tmp\\old.txt", "new"));
  ASSERT_TRUE(platform::write_whole_file("tmp\\fresh.txt", std::string("a\0b", 3)));
  EXPECT_EQ(platform::read_whole_file("tmp\\old.txt"), "new");
  EXPECT_EQ(platform::read_whole_file("tmp\\fresh.txt"), std::string("a\0b", 3));
  EXPECT_EQ(platform::file_size("tmp\\fresh.txt"), 3);
  EXPECT_EQ(names_in("tmp"), (std::set<std::string>{"old.txt", "fresh.txt"}));

  EXPECT_FALSE(platform::write_whole_file("nofolder\\x.txt", "x"));
  EXPECT_FALSE(platform::read_whole_file("nofolder\\x.txt"));

  {
    platform::TextFileWriter w("tmp\\letter.txt");
    EXPECT_TRUE(w.write_line("a@b.cn"));
    EXPECT_TRUE(w.write_text("张三"));
    EXPECT_TRUE(w.write_line("先生"));
    EXPECT_FALSE(platform::file_exists("tmp\\letter.txt"));  // nobody sees half a letter
    EXPECT_TRUE(w.close());
  }
  EXPECT_EQ(platform::read_whole_file("tmp\\letter.txt"), "a@b.cn\r\n\xD5\xC5\xC8\xFD\xCF\xC8\xC9\xFA\r\n");
  {
    platform::TextFileWriter unclosed("tmp\\dropped.txt");
    unclosed.write_line("x");
  }
  {
    platform::TextFileWriter bad("tmp\\bad.txt");
    EXPECT_FALSE(bad.write_line("broken \xC3"));
    EXPECT_FALSE(bad.close());
  }
  EXPECT_EQ(names_in("tmp"), (std::set<std::string>{"old.txt", "fresh.txt", "letter.txt"}));
}

TEST_F(Files, CopyReplacesTheTargetAndKeepsPermissions) {
  put("tool", "#!/bin/sh\n");
  ::chmod(folder.file("tool").c_str(), 0755);
  put("tmp/tool", "older");
  ASSERT_TRUE(platform::copy_file("tool", "tmp\\tool"));
  EXPECT_EQ(platform::read_whole_file("tmp\\tool"), "#!/bin/sh\n");
  struct stat st;
  ASSERT_EQ(::stat(folder.file("tmp/tool").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);  // a replaced program stays executable

  fs::create_directory(folder.file("backup"));
  EXPECT_TRUE(platform::copy_into_folder("backup", "data\\qkssjk.mdb"));
  EXPECT_EQ(platform::file_size("backup\\qkssjk.mdb"), platform::file_size("data\\qkssjk.mdb"));
  EXPECT_FALSE(platform::copy_file("tmp\\missing", "tmp\\copy"));
  EXPECT_FALSE(platform::file_exists("tmp\\copy"));
  EXPECT_EQ(names_in("tmp"), std::set<std::string>{"tool"});

  EXPECT_TRUE(platform::rename_file("tmp\\tool", "tmp\\tool2"));
  EXPECT_TRUE(platform::delete_file("tmp\\tool2"));
  EXPECT_FALSE(platform::delete_file("tmp\\tool2"));
  EXPECT_TRUE(platform::is_directory("tmp"));
  EXPECT_FALSE(platform::file_exists("tmp"));
}

// Runs of one program on one folder: the first alone until it shares, the others beside it; the
// file goes with the last one to let go, and a run that meets a lock held alone waits its time.
TEST_F(Files, RunLockTellsARunWhetherOthersWorkOnTheFolder) {
  const std::string lock = "tmp\\.run.lock";
  {
    platform::RunLock first(lock);
    EXPECT_TRUE(first.alone());
    {
      platform::RunLock waiting(lock, 100);  // the first clears up alone: no lock within 100 ms
      EXPECT_FALSE(waiting.alone());
    }
    {
      test_support::ShortLockWaits short_waits(100);  // the run's own wait, cut to 100 ms
      platform::RunLock waiting(lock);
      EXPECT_FALSE(waiting.alone());
    }
    first.share();
    EXPECT_FALSE(first.alone());
    platform::RunLock second(lock);
    EXPECT_FALSE(second.alone());
    first.release();
    EXPECT_EQ(names_in("tmp"), std::set<std::string>{".run.lock"});
    second.release();
    EXPECT_TRUE(names_in("tmp").empty());
    platform::RunLock third(lock);  // a new file, and alone again
    EXPECT_TRUE(third.alone());
  }
  EXPECT_TRUE(names_in("tmp").empty());
  platform::RunLock nowhere("nofolder\\.run.lock");
  EXPECT_FALSE(nowhere.alone());
}

TEST_F(Files, GbkLinesSplitAtLineEnds) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"a\r\nb", {"a", "b"}},  // a last line without its line end still counts
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\r\n\r\n", {"a", "b", ""}},
      {"", {}},
      {"x\ry\r\n", {"x\ry"}},  // a lone CR is no line end
      {"\xD5\xC5\xC8\xFD\xCF\xC8\xC9\xFA\r\n\xFF;2001\r\n", {"张三先生", "\xEF\xBF\xBD;2001"}},
  };
  for (const Case& c : cases) {
    put("tmp/lines.txt", c.bytes);
    EXPECT_EQ(platform::read_gbk_lines("tmp\\lines.txt"), c.lines);
    platform::TextFileReader reader("tmp\\lines.txt");
    ASSERT_TRUE(reader.is_open());
    Lines read;
    while (!reader.at_end()) read.push_back(reader.read_line());
    EXPECT_EQ(read, c.lines);
    EXPECT_EQ(reader.read_line(), "");
  }
  EXPECT_EQ(platform::read_gbk_text("tmp\\lines.txt"), "张三先生\r\n\xEF\xBF\xBD;2001\r\n");
  EXPECT_FALSE(platform::read_gbk_lines("tmp\\none.txt"));
  EXPECT_FALSE(platform::TextFileReader("tmp\\none.txt").is_open());
}

}  // namespace
