#pragma once
// A temporary program folder for one test: data/ holds a fresh copy of the delivered database, tmp/
// and backup/ are empty, and OFFICE_PROGRAM_FOLDER points at it until the folder is removed again
// (XDG_CONFIG_HOME too, at a folder inside it).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/database.h"

namespace test_support {

class TempProgramFolder {
 public:
  TempProgramFolder();
  ~TempProgramFolder();  // restores OFFICE_PROGRAM_FOLDER and removes the folder with its content
  TempProgramFolder(const TempProgramFolder&) = delete;
  TempProgramFolder& operator=(const TempProgramFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string database() const { return path_ + "/data/qkssjk.mdb"; }
  std::string tmp() const { return path_ + "/tmp"; }
  // The user's configuration folder (XDG_CONFIG_HOME) for as long as the folder lives; it lies
  // inside it, but is made only when a program writes there.
  std::string config_home() const { return path_ + "/.config-home"; }
  // A path inside the folder: "tmp/sghz20240012.txt".
  std::string file(std::string_view relative) const;
  // Renames a table of the folder's database, so that every read of it fails from then on, as on a
  // damaged database that still opens.
  void break_table(std::string_view table) const;

 private:
  std::string path_;
  std::optional<std::string> previous_;
  std::optional<std::string> previous_config_;
};

// Connects `pair` anew, read and write, with a lock time-out of its own: a test need not wait a
// program's whole time-out for a lock that another connection holds.
bool reconnect_with_timeout(common::DatabasePair& pair, int timeout_ms);

// Tests that work on a program folder derive from this: each test gets its own folder.
class ProgramFolderTest : public ::testing::Test {
 protected:
  TempProgramFolder folder;
};

}  // namespace test_support
