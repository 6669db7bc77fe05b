#include "update/update_window.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/download.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/program.h"
#include "platform/settings.h"
#include "update/update_list.h"

namespace update {
namespace {

// How long a program that is being replaced gets to end after it was asked to.
constexpr int grace_ms = 3000;
constexpr int end_pause_ms = 2000;

// The update server takes an anonymous login with an e-mail address as its password.
constexpr const char* login_user = "anonymous";
constexpr const char* login_password = "updrel@localhost";

std::string in_tmp(const listed_file& f) { return "tmp\\" + f.name; }

// The hidden temporary names of this program's downloads (in tmp\) and of the new files it writes
// beside the ones they replace end so, which tells them from every other program's.
constexpr const char* own_ending = ".updrel";
constexpr const char* lock_file = "tmp\\.updrel.lock";

// ".<name>.<pid>-<count>-<random>.updrel": a hidden temporary file of this program.
bool is_own_temporary(std::string_view name) {
  const std::string_view ending = own_ending;
  if (name.size() <= ending.size() || name[0] != '.' || !name.ends_with(ending)) return false;
  name.remove_suffix(ending.size());
  const std::size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) return false;
  const std::string_view unique = name.substr(dot + 1);
  int dashes = 0;
  for (char c : unique)
    if (c == '-') ++dashes;
    else if (c < '0' || c > '9') return false;
  return dashes == 2 && unique.front() != '-' && unique.back() != '-' && unique.find("--") == unique.npos;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// The decoration beside the status line: a globe above an arrow pointing down.
QPixmap update_picture(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(0x2b, 0x6c, 0xb0));
  sky.setColorAt(1, QColor(0xd6, 0xe8, 0xf8));
  p.setPen(Qt::NoPen);
  p.setBrush(sky);
  p.drawRoundedRect(QRectF(0, 0, width, height), 8, 8);
  const QRectF globe(width * 0.15, height * 0.1, width * 0.7, width * 0.7);
  p.setBrush(QColor(0xf4, 0xf8, 0xfc));
  p.setPen(QPen(QColor(0x1d, 0x4e, 0x80), 2));
  p.drawEllipse(globe);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(globe.adjusted(globe.width() * 0.3, 0, -globe.width() * 0.3, 0));
  p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
  const qreal x = width / 2.0, top = globe.bottom() + height * 0.08, bottom = height * 0.88;
  QPainterPath arrow;
  arrow.moveTo(x - 12, top);
  arrow.lineTo(x + 12, top);
  arrow.lineTo(x + 12, bottom - 30);
  arrow.lineTo(x + 30, bottom - 30);
  arrow.lineTo(x, bottom);
  arrow.lineTo(x - 30, bottom - 30);
  arrow.lineTo(x - 12, bottom - 30);
  arrow.closeSubpath();
  p.setPen(QPen(QColor(0x1d, 0x4e, 0x80), 2));
  p.setBrush(QColor(0xf0, 0xa0, 0x30));
  p.drawPath(arrow);
  return pixmap;
}

// The status line. A caption wraps at its blanks and, where one word (a long file name) is wider
// than the line, inside that word, so no part of it is cut at the edge.
class StatusLine : public QLabel {
 public:
  using QLabel::QLabel;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    QTextLayout layout;
    const int frame = this->width() - contentsRect().width();
    return static_cast<int>(std::ceil(lay_out(layout, width - frame))) + height() - contentsRect().height();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    QTextLayout layout;
    lay_out(layout, contentsRect().width());
    layout.draw(&p, contentsRect().topLeft());
  }

 private:
  // Lays the caption out in lines of `width` pixels; gives their height.
  qreal lay_out(QTextLayout& layout, qreal width) const {
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setFont(font());
    layout.setText(text());
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(std::max<qreal>(width, 1));
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
    return y;
  }
};

}  // namespace

update_window::update_window(QWidget* parent) : platform::Window(parent) {
  setObjectName("update_window");
  setWindowTitle("Merovane更新");
  resize(439, 321);

  标签1 = new QLabel(client());
  platform::set_control_name(标签1, "标签1");
  标签1->setGeometry(0, 0, 433, 296);
  标签2 = new QLabel(client());
  platform::set_control_name(标签2, "标签2");
  标签2->setGeometry(24, 24, 120, 240);
  标签2->setPixmap(update_picture(120, 240));
  标签2->setAccessibleName("更新");
  标签3 = new StatusLine("检查网络连接……", client());
  platform::set_control_name(标签3, "标签3");
  标签3->setGeometry(192, 88, 192, 32);
  // A long file name wraps onto the free lines above the bar rather than being cut.
  标签3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  列表框1 = new platform::ListBox(client());
  platform::set_control_name(列表框1, "列表框1");
  列表框1->setGeometry(352, 24, 48, 48);
  列表框1->hide();
  多功能条1 = new platform::ProgressBar(client());
  platform::set_control_name(多功能条1, "多功能条1");
  多功能条1->setGeometry(161, 152, 256, 32);
  多功能条1->hide();

  on_first_shown = [this] { run_update(); };
}

void update_window::set_status(const QString& caption) {
  标签3->setText(caption);
  const int height =
      std::clamp(标签3->heightForWidth(标签3->width()), 32, 多功能条1->y() - 标签3->y());
  if (height == 标签3->height()) {
    platform::refresh_display(标签3);
  } else {
    // The lines a longer caption took are painted over too.
    标签3->resize(标签3->width(), height);
    platform::refresh_display(client());
  }
}

void update_window::set_bar_position(int position) {
  多功能条1->set_position(position);
  platform::refresh_display(多功能条1);
}

void update_window::end_at_once() {
  if (run_lock_) run_lock_->release();
  platform::end_program(0);
}

void update_window::end_after_pause() {
  platform::refresh_display(标签3);
  platform::delay(end_pause_ms);
  end_at_once();
}

// What earlier runs left when they were cut off (killed, power lost): their hidden downloads in
// tmp\, the new files they had written beside the programs, and tmp\ver.txt, which is the last to
// go after a complete update. Only when no other run works on the folder, whose files these may be.
// The run's own downloads and staged copies are leftovers too wherever it removes them: one that
// stays is never taken for a file of a later run (each download replaces its file and is checked
// complete before it is used) and is removed by that run's clear-up.
void update_window::clear_up_earlier_runs() {
  run_lock_ = std::make_unique<platform::RunLock>(lock_file);
  if (!run_lock_->alone()) return;
  for (const std::string folder : {"tmp\\", ""})
    for (const std::string& name : platform::find_files(folder + "*"))
      if (is_own_temporary(name)) platform::remove_leftover_file(folder + name);
  platform::remove_leftover_file(std::string("tmp\\") + version_file);
  run_lock_->share();
}

void update_window::run_update() {
  clear_up_earlier_runs();
  const auto server =
      platform::parse_download_server(platform::setting(platform::settings::update_server));
  // Without a usable address no transfer can start: that is the list failing, below.
  if (server && !platform::network_connected(*server)) {
    set_status("网络连接失败！");
    end_after_pause();
  }

  set_status("查找可用更新……");
  // A list left from an earlier run is never read in place of this run's.
  platform::remove_leftover_file(update_list_file);
  std::unique_ptr<platform::Downloader> downloader;
  if (server) {
    platform::DownloadOptions options;
    options.user = login_user;
    options.password = login_password;
    options.ca_file = platform::setting(platform::settings::update_ca_file);
    options.temporary_ending = own_ending;
    downloader = std::make_unique<platform::Downloader>(*server, options);
  }
  std::optional<std::string> list;
  if (downloader &&
      downloader->download(update_list_path, update_list_file, update_list_limit).complete())
    list = platform::read_whole_file(update_list_file);
  if (!list) {
    set_status("读取更新列表失败！");
    end_after_pause();
  }

  // A missing ver.txt is the empty version; one that is there but cannot be read stops the run.
  auto version = platform::read_whole_file(version_file);
  if (!version && platform::file_exists(version_file)) {
    set_status(q(std::string("更新失败 ") + version_file));
    end_after_pause();
  }
  const std::vector<listed_file> files = files_to_fetch(*list, version.value_or(std::string()));
  QStringList names;
  names.reserve(static_cast<qsizetype>(files.size()));
  for (const auto& f : files) names << q(f.name);
  列表框1->list_add_items(names);
  if (files.empty()) end_at_once();

  const int n = static_cast<int>(files.size());
  多功能条1->set_maximum(n);
  多功能条1->set_position(0);
  多功能条1->show();
  platform::refresh_display(多功能条1);
  set_status("准备下载……");
  // Every file is downloaded whole before any program is ended or any file replaced; one that
  // fails leaves the folder as it was.
  for (int j = 1; j <= n; ++j) {
    const listed_file& f = files[j - 1];
    if (platform::file_exists(in_tmp(f))) platform::remove_leftover_file(in_tmp(f));
    set_status(q("正在下载 " + f.name));
    if (!downloader->download(file_url_path(f), in_tmp(f)).complete()) {
      for (int k = 0; k < j; ++k) platform::remove_leftover_file(in_tmp(files[k]));
      set_status(q("下载失败 " + f.name));
      end_after_pause();
    }
    platform::crash_point("updrel-file-downloaded");
    set_bar_position(j);
  }

  set_status("准备更新……");
  const std::vector<listed_file> order = replacement_order(files);
  // Every new file is first written beside the one it replaces, before any program is ended: what
  // can fail there (a folder in the way, no right to write, no room) fails while every program
  // still runs and nothing has changed. Putting the files in place then only renames them.
  std::vector<std::string> staged;
  for (const auto& f : order) {
    auto copy = platform::stage_download(in_tmp(f), f.name, own_ending);
    if (!copy) {
      for (const auto& s : staged) platform::remove_leftover_file(s);
      for (const auto& g : files) platform::remove_leftover_file(in_tmp(g));
      set_status(q("更新失败 " + f.name));
      end_after_pause();
    }
    staged.push_back(*copy);
    platform::crash_point("updrel-file-staged");
  }

  // Only the programs whose own file is replaced (a name that differs in letter case is another
  // file); never this program itself.
  for (const auto& f : files) platform::terminate_programs_of_file(f.name, grace_ms);

  for (int j = 1; j <= n; ++j) {
    const listed_file& f = order[j - 1];
    set_status(q("准备更新 " + f.name));
    if (!platform::rename_file(staged[j - 1], f.name)) {
      for (int k = j - 1; k < n; ++k) {
        platform::remove_leftover_file(staged[k]);
        platform::remove_leftover_file(in_tmp(order[k]));
      }
      set_status(q("更新失败 " + f.name));
      end_after_pause();
    }
    platform::crash_point("updrel-file-replaced");
    if (j == n) platform::crash_point("updrel-last-file-replaced");
    platform::remove_leftover_file(in_tmp(f));
    set_bar_position(j);
  }
  多功能条1->hide();
  set_status("更新完毕！");
  end_after_pause();
}

}  // namespace update
