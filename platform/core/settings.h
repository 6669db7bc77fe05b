#pragma once
// Settings the office's programs need beyond the database: replacements of built-in secrets and
// Windows paths. They live in "settings.ini" in the program folder; each has an environment
// override (tests use them). The README lists every key. The file is read and written with Qt's INI
// rules: a hand-written value holding ";" (a comment), "," or a backslash goes between double quotes
// with each backslash doubled (backup_file="d:\\qkssjk.mdb"), as write_ini_value writes it; an
// unquoted value with commas reads back with ", " between its pieces.
#include <string>

namespace platform {

// The settings file, in the program folder.
inline constexpr char settings_file_name[] = "settings.ini";

struct SettingKey {
  const char* ini_key;  // key in the [office] section of settings.ini
  const char* env;      // environment variable that overrides it
  const char* fallback; // value when neither is set
  // A command the programs run, or where they take new programs from: read from settings.ini only
  // while no one but its owner can change that file (settings_file_open_to_others).
  bool private_file_only = false;
};

namespace settings {
// The database key (the Access file's password on the original system).
inline constexpr SettingKey database_key{"database_key", "OFFICE_DATABASE_KEY", "PkWqZe408195"};
// The maker's update server, "[scheme://]host[:port]": HTTPS unless "http://" is written.
inline constexpr SettingKey update_server{"update_server", "OFFICE_UPDATE_SERVER", "", true};
// A PEM file of the certificate authorities to trust for the update server instead of the system's.
inline constexpr SettingKey update_ca_file{"update_ca_file", "OFFICE_UPDATE_CA_FILE", "", true};
// Where the backup copy of the database is written ("d:\qkssjk.mdb" on the original machines).
inline constexpr SettingKey backup_file{"backup_file", "OFFICE_BACKUP_FILE", "backup/qkssjk.mdb"};
// Command that shares the program folder; %1 is the share name, %2 the folder. The machines that
// run the programs from the share write the database and the letters, so the share gives write
// access ("Everyone" there means every user the file server lets log in, never a guest).
inline constexpr SettingKey share_command{"share_command", "OFFICE_SHARE_COMMAND",
                                          "net usershare add %1 %2 office Everyone:F guest_ok=n", true};
inline constexpr SettingKey unshare_command{"unshare_command", "OFFICE_UNSHARE_COMMAND",
                                            "net usershare delete %1", true};
// The machine's number as the previous version's protected files were bound to it (a decimal
// number); empty: taken from the machine id.
inline constexpr SettingKey machine_number{"machine_number", "OFFICE_MACHINE_NUMBER", ""};
}  // namespace settings

// The environment variable when it is set (even to ""), else the [office] key of settings.ini, else
// the fallback. A private_file_only key skips settings.ini while it is open to others.
std::string setting(const SettingKey& key);
std::string setting(const std::string& ini_key, const std::string& env, const std::string& fallback);
// Whether settings.ini can be changed by someone other than its owner, as ssh judges its own
// configuration: the file (a link followed), the folder that holds it or the program folder is
// writable by group or others, or belongs to someone other than root, the program folder's owner
// or the user running the program. False when there is no settings.ini.
bool settings_file_open_to_others();
// A switch: "1", "true", "yes" or "on" (any letter case) is on, anything else off.
bool setting_on(const SettingKey& key);
// Values a program writes itself go into an INI file of their own (`file`: a path, or a name in the
// program folder): settings.ini is the administrator's and only ever read. Same quoting rules.
// False when the file is not writable; reading a missing value gives the empty text.
[[nodiscard]] bool write_ini_value(const std::string& file, const std::string& section, const std::string& key,
                                   const std::string& value);
std::string read_ini_value(const std::string& file, const std::string& section, const std::string& key);

}  // namespace platform
