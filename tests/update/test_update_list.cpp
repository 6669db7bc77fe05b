// What the update makes of its list: which lines are newer than ver.txt, which names it takes and
// in which order, and the URL of a name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "update/update_list.h"

namespace {

std::vector<std::string> names(const std::vector<update::listed_file>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.name);
  return out;
}

TEST(UpdateList, NewerLinesGiveTheirNamesOnceInOrderOfFirstAppearance) {
  struct Case {
    const char* what;
    std::string version;  // the whole of ver.txt ("" when there is none)
    std::string list;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"no ver.txt: every line with a version", "", "1;a\r\n;b\r\n0;c", {"a", "c"}},
      {"equal is not newer", "5", "5;a\r\n6;b\r\n4;c", {"b"}},
      {"textual: 10 before 9", "9", "10;a\r\n91;b", {"b"}},
      {"textual: 9 after 10", "10", "9;a\r\n100;b\r\n10;c", {"a", "b"}},
      {"the line end of ver.txt counts", "2\r\n", "2;a\r\n20;b\r\n2\r;c", {"b"}},
      {"bytes compare unsigned", "\x7f", "\xb0\xe6;a\r\n\x7e;b", {"a"}},
      {"a name on two lines is taken once, where it first appears", "1",
       "3;a;b\r\n2;c;a\r\n4;b;d", {"a", "b", "c", "d"}},
      {"empty lines and empty fields are skipped", "1", "\r\n\r\n2;;a;\r\n\r\n2;b", {"a", "b"}},
      {"no line at all", "", "", {}},
      {"only a lone LF does not end a line", "1", "2;a\n3;b", {"b"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names(update::files_to_fetch(c.list, c.version)), c.expected) << c.what;
}

TEST(UpdateList, OnlyPlainFileNamesAreTaken) {
  const auto files = update::files_to_fetch(
      "2;../x;/etc/passwd;a\\b;..;.;x..y;tab\there;c:x;C:;x:y; ;  ;ok;\xb8\xfc\xd0\xc2.txt;\x81\x5c;bad\xff",
      "1");
  ASSERT_EQ(names(files), (std::vector<std::string>{"ok", "更新.txt", "乗"}));
  // The GBK bytes stay with the name for the URL; "乗" ends in the byte of "\" and is no path.
  EXPECT_EQ(files[1].gbk_name, "\xb8\xfc\xd0\xc2.txt");
  EXPECT_EQ(update::file_url_path(files[1]), "/zodo/quenmar/%B8%FC%D0%C2.txt");
  EXPECT_EQ(update::file_url_path(files[2]), "/zodo/quenmar/%81%5C");
  EXPECT_EQ(update::file_url_path(files[0]), "/zodo/quenmar/ok");
}

TEST(UpdateList, VerTxtIsReplacedLast) {
  const auto files = update::files_to_fetch("2;ver.txt;mavrel;hublo", "1");
  EXPECT_EQ(names(update::replacement_order(files)),
            (std::vector<std::string>{"mavrel", "hublo", "ver.txt"}));
}

}  // namespace
