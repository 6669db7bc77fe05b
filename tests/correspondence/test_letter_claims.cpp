// Letters claimed before they are mailed or confirmed: one machine's claim succeeds, no listing sees
// a claimed letter, what runs that ended left is settled (a mailed letter logged once, never pending
// again), and whether the log can take a row is known before anything is mailed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/database.h"
#include "common/pending_letters.h"
#include "correspondence/letter_claims.h"
#include "correspondence/letters.h"
#include "platform/core/files.h"
#include "platform/core/processes.h"
#include "tests/correspondence/letter_files.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"
#include "tests/support/unwritable.h"

namespace {

using namespace correspondence;
using letters_test::put_letter;

class LetterClaims : public test_support::ProgramFolderTest {
 protected:
  bool pending(const std::string& number) const { return platform::file_exists(folder.file("tmp/" + number + ".txt")); }
  std::vector<std::string> hidden_files() const { return platform::find_files(folder.file("tmp/.*")); }
};

TEST_F(LetterClaims, OneClaimSucceedsAndNoListingSeesTheClaimedLetter) {
  put_letter(folder.path(), "sghz1.txt", "a@x.org\r\n甲先生\r\n正文甲");
  put_letter(folder.path(), "sghz2.txt", "\r\n乙先生\r\n正文乙");
  const std::string before = letters_test::file_bytes(folder.file("tmp/sghz1.txt"));

  ASSERT_EQ(claim_letter("sghz1"), Claim::claimed);
  EXPECT_EQ(claim_letter("sghz1"), Claim::gone);  // another machine comes second
  EXPECT_FALSE(pending("sghz1"));
  EXPECT_EQ(letters_test::file_bytes(claimed_letter_path("sghz1")), before);
  const auto listed = list_pending_letters();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].number, "sghz2");
  EXPECT_EQ(common::find_letters(common::letter_kinds[0]), std::vector<std::string>{"sghz2"});

  ASSERT_TRUE(release_letter("sghz1"));
  EXPECT_EQ(letters_test::file_bytes(folder.file("tmp/sghz1.txt")), before);
  EXPECT_TRUE(hidden_files().empty());

  // Written anew while it was claimed: the new letter stays, the claimed copy goes.
  ASSERT_EQ(claim_letter("sghz1"), Claim::claimed);
  put_letter(folder.path(), "sghz1.txt", "a@x.org\r\n甲先生\r\n新正文");
  ASSERT_TRUE(release_letter("sghz1"));
  EXPECT_EQ(platform::from_gbk(letters_test::file_bytes(folder.file("tmp/sghz1.txt"))), "a@x.org\r\n甲先生\r\n新正文");
  EXPECT_TRUE(hidden_files().empty());

  // There, but not to be renamed: refused, and still pending.
  letters_test::Undeletable stuck(folder.file("tmp/sghz2.txt"));
  if (!stuck.ok()) GTEST_SKIP() << "no way to make a file undeletable here";
  EXPECT_EQ(claim_letter("sghz2"), Claim::refused);
  EXPECT_TRUE(pending("sghz2"));
}

// Another machine took this run's claim for one of a run that died (its clock ahead of ours) and gave
// the letter back while it was being mailed or confirmed: finishing takes it again, so that it is
// not pending to be mailed a second time; a letter written anew meanwhile stays.
TEST_F(LetterClaims, FinishingTakesBackALetterGivenBackMeanwhile) {
  put_letter(folder.path(), "sghz1.txt", "a@x.org\r\n甲先生\r\n正文甲");
  put_letter(folder.path(), "sghz2.txt", "b@x.org\r\n乙先生\r\n正文乙");
  const std::string handled1 = letters_test::file_bytes(folder.file("tmp/sghz1.txt"));
  const std::string handled2 = letters_test::file_bytes(folder.file("tmp/sghz2.txt"));
  ASSERT_EQ(claim_letter("sghz1"), Claim::claimed);
  ASSERT_EQ(claim_letter("sghz2"), Claim::claimed);
  std::filesystem::rename(claimed_letter_path("sghz1"), folder.file("tmp/sghz1.txt"));
  std::filesystem::rename(claimed_letter_path("sghz2"), folder.file("tmp/sghz2.txt"));
  put_letter(folder.path(), "sghz2.txt", "b@x.org\r\n乙先生\r\n新正文");

  EXPECT_TRUE(finish_letter("sghz1", handled1));
  EXPECT_TRUE(finish_letter("sghz2", handled2));
  EXPECT_FALSE(pending("sghz1"));
  EXPECT_EQ(platform::from_gbk(letters_test::file_bytes(folder.file("tmp/sghz2.txt"))), "b@x.org\r\n乙先生\r\n新正文");
  EXPECT_TRUE(hidden_files().empty());
}

// What claims of runs that ended left behind, by owner and by the files left.
TEST_F(LetterClaims, SettlingFinishesWhatEndedRunsLeft) {
  const std::string own_tag = platform::owner_tag();
  const std::string machine = platform::split_owner_tag("x" + own_tag)->owner.machine;
  const std::string dead = "~" + machine + "~999999999";  // no process has this id
  const std::string running = "~" + machine + "~1";
  const std::string other = "~other-pc~17";
  const platform::DateTime mailed_at{2024, 3, 7, 10, 0, 0};

  common::DatabasePair pair(common::Program::lettrin);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  // The row of sghz4 was stored before its run died.
  ASSERT_TRUE(record_sent_letter(pair.recordset, SentBy::email, "丁", "收稿回执", "\r\n丁先生\r\n正文丁", "李编辑",
                                 platform::DateTime{2024, 3, 7, 10, 0, 2}));

  struct Case {
    const char* number;
    std::string tag;
    std::vector<const char*> files;  // endings left: ".claimed", ".sending", ".logdue"
    bool stale;
    const char* after;  // "pending", "logged" (files gone, row once), "left"
  };
  const std::vector<Case> cases = {
      {"sghz1", dead, {".claimed"}, false, "pending"},
      {"sghz2", dead, {".claimed", ".sending"}, false, "pending"},  // the mail may or may not have gone
      {"sghz3", dead, {".claimed", ".logdue"}, false, "logged"},
      {"sghz4", dead, {".claimed", ".logdue"}, false, "logged"},    // its row was stored already
      {"sghz5", dead, {".logdue"}, false, "logged"},
      {"sghz6", own_tag, {".claimed", ".logdue"}, false, "logged"}, // an earlier run of this process
      {"sghz7", other, {".claimed", ".logdue"}, false, "left"},     // another machine, at work now
      {"sghz8", other, {".claimed", ".sending"}, true, "pending"},  // ... long gone
      {"sghz9", running, {".claimed", ".logdue"}, true, "left"},    // a process of this machine that runs
      {"qstz1", dead, {".sending"}, false, "gone"},
  };
  const std::map<std::string, std::string> recipients = {
      {"sghz1", "甲"}, {"sghz2", "乙"}, {"sghz3", "丙"}, {"sghz4", "丁"}, {"sghz5", "戊"},
      {"sghz6", "己"}, {"sghz7", "庚"}, {"sghz8", "辛"}, {"sghz9", "壬"}, {"qstz1", "癸"}};
  const auto name = [](const Case& c, const char* ending) {
    return "tmp/." + std::string(c.number) + ".txt" + c.tag + ending;
  };
  for (const Case& c : cases) {
    const std::string& who = recipients.at(c.number);
    const std::string text = "\r\n" + who + "先生\r\n正文" + who;
    for (const char* ending : c.files) {
      const std::string path = folder.file(name(c, ending));
      if (std::string(ending) == ".claimed") {
        put_letter(folder.path(), path.substr(path.rfind('/') + 1), "a@x.org" + text);
      } else {
        const char* kind = common::kind_of_letter(c.number)->label;
        ASSERT_TRUE(prepare_due_row(c.number, {mailed_at, who, kind, text, "李编辑"}));
        std::filesystem::rename(folder.file("tmp/." + std::string(c.number) + ".txt" + own_tag + ".sending"), path);
      }
      if (c.stale)
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10));
    }
  }

  const SettledClaims settled = settle_letter_claims(pair, true);
  EXPECT_EQ(settled.completed, (std::vector<std::string>{"sghz3", "sghz4", "sghz5", "sghz6"}));
  EXPECT_EQ(settled.returned, (std::vector<std::string>{"sghz1", "sghz2", "sghz8"}));
  EXPECT_TRUE(settled.kept.empty());
  EXPECT_TRUE(settled.due.empty());
  // Settling again changes nothing: each mailed letter is logged once.
  const SettledClaims again = settle_letter_claims(pair, true);
  EXPECT_TRUE(again.completed.empty() && again.returned.empty());

  std::map<std::string, int> logged;
  std::map<std::string, std::string> logged_at;
  for (const auto& row : letters_test::sent_rows()) {
    ++logged[row.recipient];
    logged_at[row.recipient] = row.mrq;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string after = c.after;
    EXPECT_EQ(pending(c.number), after == "pending");
    EXPECT_EQ(logged[recipients.at(c.number)], after == "logged" ? 1 : 0);
    for (const char* ending : c.files)
      EXPECT_EQ(platform::file_exists(folder.file(name(c, ending))), after == "left") << ending;
  }
  EXPECT_EQ(logged_at["丙"], "2024-03-07 10:00:00");  // when it was mailed
  EXPECT_EQ(platform::from_gbk(letters_test::file_bytes(folder.file("tmp/sghz1.txt"))), "a@x.org\r\n甲先生\r\n正文甲");

  // A log that cannot take the row: the letter stays mailed (hidden, never pending) until it can.
  const Case due{"lytz1", dead, {".claimed", ".logdue"}, false, ""};
  put_letter(folder.path(), name(due, ".claimed").substr(4), "a@x.org\r\n子先生\r\n正文子");
  ASSERT_TRUE(prepare_due_row("lytz1", {mailed_at, "子", "录用通知", "\r\n子先生\r\n正文子", "李编辑"}));
  std::filesystem::rename(folder.file("tmp/.lytz1.txt" + own_tag + ".sending"), folder.file(name(due, ".logdue")));
  common::close_database(pair);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_only));
  EXPECT_EQ(settle_letter_claims(pair, true).due, std::vector<std::string>{"lytz1"});
  EXPECT_FALSE(pending("lytz1"));
  EXPECT_TRUE(platform::file_exists(folder.file(name(due, ".claimed"))));
  common::close_database(pair);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  EXPECT_EQ(settle_letter_claims(pair, true).completed, std::vector<std::string>{"lytz1"});
  EXPECT_FALSE(pending("lytz1"));
  EXPECT_EQ(letters_test::sent_rows().size(), 5u);
}

// Whether the log can take a row is known before a mail goes: a read-only file or folder and a lock
// held past the time-out all say no. The trial row is never kept, nor its number used up.
TEST_F(LetterClaims, TheLogIsKnownWritableOrNotBeforeAnythingIsMailed) {
  common::DatabasePair pair(common::Program::lettrin);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  EXPECT_TRUE(sent_log_writable(pair));
  common::close_database(pair);

  ASSERT_TRUE(common::open_database(pair, common::mode_read_only));
  EXPECT_FALSE(sent_log_writable(pair));
  common::close_database(pair);

  for (const std::string& path : {folder.database(), folder.file("data")}) {
    SCOPED_TRACE(path);
    test_support::Unwritable locked(path);
    if (!locked.ok()) GTEST_SKIP() << "no way to make the database unwritable here";
    ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
    EXPECT_FALSE(sent_log_writable(pair));
    common::close_database(pair);
  }

  {
    test_support::OtherMachineWriting other;
    ASSERT_TRUE(test_support::reconnect_with_timeout(pair, 200));
    EXPECT_FALSE(sent_log_writable(pair));
  }
  EXPECT_TRUE(sent_log_writable(pair));

  EXPECT_TRUE(letters_test::sent_rows().empty());
  ASSERT_TRUE(record_sent_letter(pair.recordset, SentBy::post, "甲", "收稿回执", "x", "李编辑"));
  ASSERT_TRUE(pair.recordset.open_table("t_fxjl"));
  EXPECT_EQ(pair.recordset.read_integer_field("mid"), 1);
}

}  // namespace
