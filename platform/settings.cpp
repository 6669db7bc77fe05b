/*
 * Resolves settings in three layers: an environment variable, then a key in the [office] section
 * of settings.ini in the program folder, then a built-in fallback. It also reads and writes single
 * keys of any INI file in that folder. Each read and write opens a fresh QSettings on the file, so
 * nothing is cached between calls and a value written here is seen by the next read. setting_on
 * builds on setting to turn its text into a switch.
 */
#include "platform/settings.h"

#include "platform/files.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdlib>
#include <optional>

namespace platform {
namespace {

QString ini_file(const std::string& name) { return QString::fromStdString(program_folder() + "/" + name); }

constexpr char settings_file[] = "settings.ini";

QString key_of(const std::string& section, const std::string& key) {
  return QString::fromStdString(section + "/" + key);
}

std::optional<std::string> read_value(const std::string& file, const std::string& section,
                                      const std::string& key) {
  QSettings ini(ini_file(file), QSettings::IniFormat);
  const QVariant v = ini.value(key_of(section, key));
  // nullopt only when the key is absent, which lets setting() fall through to its fallback.
  if (!v.isValid()) return std::nullopt;
  // An unquoted value with commas reads back as a list; a setting is always one text.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", ")).toStdString();
  return v.toString().toStdString();
}

}  // namespace

std::string setting(const std::string& ini_key, const std::string& env, const std::string& fallback) {
  if (const char* value = std::getenv(env.c_str())) return value;  // set, even to "", wins
  if (auto v = read_value(settings_file, "office", ini_key)) return *v;
  return fallback;
}

std::string setting(const SettingKey& key) { return setting(key.ini_key, key.env, key.fallback); }

bool setting_on(const SettingKey& key) {
  // Trimmed and lower-cased first, so " On " or "TRUE" count as on; an unset switch gives its
  // fallback, e.g. "0", which is off.
  const QString v = QString::fromStdString(setting(key)).trimmed().toLower();
  return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes") ||
         v == QLatin1String("on");
}

bool write_ini_value(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) {
  QSettings ini(ini_file(file), QSettings::IniFormat);
  if (!ini.isWritable()) return false;
  ini.setValue(key_of(section, key), QString::fromStdString(value));
  // sync writes the change to the file now, so status() can report a failed write before
  // returning.
  ini.sync();
  return ini.status() == QSettings::NoError;
}

std::string read_ini_value(const std::string& file, const std::string& section, const std::string& key) {
  // An absent key reads as an empty text, the same as a key set to empty.
  return read_value(file, section, key).value_or(std::string());
}

}  // namespace platform
