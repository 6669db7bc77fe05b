// Letter files as lettrin reads them (listing order, recipient, "@" and "$" rules), what a letter is
// e-mailed as, its log row, and the printed layout of posted letters (recorded pages and a real PDF).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <algorithm>
#include <cstdlib>

#include "common/database.h"
#include "common/pending_letters.h"
#include "correspondence/letter_printing.h"
#include "correspondence/letters.h"
#include "platform/core/dates.h"
#include "platform/core/files.h"
#include "platform/ui/printing.h"
#include "tests/correspondence/letter_files.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"
#include "tests/support/window_test_main.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

using namespace correspondence;
using letters_test::put_letter;

class Letters : public test_support::ProgramFolderTest {};

// Counts the rows of sets opened on the sent-letter log through a connection while it lives (not
// the read-back of a row just stored).
class LogRowsRead {
 public:
  explicit LogRowsRead(common::DatabasePair& pair) : db_(pair.connection.handle()) {
    sqlite3_trace_v2(
        db_, SQLITE_TRACE_ROW,
        [](unsigned, void* n, void* statement, void*) {
          const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
          if (sql.starts_with("SELECT rowid, * FROM \"t_fxjl\"")) ++*static_cast<int*>(n);
          return 0;
        },
        &count_);
  }
  ~LogRowsRead() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  int count() const { return count_; }

 private:
  sqlite3* db_;
  int count_ = 0;
};

TEST_F(Letters, ListingOrderKindsAndRecipients) {
  const std::string f = folder.path();
  // Written in an order unlike lettrin's; each kind's own files in any order.
  put_letter(f, "fbtz_9.txt", "\r\n王五先生：\r\n");
  put_letter(f, "tgtz_b.txt", "x@y.org\r\n赵六先生/女士：\r\n");
  put_letter(f, "sghz20240012.txt", "zhang@example.org\r\n张三先生/女士：\r\n  您的稿件已收到。\r\n");
  put_letter(f, "qstz_r1.txt", "r@example.org\r\n尊敬的专家：\r\n\r\n\r\n李四先生转交\r\n");
  put_letter(f, "xgtz_n.txt", "no address here\r\n您好：\r\n");
  put_letter(f, "tgtz_a.txt", "");
  put_letter(f, "lytz_1.txt", "a@b\r\n先生：\r\n");
  put_letter(f, "other.txt", "not a letter\r\n");

  const auto listed = list_pending_letters();
  std::vector<std::string> kinds, recipients;
  for (const auto& l : listed) {
    kinds.push_back(l.kind_label);
    recipients.push_back(l.number + "=" + l.recipient);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"收稿回执", "请审通知", "修改通知", "录用通知", "退稿通知",
                                             "退稿通知", "发表通知"}));
  std::sort(recipients.begin() + 4, recipients.begin() + 6);  // the two 退稿通知 in any order
  EXPECT_EQ(recipients, (std::vector<std::string>{"sghz20240012=张三", "qstz_r1=李四", "xgtz_n=",
                                                  "lytz_1=", "tgtz_a=", "tgtz_b=赵六", "fbtz_9=王五"}));
}

TEST_F(Letters, MailRules) {
  struct Case {
    const char* number;
    const char* text;
    const char* address;
    const char* subject;
    const char* body;
    const char* attachment;
    bool mailable;
  };
  const Case cases[] = {
      // Marker taken out of the body; a later lone "$" stays; the body begins with the line end.
      {"sghz20240012", "zhang@example.org\r\n张三先生/女士：\r\n请看$c:\\a.doc$附件，费用 5$。\r\n",
       "zhang@example.org", "您的投稿已收到", "\r\n张三先生/女士：\r\n请看附件，费用 5$。\r\n", "c:\\a.doc", true},
      // Every copy of the marker goes.
      {"qstz1", "r@x.org\r\n$d:\\稿件\\意见.doc$ 见上 $d:\\稿件\\意见.doc$ 完", "r@x.org", "请您审理稿件",
       "\r\n 见上  完", "d:\\稿件\\意见.doc", true},
      // A single "$" names no attachment and changes nothing.
      {"xgtz1", "a@b.c\r\n只有一个$符号", "a@b.c", "稿件修改建议", "\r\n只有一个$符号", "", true},
      // A "$" on line 1 does not count.
      {"lytz1", "a$b@c.d\r\n正文$f.txt$", "a$b@c.d", "您的稿件被我刊采用", "\r\n正文", "f.txt", true},
      // Line 1 unchanged, blanks included; no "@" is a letter for the post.
      {"tgtz1", " 邮寄 \r\n正文", " 邮寄 ", "退稿函", "\r\n正文", "", false},
      {"fbtz1", "\r\n正文", "", "您的稿件即将发表", "\r\n正文", "", false},
      {"fbtz2", "only@line.one", "only@line.one", "您的稿件即将发表", "", "", true},
      // A number of no kind (a file name in capitals that the search still finds) has no subject.
      {"SGHZ2024", "a@b\r\nx", "a@b", "", "\r\nx", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const MailLetter m = mail_letter(c.number, c.text);
    EXPECT_EQ(m.address, c.address);
    EXPECT_EQ(m.subject, c.subject);
    EXPECT_EQ(m.body, c.body);
    EXPECT_EQ(m.attachment, c.attachment);
    EXPECT_EQ(common::is_mailable(first_line(c.text)), c.mailable);
  }
}

TEST(LetterEdits, UnchangedLinesKeepTheirOwnLineEnds) {
  struct Case {
    const char* original;
    const char* edited;  // as the editor gives it: CR LF everywhere
    const char* saved;
  };
  const Case cases[] = {
      {"a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd", "a\r\nb\nc\rd"},       // unchanged: every byte
      {"a\r\nb\nc\r\n", "a\r\nB\r\nc\r\n", "a\r\nB\r\nc\r\n"},  // the changed line takes CR LF
      {"a\nb\nc", "a\r\nnew\r\nb\r\nc", "a\nnew\r\nb\nc"},          // inserted line
      {"a\nb\nc\n", "a\r\nc\r\n", "a\nc\n"},                            // removed line
      {"a\nb", "a\r\nb\r\n", "a\nb\r\n"},                                // a final line end added
      {"a\nb\n", "a\r\nb", "a\nb"},                                         // and taken away
      {"", "x\r\ny", "x\r\ny"},
  };
  for (const auto& c : cases) EXPECT_EQ(keep_line_ends(c.original, c.edited), c.saved) << c.edited;
}

TEST_F(Letters, SentRowAndMailSettings) {
  common::DatabasePair pair(common::Program::lettrin);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  // No "fwqsz" row: five empty texts, port 0.
  const auto none = read_mail_settings(pair.recordset);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->server, "");
  EXPECT_EQ(none->port(), 0);

  {
    test_support::FixedClock clock({2024, 3, 7, 23, 59, 30});
    EXPECT_TRUE(record_sent_letter(pair.recordset, SentBy::post, "张三", "收稿回执", "a\r\nb", "李编辑"));
  }
  const auto rows = letters_test::sent_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].mrq, "2024-03-07 23:59:30");  // date and time, not the date alone
  EXPECT_EQ(rows[0].text, "a\r\nb");
  EXPECT_EQ(rows[0].method, "邮递信件");

  // Storing a row reads none of the log, however long it is.
  {
    LogRowsRead read(pair);
    EXPECT_TRUE(record_sent_letter(pair.recordset, SentBy::post, "李四", "退稿通知", "c", "李编辑"));
    EXPECT_TRUE(record_sent_letter(pair.recordset, SentBy::email, "王五", "请审通知", "d", "李编辑"));
    EXPECT_EQ(read.count(), 0);
  }
  common::close_database(pair);
  EXPECT_EQ(letters_test::sent_rows().size(), 3u);

  letters_test::put_mail_settings("smtp.example.org", "465.9x", "u", "p", "o@example.org");
  ASSERT_TRUE(common::open_database(pair, common::mode_read_only));
  const auto s = read_mail_settings(pair.recordset);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->server, "smtp.example.org");
  EXPECT_EQ(s->port(), 465);
  EXPECT_EQ(s->sender, "o@example.org");
  MailSettings typed;
  typed.port_text = "５８７";  // typed with a Chinese input method
  EXPECT_EQ(typed.port(), 587);
  // A read-only database stores no row, and says so.
  EXPECT_FALSE(record_sent_letter(pair.recordset, SentBy::email, "x", "y", "z", "w"));
}

TEST_F(Letters, LettersLoggedButLeftBehindAreCompleted) {
  const platform::DateTime logged_at{2024, 3, 7, 10, 0, 0};
  const platform::DateTime before{2024, 3, 7, 9, 59, 0}, after{2024, 3, 7, 10, 1, 0};
  struct Case {
    const char* file;
    const char* text;
    // The log row: recipient, method, text ("" for the letter's own text as it would be logged).
    const char* recipient;
    SentBy method;
    const char* logged_text;
    platform::DateTime written;
    bool completed;
  };
  const Case cases[] = {
      {"sghz1.txt", "\r\n甲先生\r\n正文甲", "甲", SentBy::post, "", before, true},
      {"sghz2.txt", "a@x.org\r\n乙先生\r\n正文乙", "乙", SentBy::email, "", before, true},
      // A letter with an address may have been confirmed as posted.
      {"qstz1.txt", "b@x.org\r\n丙先生\r\n正文丙", "丙", SentBy::post, "", before, true},
      // Written again after it was logged: a new letter.
      {"sghz3.txt", "\r\n丁先生\r\n正文丁", "丁", SentBy::post, "", after, false},
      {"sghz4.txt", "\r\n戊先生\r\n新正文", "戊", SentBy::post, "\r\n戊先生\r\n旧正文", before, false},
      {"tgtz1.txt", "\r\n己先生\r\n正文己", "庚", SentBy::post, "", before, false},
      // E-mailed letters are logged with their body, not the whole file.
      {"sghz5.txt", "c@x.org\r\n辛先生\r\n正文辛", "辛", SentBy::email, "c@x.org\r\n辛先生\r\n正文辛", before, false},
  };
  common::DatabasePair pair(common::Program::lettrin);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  {
    test_support::FixedClock clock(logged_at);
    for (const Case& c : cases) {
      put_letter(folder.path(), c.file, c.text);
      letters_test::set_written(folder.file(std::string("tmp/") + c.file), c.written);
      const std::string number = std::string(c.file).substr(0, std::string(c.file).size() - 4);
      const std::string text = *c.logged_text ? c.logged_text
                               : c.method == SentBy::post ? c.text
                                                          : mail_letter(number, c.text).body;
      const char* kind = common::kind_of_letter(number)->label;
      ASSERT_TRUE(record_sent_letter(pair.recordset, c.method, c.recipient, kind, text, "李编辑"));
    }
    // Rows of other recipients, logged meanwhile, are not read to find them.
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(record_sent_letter(pair.recordset, SentBy::email, "其他" + std::to_string(i), "收稿回执",
                                     "\r\n正文", "李编辑"));
  }

  std::optional<LoggedLetters> logged;
  {
    LogRowsRead read(pair);
    logged = complete_logged_letters(pair.recordset, list_pending_letters());
    // The rows of 甲, 乙, 丙, 戊 and 辛; not that of 丁, logged before its letter was written again.
    EXPECT_EQ(read.count(), 5);
  }
  ASSERT_TRUE(logged);
  EXPECT_TRUE(logged->kept.empty());
  std::vector<std::string> removed = logged->removed;
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"qstz1", "sghz1", "sghz2"}));
  for (const Case& c : cases)
    EXPECT_EQ(platform::file_exists(folder.file(std::string("tmp/") + c.file)), !c.completed) << c.file;

  // One that cannot be removed is named apart, and stays.
  put_letter(folder.path(), "lytz1.txt", "\r\n壬先生\r\n正文壬");
  letters_test::set_written(folder.file("tmp/lytz1.txt"), before);
  {
    test_support::FixedClock clock(logged_at);
    ASSERT_TRUE(record_sent_letter(pair.recordset, SentBy::post, "壬", "录用通知", "\r\n壬先生\r\n正文壬", "李编辑"));
  }
  letters_test::Undeletable stuck(folder.file("tmp/lytz1.txt"));
  if (!stuck.ok()) GTEST_SKIP() << "no way to make a file undeletable here";
  const auto again = complete_logged_letters(pair.recordset, list_pending_letters());
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->removed.empty());
  EXPECT_EQ(again->kept, std::vector<std::string>{"lytz1"});
}

// The letters of a recorded job: per page, the letter texts and the number of separators.
struct PageSummary {
  std::vector<std::string> letters;
  int separators = 0;
  bool operator==(const PageSummary&) const = default;
};

std::vector<PageSummary> summarise(const platform::PrintedJob& job) {
  std::vector<PageSummary> pages;
  for (const auto& page : job.pages) {
    PageSummary s;
    for (const auto& t : page.texts) {
      if (t.text == QString(60, '-')) {
        ++s.separators;
        EXPECT_EQ(t.x, letter_print_x);
      } else if (t.text.startsWith("letter")) {
        s.letters.push_back(t.text.toStdString());
        EXPECT_EQ(t.x, letter_print_x);
      }
    }
    pages.push_back(s);
  }
  return pages;
}

std::function<std::optional<std::string>()> letters_of(std::vector<std::string> texts) {
  auto i = std::make_shared<std::size_t>(0);
  return [texts, i]() -> std::optional<std::string> {
    if (*i >= texts.size()) return std::nullopt;
    return texts[(*i)++];
  };
}

TEST(LetterPrinting, ThreeToAPageSeparatorsAfterTheFirstTwo) {
  platform::PrintSink sink;
  platform::set_print_sink(&sink);
  ::unsetenv("OFFICE_PRINT_TO_PDF");
  platform::PrinterUnit printer;
  ASSERT_TRUE(printer.start_printing());
  print_letters(printer, letters_of({"letter 1", "letter 2", "letter 3", "letter 4", "letter 5"}));
  ASSERT_TRUE(printer.end_printing());
  platform::set_print_sink(nullptr);

  ASSERT_EQ(sink.jobs.size(), 1u);
  const auto pages = summarise(sink.jobs[0]);
  EXPECT_EQ(pages, (std::vector<PageSummary>{{{"letter 1", "letter 2", "letter 3"}, 2},
                                             {{"letter 4", "letter 5"}, 2}}));
  // Four blank lines of two blanks after letter 1, then the separator, four more, letter 2.
  const QStringList lines = sink.jobs[0].pages[0].lines();
  ASSERT_GE(lines.size(), 11);
  EXPECT_EQ(lines[0], "  letter 1");  // the first blank line shares the letter's last line
  EXPECT_EQ(lines.mid(1, 3), QStringList({"  ", "  ", "  "}));
  EXPECT_EQ(lines[4], "  " + QString(60, '-'));
  EXPECT_EQ(lines.mid(5, 3), QStringList({"  ", "  ", "  "}));
  EXPECT_EQ(lines[8], "  letter 2");
}

TEST(LetterPrinting, LongLettersGoOnToTheNextPageOfARealPdf) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("letters.pdf");
  ::setenv("OFFICE_PRINT_TO_PDF", pdf.toUtf8().constData(), 1);
  std::string long_letter = "letter long";
  for (int i = 0; i < 150; ++i) long_letter += "\r\n第" + std::to_string(i) + "行 内容";
  platform::PrinterUnit printer;
  ASSERT_TRUE(printer.start_printing());
  print_letters(printer, letters_of({"letter a", long_letter, "letter c", "letter d"}));
  ASSERT_TRUE(printer.end_printing());
  ::unsetenv("OFFICE_PRINT_TO_PDF");

  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  const int pages = int(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                        bytes.count("/Type /Page>") + bytes.count("/Type /Page "));
  // 150 lines do not fit one page: letters a, long, c take three pages or more; letter d one more;
  // nothing blank at the end.
  EXPECT_GE(pages, 4);
  EXPECT_LE(pages, 6);

  // The same job recorded: every page holds text and the last one is letter d's.
  platform::PrintSink sink;
  platform::set_print_sink(&sink);
  platform::PrinterUnit recorded;
  ASSERT_TRUE(recorded.start_printing());
  print_letters(recorded, letters_of({"letter a", long_letter, "letter c", "letter d"}));
  ASSERT_TRUE(recorded.end_printing());
  platform::set_print_sink(nullptr);
  const auto& job = sink.jobs.at(0);
  EXPECT_EQ(int(job.pages.size()), pages);
  EXPECT_FALSE(job.pages.back().texts.empty());
  EXPECT_EQ(summarise(job).back().letters, std::vector<std::string>{"letter d"});
}

}  // namespace
