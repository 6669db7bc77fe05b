// Saving a registration in a process of its own: killed between the steps of the save, the next
// start finds the row with its receipt and its sheet file, or neither, and no temporary file stays;
// two processes saving at the same time get distinct numbers and lose nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include <memory>
#include <set>

#include "common/database.h"
#include "manuscripts/manuscript_window.h"
#include "platform/core/dates.h"
#include "platform/core/files.h"
#include "platform/core/program.h"
#include "test_paths.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"
#include "tests/support/window_test_main.h"

namespace {

using test_support::ProgramEnded;

// Starts the save driver on this test's program folder.
std::unique_ptr<QProcess> start_driver(const std::string& folder, int count, const QString& title,
                                       const QString& crash_point = {}) {
  auto p = std::make_unique<QProcess>();
  auto env = QProcessEnvironment::systemEnvironment();
  // The driver takes its program folder from this variable, so each test points it at its own
  // folder.
  env.insert("OFFICE_PROGRAM_FOLDER", QString::fromStdString(folder));
  // The offscreen platform lets the driver's window come up with no display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // With no crash point given, the variable keeps whatever value the test process itself
  // inherited.
  if (!crash_point.isEmpty()) env.insert("OFFICE_CRASH_POINT", crash_point);
  p->setProcessEnvironment(env);
  // The start is asynchronous: callers wait for the process to finish before they read its output
  // or the database.
  p->start(QString(OFFICE_BINARY_DIR) + "/tests/mavrel_save_driver", {QString::number(count), title});
  return p;
}

// Returns every a_bianhao in t_gjxx in ascending order through a read-only connection. A failed
// open or read is recorded as an EXPECT failure, and whatever was read is still returned.
std::vector<std::string> numbers_on_file() {
  common::DatabasePair pair(common::Program::hublo);
  EXPECT_TRUE(common::open_database(pair, common::mode_read_only));
  std::vector<std::string> numbers;
  auto& rs = pair.recordset;
  EXPECT_TRUE(rs.open_table_ordered("t_gjxx", "a_bianhao asc"));
  for (int i = rs.record_count(); i > 0; --i) {
    numbers.push_back(rs.read_field("a_bianhao"));
    rs.next_record();
  }
  common::close_database(pair);
  return numbers;
}

class CrashSafety : public test_support::ProgramFolderTest {
 protected:
  test_support::EndProgramThrows ends;
};

TEST_F(CrashSafety, KilledBetweenTheStepsOfASave) {
  struct Case {
    const char* point;
    bool stored;
  };
  // Points before the commit must end with no row and no files; points after it must end with the
  // row and both files in place. At every point the files are still under their temporary names
  // when the process dies.
  const Case cases[] = {
      {"after_file_write", false},
      {"before_commit", false},
      {"after_commit", true},
      {"before_rename", true},
  };
  // The year's first number under the default parameters: in 2026 it is 2026 * 10000 + 1 =
  // 20260001.
  const std::string number = std::to_string(platform::year_of(platform::current_time()) * 10000 + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    // Each point gets its own folder, so numbering starts again at the first number and no run's
    // leftovers are settled by another.
    test_support::TempProgramFolder run;  // a fresh folder for each point
    auto driver = start_driver(run.path(), 1, "断电", c.point);
    ASSERT_TRUE(driver->waitForFinished(60000));
    // The driver writes its message boxes to stderr, and they are printed when the exit code is
    // not the crash-point one.
    ASSERT_EQ(driver->exitCode(), platform::crash_point_exit_code) << driver->readAllStandardError().toStdString();
    // What the killed save left: its files under temporary names only.
    EXPECT_FALSE(platform::file_exists(run.file("tmp/sghz" + number + ".txt")));
    EXPECT_FALSE(platform::file_exists(run.file("tmp/" + number + ".etb")));
    // Exactly two temporary files are left, the letter and the sheet, named in the ".<final
    // name>~<machine>~<pid>.saving" form that parse_pending_name reads.
    EXPECT_EQ(platform::find_files(run.file("tmp/.*.saving")).size(), 2u);

    // The next start settles them.
    {
      // The window is scoped so that it is gone before numbers_on_file opens the database again.
      manuscripts::manuscript_window next("clerk", "建档员");
      platform::show_window(&next, false);
    }
    EXPECT_EQ(numbers_on_file(), c.stored ? std::vector<std::string>{number} : std::vector<std::string>{});
    EXPECT_EQ(platform::file_exists(run.file("tmp/sghz" + number + ".txt")), c.stored);
    EXPECT_EQ(platform::file_exists(run.file("tmp/" + number + ".etb")), c.stored);
    EXPECT_TRUE(platform::find_files(run.file("tmp/.*")).empty());
    if (c.stored) {
      // read_gbk_text gives an empty optional when the file cannot be read, and that is asserted
      // before the text is used.
      const auto letter = platform::read_gbk_text(run.file("tmp/sghz" + number + ".txt"));
      ASSERT_TRUE(letter);
      // The driver titles its i-th sheet "<title> i", so the letter of the single save carries "断电
      // 1".
      EXPECT_NE(letter->find("断电 1"), std::string::npos);
    }
  }
}

TEST_F(CrashSafety, TwoProcessesSavingAtOnceGetDistinctNumbers) {
  constexpr int each = 6;
  // Both drivers share one folder and run at the same time, each saving six sheets under its own
  // title.
  auto a = start_driver(folder.path(), each, "甲");
  auto b = start_driver(folder.path(), each, "乙");
  ASSERT_TRUE(a->waitForFinished(120000));
  ASSERT_TRUE(b->waitForFinished(120000));
  EXPECT_EQ(a->exitCode(), 0) << a->readAllStandardError().toStdString();
  EXPECT_EQ(b->exitCode(), 0) << b->readAllStandardError().toStdString();
  // Collects the numbers each driver printed after a save that left its window in revise mode; the
  // empty piece after the last newline is dropped.
  std::set<std::string> reported;
  for (auto* p : {a.get(), b.get()})
    for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
      if (!line.isEmpty()) reported.insert(line.toStdString());
  const auto stored = numbers_on_file();
  // Twelve rows, so neither process lost a save to the other.
  ASSERT_EQ(stored.size(), std::size_t(2 * each));
  // The stored numbers and the reported ones are the same set, so each save a driver reported
  // landed under the number it reported.
  EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), reported);
  const long long first = platform::year_of(platform::current_time()) * 10000LL + 1;
  for (int i = 0; i < 2 * each; ++i) {
    // The stored numbers run on without a gap from the year's first, 20260001 to 20260012, so no
    // number was given twice and none was skipped.
    EXPECT_EQ(stored[i], std::to_string(first + i));
    EXPECT_TRUE(platform::file_exists(folder.file("tmp/sghz" + stored[i] + ".txt"))) << stored[i];
    EXPECT_TRUE(platform::file_exists(folder.file("tmp/" + stored[i] + ".etb"))) << stored[i];
  }
  // No dot-named temporary file remains once both drivers have ended normally.
  EXPECT_TRUE(platform::find_files(folder.file("tmp/.*")).empty());
}

}  // namespace
