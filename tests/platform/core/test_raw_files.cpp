// Files copied from other machines: lines read as bytes, paths looked up whatever their case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/raw_files.h"
#include "tests/support/program_folder.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class RawFiles : public test_support::ProgramFolderTest {
 protected:
  void put(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(folder.file(relative)).parent_path());
    std::ofstream(folder.file(relative), std::ios::binary) << bytes;
  }
};

TEST_F(RawFiles, LinesKeepEveryByteAndCountWhatWasRead) {
  // GBK bytes stay as they are (also bytes that are no character), CR LF and LF both end a line,
  // a lone CR inside a line stays, and a last line without its end counts.
  const std::string bytes = "\xD5\xC5;\x81\xFF;x\r\n\r\nb\rc\nlast";
  put("a.sy", bytes);
  EXPECT_EQ(platform::read_raw_lines("a.sy"), (Lines{"\xD5\xC5;\x81\xFF;x", "", "b\rc", "last"}));
  EXPECT_EQ(platform::split_raw_lines(bytes), *platform::read_raw_lines("a.sy"));
  EXPECT_FALSE(platform::read_raw_lines("missing.sy"));

  platform::RawLineReader reader("a.sy");
  ASSERT_TRUE(reader.is_open());
  std::vector<std::int64_t> positions;
  while (!reader.at_end()) {
    reader.read_line();
    positions.push_back(reader.position());
  }
  EXPECT_EQ(positions, (std::vector<std::int64_t>{9, 11, 15, 19}));
  EXPECT_EQ(reader.size(), std::int64_t(bytes.size()));
  EXPECT_EQ(reader.read_line(), "");
  EXPECT_FALSE(platform::RawLineReader("missing.sy").is_open());
}

TEST_F(RawFiles, PathsAreFoundWhateverTheirLetterCase) {
  put("old/SY/FY.SY", "1");
  put("old/Dat/2012.rec", "2");
  put("old/Dat/2012.REC", "3");  // two spellings: the exact one, else the first in byte order
  const std::string base = folder.path() + "/old/";
  struct Case {
    std::string asked;
    std::optional<std::string> found;
  };
  const std::vector<Case> cases = {
      {base + "sy/fy.sy", base + "SY/FY.SY"},
      {base + "SY/FY.SY", base + "SY/FY.SY"},
      {"old\\sy\\Fy.Sy", base + "SY/FY.SY"},  // a system path, relative to the program folder
      {base + "dat/2012.rec", base + "Dat/2012.rec"},
      {base + "dat/2012.Rec", base + "Dat/2012.REC"},
      {base + "DAT", base + "Dat"},
      {base + "dat/", base + "Dat/"},
      {base + "sy/user.sy", std::nullopt},
      {base + "nothere/fy.sy", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::find_path_ignoring_case(c.asked), c.found) << c.asked;

  // A path of this machine is taken as it stands: a "\" in a folder's name is part of the name.
  put("a\\b/Dat/2013.rec", "4");
  const std::string odd = folder.path() + "/a\\b/";
  const auto found = platform::find_path_ignoring_case(platform::NativePath{odd + "dat/2013.rec"});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, odd + "Dat/2013.rec");
  EXPECT_EQ(platform::read_raw_lines(*found), std::vector<std::string>{"4"});
  EXPECT_EQ(platform::find_files(platform::NativePath{odd + "Dat/2*.rec"}),
            std::vector<std::string>{"2013.rec"});
  EXPECT_FALSE(platform::find_path_ignoring_case(odd + "dat/2013.rec"));  // read as a/b/dat/...
}

}  // namespace
