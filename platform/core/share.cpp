#include "platform/core/share.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <cerrno>

#include "platform/core/processes.h"

namespace platform {
namespace {

constexpr char registry_section[] = "registry";

// "%1" in a word that holds share name "a%2b" gives "a%2b" unexpanded; "%3" and a trailing "%"
// stay as they are.
std::string put_in(std::string word, const std::string& share_name, const std::string& folder) {
  // One pass from left to right, so a name that itself holds "%2" is not expanded again.
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '%' && i + 1 < word.size() && (word[i + 1] == '1' || word[i + 1] == '2')) {
      out += word[i + 1] == '1' ? share_name : folder;
      ++i;
    } else {
      out += word[i];
    }
  }
  return out;
}

bool start_setting(const SettingKey& key, const std::string& share_name, const std::string& folder) {
  auto words = share_command_words(setting(key), share_name, folder);
  // An empty setting gives no words, so nothing is started.
  if (words.empty()) return false;
  const std::string program = words.front();
  words.erase(words.begin());
  return run_command_line(program, words, WindowMode::MinimizedNoActivate);
}

}  // namespace

std::vector<std::string> share_command_words(const std::string& command, const std::string& share_name,
                                             const std::string& folder) {
  std::vector<std::string> words;
  std::string word;
  // Splitting at every space or tab, with no quote handling, means runs of blanks give no empty
  // words and quote marks stay as characters.
  auto flush = [&] {
    if (!word.empty()) words.push_back(put_in(word, share_name, folder));
    word.clear();
  };
  for (char ch : command) {
    if (ch == ' ' || ch == '\t') {
      flush();
    } else {
      word += ch;
    }
  }
  flush();
  return words;
}

bool share_exists(const std::string& share_name, const std::string& folder, int timeout_ms) {
  const auto words = share_command_words(setting(settings::share_check_command), share_name, folder);
  if (words.empty()) return false;
  QStringList args;
  // The first word is the program, so the arguments start at the second.
  for (std::size_t i = 1; i < words.size(); ++i) args << QString::fromStdString(words[i]);
  QProcess process;
  // Output is thrown away; only the exit code decides.
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(QString::fromStdString(words.front()), args);
  if (!process.waitForStarted(timeout_ms)) return false;
  if (!process.waitForFinished(timeout_ms)) {
    // On timeout the check is killed and waited on briefly so the process is reaped before
    // QProcess is destroyed.
    process.kill();
    process.waitForFinished(1000);
    return false;
  }
  // A crash counts as missing even if its code were 0.
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool start_share(const std::string& share_name, const std::string& folder) {
  return start_setting(settings::share_command, share_name, folder);
}

bool start_unshare(const std::string& share_name, const std::string& folder) {
  return start_setting(settings::unshare_command, share_name, folder);
}

namespace {

QString configuration_folder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

constexpr char registry_folder[] = "/office-suite";

}  // namespace

std::string registry_file() {
  return configuration_folder().toStdString() + registry_folder + "/registry.ini";
}

bool write_registry_value(const std::string& key_path, const std::string& value) {
  const QString base = configuration_folder();
  if (base.isEmpty() || !QDir().mkpath(base)) return false;
  // A folder of the user's own: the registry it stands for is no one else's to change either.
  const std::string folder = base.toStdString() + registry_folder;
  // EEXIST is accepted, so a folder that already exists keeps the mode it has.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return write_ini_value(registry_file(), registry_section, key_path, value);
}

std::string read_registry_value(const std::string& key_path) {
  return read_ini_value(registry_file(), registry_section, key_path);
}

}  // namespace platform
