#include "update/update_run.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/processes.h"
#include "platform/core/program.h"
#include "platform/core/run_lock.h"
#include "platform/core/settings.h"
#include "platform/net/download.h"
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

// One run: the display it reports to and the run lock it holds until the program ends.
class Run {
 public:
  explicit Run(UpdateDisplay& display) : display_(display) {}
  [[noreturn]] void run_update();

 private:
  void set_status(const std::string& caption) { display_.set_status(caption); }
  void clear_up_earlier_runs();
  [[noreturn]] void end_at_once();
  [[noreturn]] void end_after_pause();

  UpdateDisplay& display_;
  // Held from the start of the run to its end: tells this run whether another runs on the folder.
  std::unique_ptr<platform::RunLock> run_lock_;
};

// The program ends by exit(), which runs no destructor of the run: the lock is let go first.
void Run::end_at_once() {
  if (run_lock_) run_lock_->release();
  platform::end_program(0);
}

void Run::end_after_pause() {
  display_.refresh_status();
  platform::delay(end_pause_ms);
  end_at_once();
}

// What earlier runs left when they were cut off (killed, power lost): their hidden downloads in
// tmp\, the new files they had written beside the programs, and tmp\ver.txt, which is the last to
// go after a complete update. Only when no other run works on the folder, whose files these may be.
// The run's own downloads and staged copies are leftovers too wherever it removes them: one that
// stays is never taken for a file of a later run (each download replaces its file and is checked
// complete before it is used) and is removed by that run's clear-up.
void Run::clear_up_earlier_runs() {
  run_lock_ = std::make_unique<platform::RunLock>(lock_file);
  if (!run_lock_->alone()) return;
  for (const std::string folder : {"tmp\\", ""})
    for (const std::string& name : platform::find_files(folder + "*"))
      if (is_own_temporary(name)) platform::remove_leftover_file(folder + name);
  platform::remove_leftover_file(std::string("tmp\\") + version_file);
  run_lock_->share();
}

void Run::run_update() {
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
    set_status(std::string("更新失败 ") + version_file);
    end_after_pause();
  }
  const std::vector<listed_file> files = files_to_fetch(*list, version.value_or(std::string()));
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const auto& f : files) names.push_back(f.name);
  display_.list_files(names);
  if (files.empty()) end_at_once();

  const int n = static_cast<int>(files.size());
  display_.show_bar(n);
  set_status("准备下载……");
  // Every file is downloaded whole before any program is ended or any file replaced; one that
  // fails leaves the folder as it was.
  for (int j = 1; j <= n; ++j) {
    const listed_file& f = files[j - 1];
    if (platform::file_exists(in_tmp(f))) platform::remove_leftover_file(in_tmp(f));
    set_status("正在下载 " + f.name);
    if (!downloader->download(file_url_path(f), in_tmp(f)).complete()) {
      for (int k = 0; k < j; ++k) platform::remove_leftover_file(in_tmp(files[k]));
      set_status("下载失败 " + f.name);
      end_after_pause();
    }
    platform::crash_point("updrel-file-downloaded");
    display_.set_bar_position(j);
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
      set_status("更新失败 " + f.name);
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
    set_status("准备更新 " + f.name);
    if (!platform::rename_file(staged[j - 1], f.name)) {
      for (int k = j - 1; k < n; ++k) {
        platform::remove_leftover_file(staged[k]);
        platform::remove_leftover_file(in_tmp(order[k]));
      }
      set_status("更新失败 " + f.name);
      end_after_pause();
    }
    platform::crash_point("updrel-file-replaced");
    if (j == n) platform::crash_point("updrel-last-file-replaced");
    platform::remove_leftover_file(in_tmp(f));
    display_.set_bar_position(j);
  }
  display_.hide_bar();
  set_status("更新完毕！");
  end_after_pause();
}

}  // namespace

void run_update(UpdateDisplay& display) {
  Run run(display);
  run.run_update();
}

}  // namespace update
