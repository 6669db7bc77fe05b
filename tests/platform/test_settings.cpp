// settings.ini in the program folder, with environment overrides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/settings.h"
#include "platform/share.h"
#include "tests/support/program_folder.h"

namespace {

namespace keys = platform::settings;

// Sets or clears an environment variable for the length of a test.
class EnvVar {
 public:
  explicit EnvVar(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  void set(const char* value) { ::setenv(name_, value, 1); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class Settings : public test_support::ProgramFolderTest {};

TEST_F(Settings, EnvironmentBeatsFileBeatsFallback) {
  EnvVar env(keys::database_key.env);
  EXPECT_EQ(platform::setting(keys::database_key), "PkWqZe408195");
  std::ofstream(folder.file("settings.ini")) << "[office]\ndatabase_key=from file\n";
  EXPECT_EQ(platform::setting(keys::database_key), "from file");
  env.set("from env");
  EXPECT_EQ(platform::setting(keys::database_key), "from env");
  env.set("");  // set, even empty, still wins
  EXPECT_EQ(platform::setting(keys::database_key), "");
}

TEST_F(Settings, HandWrittenFileAndOtherSections) {
  EnvVar share(keys::share_command.env), unshare(keys::unshare_command.env), backup(keys::backup_file.env),
      server(keys::update_server.env);
  std::ofstream(folder.file("settings.ini")) << "[office]\n"
                                                "share_command=sudo net usershare add %1 %2\n"
                                                "update_server=\"updates.example.net:8080\"\n"
                                                "unshare_command=\"net usershare delete %1; echo \\\\done\"\n"
                                                "backup_file=/srv/backup, second/qkssjk.mdb\n";
  EXPECT_EQ(platform::setting(keys::share_command), "sudo net usershare add %1 %2");
  EXPECT_EQ(platform::setting(keys::update_server), "updates.example.net:8080");
  EXPECT_EQ(platform::setting(keys::backup_file), "/srv/backup, second/qkssjk.mdb");
  EXPECT_EQ(platform::setting(keys::unshare_command), "net usershare delete %1; echo \\done");
}

TEST_F(Settings, RegistryValuesGoIntoAFileOfTheirOwn) {
  // settings.ini is the administrator's: the programs never rewrite it, comments and all.
  const std::string by_hand = "; the office's settings\n[office]\nbackup_file = /srv/backup/qkssjk.mdb\n";
  std::ofstream(folder.file("settings.ini")) << by_hand;
  const std::string odd = "d:\\qkssjk.mdb, \"x\";y=z 张";
  ASSERT_TRUE(platform::write_registry_value("LanmanServer/Parameters/SizReqbuf", "FFFF"));
  ASSERT_TRUE(platform::write_registry_value("odd", odd));
  EXPECT_EQ(platform::read_registry_value("LanmanServer/Parameters/SizReqbuf"), "FFFF");
  EXPECT_EQ(platform::read_registry_value("odd"), odd);
  EXPECT_EQ(platform::read_registry_value("absent"), "");
  EXPECT_EQ(platform::read_whole_file("settings.ini"), by_hand);
  EXPECT_TRUE(platform::file_exists("registry.ini"));
}

TEST_F(Settings, AFileThatCannotBeWrittenIsReported) {
  std::filesystem::create_directory(folder.file("registry.ini"));
  EXPECT_FALSE(platform::write_registry_value("LanmanServer/Parameters/SizReqbuf", "FFFF"));
}

TEST_F(Settings, TheDefaultShareLetsTheOfficeWrite) {
  // Without an access list the share would be read-only for everyone.
  EnvVar share(keys::share_command.env);
  EXPECT_EQ(platform::share_command_words(platform::setting(keys::share_command), "sharvo$", "/srv/office"),
            (std::vector<std::string>{"net", "usershare", "add", "sharvo$", "/srv/office", "office",
                                      "Everyone:F", "guest_ok=n"}));
}

}  // namespace
