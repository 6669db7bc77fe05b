// Password-protected files and the machine number they may be bound to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/core/encrypted_file.h"
#include "platform/core/files.h"
#include "tests/support/program_folder.h"

namespace {

// The fixture provides the program folder that the relative file names below are kept in.
class EncryptedFile : public test_support::ProgramFolderTest {};

TEST_F(EncryptedFile, OpensOnlyWithItsPasswordAndUnchanged) {
  // The content mixes semicolons, CRLF line ends and non-ASCII bytes, so the round trip must keep
  // arbitrary bytes.
  const std::string plain = "smtp.example.org;25;\xD5\xC5\xC8\xFD;pa;ss\r\nsecond\r\n";
  ASSERT_TRUE(platform::write_encrypted_file("fwq.sy", "305419896", plain));
  EXPECT_EQ(platform::open_encrypted_file("fwq.sy", "305419896"), plain);
  // A password one digit off fails to open instead of giving garbled text, and so does a file that
  // is not there.
  EXPECT_FALSE(platform::open_encrypted_file("fwq.sy", "305419897"));
  EXPECT_FALSE(platform::open_encrypted_file("missing.sy", "305419896"));

  // The content is not readable in the file, and a changed byte anywhere is detected.
  const std::string sealed = *platform::read_whole_file("fwq.sy");
  EXPECT_EQ(sealed.find("smtp.example.org"), std::string::npos);
  // Flipping the lowest bit at offset 9 (the salt) or at the last byte (the sealed content) must
  // each make opening fail.
  for (std::size_t at : {std::size_t(9), sealed.size() - 1}) {  // salt, sealed content
    std::string changed = sealed;
    changed[at] = static_cast<char>(changed[at] ^ 1);
    ASSERT_TRUE(platform::write_whole_file("changed.sy", changed));
    EXPECT_FALSE(platform::open_encrypted_file("changed.sy", "305419896")) << at;
  }
  // A plain text file, or one cut short, is no such file.
  ASSERT_TRUE(platform::write_whole_file("plain.sy", plain));
  EXPECT_FALSE(platform::open_encrypted_file("plain.sy", "305419896"));
  // A 50-byte prefix of a real sealed file is refused as well.
  ASSERT_TRUE(platform::write_whole_file("short.sy", sealed.substr(0, 50)));
  EXPECT_FALSE(platform::open_encrypted_file("short.sy", "305419896"));
  // An empty content round-trips too.
  ASSERT_TRUE(platform::write_encrypted_file("empty.sy", "1", ""));
  EXPECT_EQ(platform::open_encrypted_file("empty.sy", "1"), "");
}

TEST_F(EncryptedFile, MachineNumberFromTheSettingOrTheMachineId) {
  // The first eight hex digits of the id become a 32-bit number, and the rest, including the
  // newline, is ignored. Upper-case digits work too.
  EXPECT_EQ(platform::machine_number_of_id("0123abcd4567ef890123456789abcdef\n"), 0x0123abcdu);
  EXPECT_EQ(platform::machine_number_of_id("FFFFFFFF"), 0xFFFFFFFFu);
  // Fewer than eight digits, or a non-hex character among the first eight, gives no number.
  EXPECT_FALSE(platform::machine_number_of_id("0123abc"));
  EXPECT_FALSE(platform::machine_number_of_id("0123abcg"));

  ::setenv("OFFICE_MACHINE_NUMBER", "305419896", 1);
  EXPECT_EQ(platform::machine_number(), 305419896u);
  // Non-decimal text, a negative value, or 2^32 (one past the 32-bit range) all give no number
  // instead of a wrapped one.
  for (const char* bad : {"12ab", "-1", "4294967296"}) {
    ::setenv("OFFICE_MACHINE_NUMBER", bad, 1);
    EXPECT_FALSE(platform::machine_number()) << bad;
  }
  ::unsetenv("OFFICE_MACHINE_NUMBER");
  // Without the setting, the number comes from /etc/machine-id, which is compared here only when
  // that file can be read.
  if (const auto id = platform::read_whole_file("/etc/machine-id")) {
    EXPECT_EQ(platform::machine_number(), platform::machine_number_of_id(*id));
  }
}

}  // namespace
