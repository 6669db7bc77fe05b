// The program folder as `cmake --install` lays it out for an office that shares it: the office's
// group writes data/, tmp/ and backup/ and nothing else, and every file the programs make there is
// that group's to rewrite, whatever the umask. Checked on the mode bits, so that it holds for root.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/backup.h"
#include "common/database.h"
#include "common/pending_letters.h"
#include "console/office_data.h"
#include "platform/core/files.h"
#include "tests/support/program_folder.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string output;
};

Outcome install_into(const std::string& prefix, const std::string& group) {
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("OFFICE_GROUP", QString::fromStdString(group));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(OFFICE_CMAKE, {"--install", OFFICE_BINARY_DIR, "--prefix", QString::fromStdString(prefix)});
  if (!p.waitForFinished(120000)) return {};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll().toStdString()};
}

struct stat status_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

mode_t mode_of(const std::string& path) { return status_of(path).st_mode & 07777; }

// The group the test names as the office's: one the files would not get without the set-group-id
// bit where there is such a group (root may name any; others one of their supplementary groups),
// else the test's own.
gid_t office_gid() {
  if (::geteuid() == 0) {
    if (const group* g = ::getgrnam("nogroup")) return g->gr_gid;
  }
  gid_t groups[256];
  const int n = ::getgroups(256, groups);
  for (int i = 0; i < n; ++i)
    if (groups[i] != ::getegid()) return groups[i];
  return ::getegid();
}

std::string name_of_group(gid_t gid) {
  const group* g = ::getgrgid(gid);
  return g ? g->gr_name : std::to_string(gid);
}

constexpr mode_t written_by_others = S_IWGRP | S_IWOTH;
constexpr mode_t office_access = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;

// A program folder that an earlier installation left (the database, a letter written under a
// strict umask, a settings.ini that anyone may change), installed over with the office's group,
// under the usual umask of 022.
class SharedFolder : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    old_umask_ = ::umask(022);
    std::ofstream(folder.file("settings.ini")) << "[office]\n";
    fs::permissions(folder.file("settings.ini"), fs::perms(0666));
    std::ofstream(folder.file("tmp/sghz20240007.txt")) << "old letter\r\n";
    fs::permissions(folder.file("tmp/sghz20240007.txt"), fs::perms(0600));
    const Outcome installed = install_into(folder.path(), name_of_group(office_gid_));
    ASSERT_EQ(installed.code, 0) << installed.output;
  }
  void TearDown() override { ::umask(old_umask_); }

  const gid_t office_gid_ = office_gid();

 private:
  mode_t old_umask_ = 022;
};

TEST_F(SharedFolder, TheOfficeWritesItsDataAndNothingElse) {
  // The administrator's: the folder, the programs, ver.txt and settings.ini.
  std::vector<std::string> own = {"", "hublo", "mavrel", "lettrin", "tollux", "migrel", "updrel", "ver.txt",
                                  "settings.ini"};
  for (const std::string& name : own) {
    const std::string path = folder.file(name);
    EXPECT_EQ(mode_of(path) & written_by_others, 0u) << path;
    EXPECT_EQ(status_of(path).st_uid, ::geteuid()) << path;
  }
  for (const char* program : {"hublo", "mavrel", "lettrin", "tollux", "migrel", "updrel"})
    EXPECT_EQ(mode_of(folder.file(program)), 0755u) << program;
  EXPECT_EQ(mode_of(folder.file("settings.ini")), 0644u);  // its read access stays the administrator's choice

  // The office's: its three folders, set-group-id and closed to others, and what was in them.
  for (const char* sub : {"data", "tmp", "backup"}) {
    EXPECT_EQ(mode_of(folder.file(sub)), 02770u) << sub;
    EXPECT_EQ(status_of(folder.file(sub)).st_gid, office_gid_) << sub;
  }
  for (const char* file : {"data/qkssjk.mdb", "tmp/sghz20240007.txt"}) {
    EXPECT_EQ(mode_of(folder.file(file)) & office_access, office_access) << file;
    EXPECT_EQ(status_of(folder.file(file)).st_gid, office_gid_) << file;
  }

  // A group that does not exist is refused with the way to make it.
  const Outcome refused = install_into(folder.path(), "office-no-such-group");
  EXPECT_NE(refused.code, 0);
  EXPECT_NE(refused.output.find("groupadd"), std::string::npos) << refused.output;
}

TEST_F(SharedFolder, EveryFileTheProgramsMakeThereTheGroupMayRewrite) {
  fs::remove(folder.file("tmp/sghz20240007.txt"));
  // A registration saved by mavrel's own window in a process of its own: its sheet and receipt.
  QProcess mavrel;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  mavrel.setProcessEnvironment(env);
  mavrel.start(QString(OFFICE_BINARY_DIR) + "/tests/mavrel_save_driver", {"1", "共享"});
  ASSERT_TRUE(mavrel.waitForFinished(60000));
  const std::string number = QString::fromUtf8(mavrel.readAllStandardOutput()).trimmed().toStdString();
  ASSERT_EQ(number.size(), 8u) << mavrel.readAllStandardError().toStdString();

  // A letter of the correspondence, the last operator of hublo, the backup copy.
  ASSERT_TRUE(common::write_letter("xgtz" + number, "revise@example.cn\r\n"));
  ASSERT_TRUE(console::write_last_operator("张三"));
  ASSERT_TRUE(common::backup_database(common::Program::mavrel));

  std::vector<std::string> made = {"tmp/" + number + ".etb", "tmp/sghz" + number + ".txt",
                                   "tmp/xgtz" + number + ".txt", "data/userid.rec", "backup/qkssjk.mdb"};
  // The database's journal, while a write is under way.
  common::DatabasePair writer(common::Program::mavrel);
  ASSERT_TRUE(common::open_database(writer, common::mode_read_write));
  ASSERT_TRUE(writer.connection.begin_write());
  ASSERT_TRUE(writer.recordset.open_recordset("t_jbr", "jbrid=0"));
  ASSERT_TRUE(writer.recordset.add_record());
  ASSERT_TRUE(writer.recordset.write_field("pnm", "王五"));
  ASSERT_TRUE(writer.recordset.update_record());
  made.emplace_back("data/qkssjk.mdb-journal");  // in place: GCC 12 misreads the moved temporary
  for (const std::string& name : made) {
    EXPECT_EQ(mode_of(folder.file(name)) & office_access, office_access) << name;
    EXPECT_EQ(status_of(folder.file(name)).st_gid, office_gid_) << name;
  }
  writer.connection.rollback();
  common::close_database(writer);
}

// Installing again (new programs, or to mend the layout) is the administrator's, not root's, and by
// then the clerks own files in the three folders, which only root could change: the install changes
// the administrator's own files, leaves the clerks' alone and names those that lack the group's
// access. Needs root, to be both the administrator and a clerk.
TEST(SharedFolderInUse, TheAdministratorInstallsAgainOverTheClerksFiles) {
  const group* office = ::getgrnam("nogroup");
  if (::geteuid() != 0 || !office || !fs::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "needs root, the group nogroup and setpriv";
  const uid_t administrator = 64101, clerk = 64102;
  const gid_t office_gid = office->gr_gid;
  char base_template[] = "/tmp/office-reinstall-XXXXXX";
  ASSERT_NE(::mkdtemp(base_template), nullptr);
  const fs::path base = base_template, dest = base / "office";
  fs::permissions(base, fs::perms(0755));
  fs::create_directories(dest);
  auto make = [&](const fs::path& path, uid_t owner, gid_t group, mode_t mode, const std::string& text) {
    if (!text.empty() || !fs::exists(path)) std::ofstream(path) << text;
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  };
  make(dest, administrator, administrator, 0755, "");
  for (const char* sub : {"data", "tmp", "backup"}) {
    fs::create_directories(dest / sub);
    make(dest / sub, administrator, office_gid, 02770, "");
  }
  fs::copy_file(OFFICE_DELIVERED_DB, dest / "data/qkssjk.mdb");
  make(dest / "data/qkssjk.mdb", administrator, office_gid, 0660, "");
  make(dest / "ver.txt", administrator, administrator, 0644, "1.0");
  // A clerk's files: one the programs made, one an older version left private; the administrator's
  // own letter, private too.
  make(dest / "data/userid.rec", clerk, office_gid, 0660, "张三\r\n");
  make(dest / "tmp/sghz20240009.txt", clerk, clerk, 0600, "old\r\n");
  make(dest / "tmp/sghz20240008.txt", administrator, administrator, 0600, "mine\r\n");

  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("OFFICE_GROUP", "nogroup");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  const QString id = QString::number(administrator);
  p.start("/usr/bin/setpriv",
          {"--reuid=" + id, "--regid=" + id, "--groups=" + QString::number(office_gid), OFFICE_CMAKE,
           "-DCMAKE_INSTALL_PREFIX=" + QString::fromStdString(dest.string()), "-DOFFICE_PROGRAMS=",
           "-P", QString(OFFICE_SOURCE_DIR) + "/cmake/lay_out_program_folder.cmake"});
  ASSERT_TRUE(p.waitForFinished(60000));
  const std::string output = p.readAll().toStdString();
  EXPECT_EQ(p.exitCode(), 0) << output;

  for (const char* sub : {"data", "tmp", "backup"}) EXPECT_EQ(mode_of((dest / sub).string()), 02770u) << sub;
  const struct stat mine = status_of((dest / "tmp/sghz20240008.txt").string());
  EXPECT_EQ(mine.st_mode & 0777, 0660u);
  EXPECT_EQ(mine.st_gid, office_gid);
  EXPECT_EQ(mode_of((dest / "data/userid.rec").string()), 0660u);
  EXPECT_EQ(mode_of((dest / "tmp/sghz20240009.txt").string()), 0600u);
  EXPECT_NE(output.find("tmp/sghz20240009.txt"), std::string::npos) << output;
  EXPECT_EQ(output.find("userid.rec"), std::string::npos) << output;
  fs::remove_all(base);
}

}  // namespace
