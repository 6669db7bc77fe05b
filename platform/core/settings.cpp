/*
 * Reads settings, where an environment variable is checked before the [office] section of
 * settings.ini, and reads and writes other INI files through QSettings. For keys marked
 * private_file_only, settings_file_open_to_others decides whether settings.ini is consulted at
 * all. It compares owners and write bits along the path to the file. INI names that do not start
 * with "/" are taken from the program folder.
 */
#include "platform/core/settings.h"

#include "platform/core/files.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <optional>

namespace platform {
namespace {

QString ini_file(const std::string& name) {
  // "state.ini" becomes program_folder() + "/state.ini", while "/etc/x.ini" is used as it is.
  return QString::fromStdString(!name.empty() && name[0] == '/' ? name : program_folder() + "/" + name);
}

QString key_of(const std::string& section, const std::string& key) {
  // QSettings reads a "section/key" name as key inside [section].
  return QString::fromStdString(section + "/" + key);
}

std::optional<std::string> read_value(const std::string& file, const std::string& section,
                                      const std::string& key) {
  QSettings ini(ini_file(file), QSettings::IniFormat);
  const QVariant v = ini.value(key_of(section, key));
  if (!v.isValid()) return std::nullopt;
  // An unquoted value with commas reads back as a list; a setting is always one text.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", ")).toStdString();
  return v.toString().toStdString();
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // Callers pass realpath results, which are absolute, so a slash is always found; "/settings.ini"
  // gives "/".
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string setting(const std::string& ini_key, const std::string& env, const std::string& fallback) {
  if (const char* value = std::getenv(env.c_str())) return value;  // set, even to "", wins
  if (auto v = read_value(settings_file_name, "office", ini_key)) return *v;
  return fallback;
}

std::string setting(const SettingKey& key) {
  // An environment override still applies to a private key; only the file is skipped, and the
  // fallback is returned instead.
  if (key.private_file_only && !std::getenv(key.env) && settings_file_open_to_others()) return key.fallback;
  return setting(key.ini_key, key.env, key.fallback);
}

bool settings_file_open_to_others() {
  const std::string folder = program_folder();
  const std::string path = folder + "/" + settings_file_name;
  struct stat st;
  // lstat, so a missing file gives false while a link counts as present even when it leads
  // nowhere.
  if (::lstat(path.c_str(), &st) != 0) return false;
  char real[PATH_MAX];
  // A link that leads nowhere gives nothing to read; once its target exists it is judged here.
  if (!::realpath(path.c_str(), real)) return false;
  struct stat program_folder_st;
  // A program folder that cannot be examined counts as open, so private keys fall back.
  if (::stat(folder.c_str(), &program_folder_st) != 0) return true;
  // Whoever owns the program folder can change the programs themselves: trusting that owner too
  // gives no one more than they have.
  auto trusted = [&](const struct stat& s) {
    const bool owner_ok = s.st_uid == 0 || s.st_uid == ::geteuid() || s.st_uid == program_folder_st.st_uid;
    return owner_ok && (s.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  };
  // Checks the program folder, the folder that holds the link's target and the target itself, so a
  // link pointing elsewhere is judged where the file really is.
  for (const std::string& p : {folder, folder_of(real), std::string(real)}) {
    if (::stat(p.c_str(), &st) != 0 || !trusted(st)) return true;
  }
  return false;
}

bool setting_on(const SettingKey& key) {
  // " Yes " is trimmed and lowered to "yes", which counts as on.
  const QString v = QString::fromStdString(setting(key)).trimmed().toLower();
  return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes") ||
         v == QLatin1String("on");
}

bool write_ini_value(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) {
  QSettings ini(ini_file(file), QSettings::IniFormat);
  if (!ini.isWritable()) return false;
  ini.setValue(key_of(section, key), QString::fromStdString(value));
  // sync writes the file at once, so status() reports a failed write here rather than later.
  ini.sync();
  return ini.status() == QSettings::NoError;
}

std::string read_ini_value(const std::string& file, const std::string& section, const std::string& key) {
  return read_value(file, section, key).value_or(std::string());
}

}  // namespace platform
