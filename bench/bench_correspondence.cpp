// lettrin through its real windows, on the empty delivered database and on the office of several
// years (100,000 sent letters in ten): the pending-letters window with five receipts waiting, the
// sent-letter log opened, scrolled to its oldest letter and one letter's text picked, each against
// the same reads on the raw sqlite3 API. Then the peak memory of all of it on the office.
#include <QApplication>

#include "bench/office_bench.h"
#include "correspondence/pending_letters_window.h"
#include "correspondence/sent_log_window.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid.h"
#include "platform/core/text.h"

namespace {

using bench::Folder;
using bench::Raw;

const char* const kRecipients[] = {"张三", "李四", "王五", "赵六", "钱七"};

// Five receipts as the manuscript program writes them.
void put_receipts(const Folder& f) {
  for (int i = 0; i < 5; ++i) {
    const std::string text = "author" + std::to_string(i) + "@example.com\r\n" + kRecipients[i] +
                             "先生/女士：\r\n    您好！您的稿件已收到。\r\n";
    std::ofstream(f.path() + "/tmp/sghz2026000" + std::to_string(i + 1) + ".txt", std::ios::binary)
        << *platform::to_gbk(text);
  }
}

void pending_letters(const Folder& f) {
  f.use();
  auto* w = new correspondence::pending_letters_window("李编辑");
  platform::show_window(w, false);
  w->repaint();
  platform::destroy_window(w);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

correspondence::sent_log_window* open_sent_log(const Folder& f) {
  f.use();
  auto* w = new correspondence::sent_log_window("李编辑");
  platform::show_window(w, false);
  w->repaint();
  return w;
}

void close_window(QWidget* w) {
  platform::destroy_window(w);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void raw_pending_letters(const Folder& f) {
  Raw raw(f.database());
  raw.each("INSERT INTO t_syjl (r_sj,r_czz,r_sf,r_cz) VALUES (datetime('now'),'李编辑','','处理待发信件')");
  for (const char* name : kRecipients)
    raw.each("SELECT mrq, letter_text, reply_method FROM t_fxjl WHERE mrq>=? AND recipient=? AND letter_kind_text=?",
             {platform::date_time_text(platform::current_time()), name, "收稿回执"});
}

void raw_sent_log(const Folder& f) {
  Raw raw(f.database());
  raw.each("INSERT INTO t_syjl (r_sj,r_czz,r_sf,r_cz) VALUES (datetime('now'),'李编辑','','查阅发信记录')");
  raw.scalar("SELECT count(*) FROM t_fxjl");
  raw.each("SELECT mid,mrq,recipient,letter_kind_text,replier,reply_method FROM t_fxjl "
           "ORDER BY mrq DESC, mid DESC LIMIT 128");
}

}  // namespace

int main(int argc, char** argv) {
  bench::Run run(argc, argv, "lettrin");
  const Folder& full = run.full;
  put_receipts(run.empty);
  put_receipts(full);
  auto raw = [&](const std::function<void()>& action) { return bench::median_ms(bench::Run::kRuns, action); };

  auto m = run.both(pending_letters, bench::as_fresh_process);
  run.report.add("start with 5 receipts pending", m.first, m.second, raw([&] { raw_pending_letters(full); }));

  m = run.both([](const Folder& f) { close_window(open_sent_log(f)); });
  run.report.add("sent-letter log opened", m.first, m.second, raw([&] { raw_sent_log(full); }));

  // Dragged to the oldest letter, in a log just opened; then the texts of two letters there picked.
  correspondence::sent_log_window* opened = nullptr;
  auto reopen = [&](const Folder& f) {
    if (opened) close_window(opened);
    opened = open_sent_log(f);
  };
  m = run.both([&](const Folder&) { bench::show_end(*opened->log_grid_); }, reopen);
  Raw r(full.database());
  run.report.add("sent-letter log dragged to its oldest letter", m.first, m.second, raw([&] {
                   r.each("SELECT mid,mrq,recipient,letter_kind_text,replier,reply_method FROM t_fxjl "
                          "ORDER BY mrq ASC, mid ASC LIMIT 128");
                 }));
  m = run.both(
      [&](const Folder&) {
        const int last = opened->log_grid_->grid_row_count() - 1;
        opened->log_grid_->user_move(last > 1 ? last - 1 : 1, 5);
        opened->log_grid_->user_move(last, 5);
      },
      [&](const Folder& f) {
        reopen(f);
        bench::show_end(*opened->log_grid_);
      });
  run.report.add("two letters' texts picked at the log's end", m.first, m.second, raw([&] {
                   for (int k = 0; k < 2; ++k) r.each("SELECT letter_text FROM t_fxjl WHERE mid=?", {std::to_string(1 + k)});
                 }));
  if (opened) close_window(opened);
  run.finish();
  return 0;
}
