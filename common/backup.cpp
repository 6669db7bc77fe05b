#include "common/backup.h"

#include "platform/database.h"
#include "platform/files.h"
#include "platform/settings.h"

namespace common {

std::string backup_copy_path() {
  return platform::native_path(platform::setting(platform::settings::backup_file));
}

bool backup_database(Program program) {
  return platform::backup_database_file(database_path(), backup_copy_path(),
                                        platform::setting(platform::settings::database_key),
                                        connection_timeout_ms(program));
}

std::optional<platform::DateTime> backup_copy_time() { return platform::file_time(backup_copy_path()); }

bool restore_database(Program program) {
  return platform::restore_database_file(backup_copy_path(), database_path(),
                                         platform::setting(platform::settings::database_key),
                                         connection_timeout_ms(program));
}

}  // namespace common
