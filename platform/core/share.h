#pragma once
// Stand-ins for the Windows network share and registry value of the program folder.
//
// Sharing, checking and unsharing are commands taken from settings (share_command, unshare_command,
// share_check_command): each setting is split at blanks into words first and only then are "%1"
// (the share name) and "%2" (the folder) put in, so a folder with blanks stays one argument. The
// commands run without a shell. The registry value goes into a file of the user's own on this
// machine, never into the shared program folder.
#include <string>
#include <vector>

#include "platform/core/settings.h"

namespace platform {

namespace settings {
// Command that ends with exit code 0 when the share exists.
inline constexpr SettingKey share_check_command{"share_check_command", "OFFICE_SHARE_CHECK_COMMAND",
                                                "net usershare info %1", true};
}  // namespace settings

// The words of a command setting with the share name and folder put in. The first word is the
// program. Empty for an empty setting.
std::vector<std::string> share_command_words(const std::string& command, const std::string& share_name,
                                             const std::string& folder);

// Runs the check command and waits for it (at most `timeout_ms`). False when it cannot be started,
// does not end in time or ends with another code: the share is then taken as missing.
bool share_exists(const std::string& share_name, const std::string& folder, int timeout_ms = 5000);
// Starts the share command (or the unshare command) without waiting. False, silently, when it could
// not be started; whether the share was made is not known here.
[[nodiscard]] bool start_share(const std::string& share_name, const std::string& folder);
[[nodiscard]] bool start_unshare(const std::string& share_name, const std::string& folder);

// The registry stand-in: `value` under `key_path` ("LanmanServer/Parameters/SizReqbuf") in the
// [registry] section of registry_file(), "office-suite/registry.ini" in the user's configuration
// folder (XDG_CONFIG_HOME, else ~/.config), whose folder only that user may enter. False when the
// file is not writable.
std::string registry_file();
[[nodiscard]] bool write_registry_value(const std::string& key_path, const std::string& value);
std::string read_registry_value(const std::string& key_path);

}  // namespace platform
