// Pending-letter files: kinds by prefix, the recipient, mailability, the attachment marker, and
// letters written in GBK that a reader finds again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/stat.h>

#include "common/pending_letters.h"
#include "platform/core/files.h"
#include "platform/core/share.h"
#include "platform/core/text.h"
#include "tests/support/program_folder.h"
#include "tests/support/scoped_env.h"

namespace {

TEST(PendingLetters, KindsAreFoundByTheirPrefixInListingOrder) {
  struct Case {
    const char* number;
    const char* label;  // nullptr: no kind
  };
  const Case cases[] = {
      {"sghz20240012", "收稿回执"}, {"qstz0001", "请审通知"}, {"xgtz7", "修改通知"},
      {"lytz", "录用通知"},         {"tgtz-x", "退稿通知"},   {"fbtzabc", "发表通知"},
      {"SGHZ20240012", nullptr},    {"sgh", nullptr},         {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const common::LetterKind* kind = common::kind_of_letter(c.number);
    if (!c.label) {
      EXPECT_EQ(kind, nullptr);
      continue;
    }
    ASSERT_NE(kind, nullptr);
    EXPECT_STREQ(kind->label, c.label);
  }
  EXPECT_STREQ(common::kind_of_letter("sghz20240012")->subject, "您的投稿已收到");
}

TEST(PendingLetters, RecipientIsTheNameBeforeTheFirstLineWithGentleman) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(common::recipient_name(Lines{"a@b.cn", "张三先生/女士：", "  "}), "张三");
  EXPECT_EQ(common::recipient_name(Lines{"", "x", "y", "z", "李四先生：", "王五先生"}), "李四");
  EXPECT_EQ(common::recipient_name(Lines{"", "尊敬的作者：", "正文"}), "");
  EXPECT_EQ(common::recipient_name(Lines{"先生您好"}), "");
  EXPECT_EQ(common::recipient_name(Lines{}), "");
}

TEST(PendingLetters, MailableWhenLineOneHoldsAnAt) {
  EXPECT_TRUE(common::is_mailable("author@example.cn"));
  EXPECT_TRUE(common::is_mailable(" @ "));
  EXPECT_FALSE(common::is_mailable(""));
  EXPECT_FALSE(common::is_mailable("北京市海淀区"));
}

TEST(PendingLetters, AttachmentMarkerIsTheFirstDollarPairAfterLineOne) {
  struct Case {
    const char* text;
    std::optional<std::string> path;
    const char* body;
  };
  const Case cases[] = {
      {"a@b.cn\r\n请见附件$d:\\稿件\\意见.doc$。\r\n", "d:\\稿件\\意见.doc", "a@b.cn\r\n请见附件。\r\n"},
      // A "$" on line 1 does not count; further "$" after the pair stay plain text.
      {"$x$@b.cn\r\n费用$5$，另$6", "5", "$x$@b.cn\r\n费用，另$6"},
      {"a@b.cn\r\n只有一个$符号", std::nullopt, "a@b.cn\r\n只有一个$符号"},
      {"a@b.cn\r\n$$空路径", "", "a@b.cn\r\n空路径"},
      {"one line $a$", std::nullopt, "one line $a$"},
      {"a@b.cn\nbare LF $p$", "p", "a@b.cn\nbare LF "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(common::attachment_path(c.text), c.path);
    EXPECT_EQ(common::without_attachment_marker(c.text), c.body);
  }
}

class PendingLetterFiles : public test_support::ProgramFolderTest {};

TEST_F(PendingLetterFiles, WrittenInGbkUnderItsNumberAndFoundByKind) {
  const std::string text = "a@b.cn\r\n张三先生/女士：\r\n  来稿“题目”\r\n";
  ASSERT_TRUE(common::write_letter("sghz20240012", text));
  ASSERT_TRUE(common::write_letter("sghz20240013", "\r\n"));
  ASSERT_TRUE(common::write_letter("qstz0001", "x\r\n"));

  EXPECT_EQ(common::letter_path("sghz20240012"), folder.file("tmp/sghz20240012.txt"));
  const auto bytes = platform::read_whole_file(folder.file("tmp/sghz20240012.txt"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, *platform::to_gbk(text));

  auto found = common::find_letters(common::letter_kinds[0]);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"sghz20240012", "sghz20240013"}));
  EXPECT_EQ(common::find_letters(common::letter_kinds[1]), std::vector<std::string>{"qstz0001"});
  EXPECT_TRUE(common::find_letters(common::letter_kinds[2]).empty());

  // Nothing is left behind under a temporary name.
  EXPECT_EQ(platform::find_files(folder.file("tmp/*")).size(), 3u);
}

TEST_F(PendingLetterFiles, RewritingReplacesTheWholeLetter) {
  ASSERT_TRUE(common::write_letter("sghz1", std::string(5000, 'x')));
  ASSERT_TRUE(common::write_letter("sghz1", "short\r\n"));
  EXPECT_EQ(platform::read_whole_file(common::letter_path("sghz1")), std::optional<std::string>("short\r\n"));
}

TEST_F(PendingLetterFiles, AMissingFolderFailsWithoutAFile) {
  std::filesystem::remove_all(folder.tmp());
  EXPECT_FALSE(common::write_letter("sghz1", "x"));
  EXPECT_FALSE(platform::file_exists(common::letter_path("sghz1")));
}

// A letter names its attachment; only files of the office's folders that are not its own data go.
TEST_F(PendingLetterFiles, AttachmentsComeOnlyFromTheOfficesFolders) {
  namespace fs = std::filesystem;
  const std::string drive = folder.file("drive-d");
  fs::create_directories(drive + "/稿件");
  fs::create_directories(folder.file("tmp/稿件"));
  ASSERT_TRUE(platform::write_registry_value("LanmanServer/Parameters/SizReqbuf", "14596"));
  for (const std::string& f : {folder.file("tmp/稿件/意见.doc"), drive + "/稿件/意见.doc", folder.file("settings.ini"),
                               folder.file("backup/qkssjk.mdb"),
                               folder.file("backup/.qkssjk.mdb.12-0-3.part"), folder.file("ver.txt")})
    std::ofstream(f) << "x";
  fs::create_hard_link(folder.database(), folder.file("tmp/copy.mdb"));
  fs::create_symlink("/etc/hostname", folder.file("tmp/host"));
  fs::create_symlink(folder.file("data"), folder.file("tmp/db"));
  fs::create_symlink("/etc", drive + "/etc");
  ASSERT_EQ(::mkfifo(folder.file("tmp/pipe").c_str(), 0666), 0);
  test_support::ScopedEnv drive_d("OFFICE_DRIVE_D", drive);
  test_support::ScopedEnv drive_e("OFFICE_DRIVE_E", folder.path());  // a drive that holds the office
  test_support::ScopedEnv drive_f("OFFICE_DRIVE_F");
  drive_f.unset();

  struct Case {
    const char* path;
    std::string file;  // the file that is attached; empty: refused
  };
  const Case cases[] = {
      {"tmp\\稿件\\意见.doc", folder.file("tmp/稿件/意见.doc")},
      {"tmp\\..\\tmp\\稿件\\意见.doc", folder.file("tmp/稿件/意见.doc")},
      {"ver.txt", folder.file("ver.txt")},
      {"d:\\稿件\\意见.doc", drive + "/稿件/意见.doc"},
      {"D:稿件\\..\\稿件\\意见.doc", drive + "/稿件/意见.doc"},
      {"e:\\tmp\\稿件\\意见.doc", folder.file("tmp/稿件/意见.doc")},
      // Out of the folder, absolute, another machine's share.
      {"..\\secret\\x.txt", ""},
      {"tmp\\..\\..\\x.txt", ""},
      {"/etc/hostname", ""},
      {"\\etc\\hostname", ""},
      {"\\\\server\\share\\x.doc", ""},
      {"tmp\\host", ""},                  // a link that leads out
      {"d:\\etc\\hostname", ""},          // ... of the drive's folder too
      {"d:\\..\\..\\etc\\hostname", ""},  // ".." stays at the drive's root, where there is no such file
      {"f:\\稿件\\意见.doc", ""},          // a drive with no folder
      // The office's own files, under any name.
      {"data\\qkssjk.mdb", ""},
      {"tmp\\..\\data\\qkssjk.mdb", ""},
      {"tmp\\db\\qkssjk.mdb", ""},
      {"tmp\\copy.mdb", ""},
      {"e:\\data\\qkssjk.mdb", ""},
      {"backup\\qkssjk.mdb", ""},
      {"backup\\.qkssjk.mdb.12-0-3.part", ""},
      {"settings.ini", ""},
      {"e:\\.config-home\\office-suite\\registry.ini", ""},  // the registry stand-in's, in this test
      // No such file, a folder, or no file of data.
      {"tmp\\gone.doc", ""},
      {"tmp\\稿件", ""},
      {"tmp\\pipe", ""},  // a pipe: reading it would wait for a writer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto file = common::attachment_file(c.path);
    if (c.file.empty())
      EXPECT_EQ(file, std::nullopt);
    else
      EXPECT_EQ(file, fs::canonical(c.file).string());
  }
}

}  // namespace
