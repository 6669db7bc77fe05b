#pragma once
// Settings the office's programs need beyond the database: replacements of built-in secrets and
// Windows paths. They live in "settings.ini" in the program folder; each has an environment
// override (tests use them). The README lists every key. The file is read and written with Qt's INI
// rules: a hand-written value holding ";" (a comment), "," or a backslash goes between double quotes
// with each backslash doubled (backup_file="d:\\qkssjk.mdb"), as write_setting writes it; an
// unquoted value with commas reads back with ", " between its pieces.
#include <string>

namespace platform {

struct SettingKey {
  const char* ini_key;  // key in the [office] section of settings.ini
  const char* env;      // environment variable that overrides it
  const char* fallback; // value when neither is set
};

namespace settings {
// The database key (the Access file's password on the original system).
inline constexpr SettingKey database_key{"database_key", "OFFICE_DATABASE_KEY", "PkWqZe408195"};
// Host (and optional :port) of the maker's update server.
inline constexpr SettingKey update_server{"update_server", "OFFICE_UPDATE_SERVER", ""};
// Where the backup copy of the database is written ("d:\qkssjk.mdb" on the original machines).
inline constexpr SettingKey backup_file{"backup_file", "OFFICE_BACKUP_FILE", "backup/qkssjk.mdb"};
// Command that shares the program folder; %1 is the share name, %2 the folder.
inline constexpr SettingKey share_command{"share_command", "OFFICE_SHARE_COMMAND",
                                          "net usershare add %1 %2"};
inline constexpr SettingKey unshare_command{"unshare_command", "OFFICE_UNSHARE_COMMAND",
                                            "net usershare delete %1"};
}  // namespace settings

// The environment variable when it is set (even to ""), else the [office] key of settings.ini, else
// the fallback.
std::string setting(const SettingKey& key);
std::string setting(const std::string& ini_key, const std::string& env, const std::string& fallback);
// A switch: "1", "true", "yes" or "on" (any letter case) is on, anything else off.
bool setting_on(const SettingKey& key);
// Writes a value into settings.ini (the registry stand-in uses it). False when the file is not writable.
bool write_setting(const std::string& section, const std::string& key, const std::string& value);
std::string read_setting(const std::string& section, const std::string& key);

}  // namespace platform
