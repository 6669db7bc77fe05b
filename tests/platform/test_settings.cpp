// settings.ini in the program folder, with environment overrides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/settings.h"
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
  ASSERT_TRUE(platform::write_setting("office", "database_key", "from file"));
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

  // Values the programs write come back unchanged, whatever they hold.
  const std::string odd = "d:\\qkssjk.mdb, \"x\";y=z 张";
  ASSERT_TRUE(platform::write_setting("registry", "SizReqbuf", "FFFF"));
  ASSERT_TRUE(platform::write_setting("registry", "odd", odd));
  EXPECT_EQ(platform::read_setting("registry", "SizReqbuf"), "FFFF");
  EXPECT_EQ(platform::read_setting("registry", "odd"), odd);
  EXPECT_EQ(platform::read_setting("registry", "absent"), "");
  EXPECT_EQ(platform::setting(keys::share_command), "sudo net usershare add %1 %2");  // untouched by the write

  const auto text = platform::read_whole_file("settings.ini");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("[registry]"), std::string::npos);
}

TEST_F(Settings, AFileThatCannotBeWrittenIsReported) {
  std::filesystem::create_directory(folder.file("settings.ini"));
  EXPECT_FALSE(platform::write_setting("registry", "SizReqbuf", "FFFF"));
}

}  // namespace
