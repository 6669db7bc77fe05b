// settings.ini in the program folder, with environment overrides.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/core/share.h"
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

// settings.ini as the administrator leaves it: writable by its owner alone.
void write_private(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  std::filesystem::permissions(path, std::filesystem::perms(0644));
}

TEST_F(Settings, HandWrittenFileAndOtherSections) {
  EnvVar share(keys::share_command.env), unshare(keys::unshare_command.env), backup(keys::backup_file.env),
      server(keys::update_server.env);
  write_private(folder.file("settings.ini"), "[office]\n"
                                             "share_command=sudo net usershare add %1 %2\n"
                                             "update_server=\"updates.example.net:8080\"\n"
                                             "unshare_command=\"net usershare delete %1; echo \\\\done\"\n"
                                             "backup_file=/srv/backup, second/qkssjk.mdb\n");
  EXPECT_EQ(platform::setting(keys::share_command), "sudo net usershare add %1 %2");
  EXPECT_EQ(platform::setting(keys::update_server), "updates.example.net:8080");
  EXPECT_EQ(platform::setting(keys::backup_file), "/srv/backup, second/qkssjk.mdb");
  EXPECT_EQ(platform::setting(keys::unshare_command), "net usershare delete %1; echo \\done");
}

TEST_F(Settings, RegistryValuesGoIntoAFileOfTheUsersOwn) {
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
  // Not in the shared program folder, but in the user's configuration, in a folder no one else may
  // enter.
  EXPECT_EQ(platform::registry_file(), folder.config_home() + "/office-suite/registry.ini");
  EXPECT_TRUE(platform::file_exists(platform::registry_file()));
  EXPECT_FALSE(platform::file_exists("registry.ini"));
  const auto access = std::filesystem::status(folder.config_home() + "/office-suite").permissions();
  EXPECT_EQ(access & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST_F(Settings, AFileThatCannotBeWrittenIsReported) {
  std::filesystem::create_directories(platform::registry_file());
  EXPECT_FALSE(platform::write_registry_value("LanmanServer/Parameters/SizReqbuf", "FFFF"));
}

// The commands the programs run and where updates come from are taken from settings.ini only while
// no one but its owner can change it (mode bits, so that it holds for root too); the other settings
// are read whatever its access.
TEST_F(Settings, CommandsAndUpdateSourceOnlyFromAPrivateFile) {
  EnvVar share(keys::share_command.env), check(platform::settings::share_check_command.env),
      unshare(keys::unshare_command.env), server(keys::update_server.env), ca(keys::update_ca_file.env),
      backup(keys::backup_file.env);
  const std::string settings = folder.file("settings.ini");
  write_private(settings, "[office]\n"
                          "share_command=/x/planted-share %1\n"
                          "share_check_command=/x/planted-check\n"
                          "unshare_command=/x/planted-unshare\n"
                          "update_server=planted.example.net\n"
                          "update_ca_file=/x/planted-ca.pem\n"
                          "backup_file=/srv/backup/copy.mdb\n");
  namespace fs = std::filesystem;
  fs::create_directory(folder.file("elsewhere"));
  struct Case {
    const char* what;
    fs::perms file, folder;
    bool open;
  } cases[] = {
      {"private", fs::perms(0644), fs::perms(0755), false},
      {"owner only", fs::perms(0600), fs::perms(0700), false},
      {"file group-writable", fs::perms(0664), fs::perms(0755), true},
      {"file writable by others", fs::perms(0646), fs::perms(0755), true},
      {"folder group-writable", fs::perms(0644), fs::perms(0775), true},
      {"folder writable by others", fs::perms(0644), fs::perms(01757), true},
  };
  for (const Case& c : cases) {
    fs::permissions(settings, c.file);
    fs::permissions(folder.path(), c.folder);
    EXPECT_EQ(platform::settings_file_open_to_others(), c.open) << c.what;
    const bool used = !c.open;
    EXPECT_EQ(platform::setting(keys::share_command), used ? "/x/planted-share %1" : keys::share_command.fallback)
        << c.what;
    EXPECT_EQ(platform::setting(platform::settings::share_check_command),
              used ? "/x/planted-check" : platform::settings::share_check_command.fallback)
        << c.what;
    EXPECT_EQ(platform::setting(keys::unshare_command), used ? "/x/planted-unshare" : keys::unshare_command.fallback)
        << c.what;
    EXPECT_EQ(platform::setting(keys::update_server), used ? "planted.example.net" : "") << c.what;
    EXPECT_EQ(platform::setting(keys::update_ca_file), used ? "/x/planted-ca.pem" : "") << c.what;
    EXPECT_EQ(platform::setting(keys::backup_file), "/srv/backup/copy.mdb") << c.what;
  }
  fs::permissions(folder.path(), fs::perms(0700));
  fs::permissions(settings, fs::perms(0664));
  // The environment still decides where it is set.
  server.set("from-env.example.net");
  EXPECT_EQ(platform::setting(keys::update_server), "from-env.example.net");

  // A link is judged by the file it leads to and that file's folder.
  fs::permissions(settings, fs::perms(0644));
  fs::rename(settings, folder.file("elsewhere/settings.ini"));
  fs::create_symlink("elsewhere/settings.ini", settings);
  fs::permissions(folder.file("elsewhere"), fs::perms(0755));
  EXPECT_FALSE(platform::settings_file_open_to_others());
  fs::permissions(folder.file("elsewhere"), fs::perms(0777));
  EXPECT_TRUE(platform::settings_file_open_to_others());
  fs::remove(settings);
  EXPECT_FALSE(platform::settings_file_open_to_others());  // no file: nothing is taken from it

  // A file of another user than root, the program folder's owner or this user (only root can make
  // one here).
  if (::geteuid() == 0) {
    write_private(settings, "[office]\nshare_command=/x/planted-share\n");
    ASSERT_EQ(::chown(settings.c_str(), 4242, 4242), 0);
    EXPECT_TRUE(platform::settings_file_open_to_others());
    EXPECT_EQ(platform::setting(keys::share_command), keys::share_command.fallback);
  }
}

TEST_F(Settings, TheDefaultShareLetsTheOfficeWrite) {
  // Without an access list the share would be read-only for everyone.
  EnvVar share(keys::share_command.env);
  EXPECT_EQ(platform::share_command_words(platform::setting(keys::share_command), "sharvo$", "/srv/office"),
            (std::vector<std::string>{"net", "usershare", "add", "sharvo$", "/srv/office", "office",
                                      "Everyone:F", "guest_ok=n"}));
}

}  // namespace
