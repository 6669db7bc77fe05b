#pragma once
// The one backup copy of the database, written by the console's maintenance and by the manuscript
// program, and restored by the manuscript program. Its place is the setting backup_file.
#include <optional>
#include <string>

#include "common/database.h"
#include "platform/dates.h"

namespace common {

// The real path of the backup copy.
std::string backup_copy_path();
// A consistent copy of the live database, checked before it replaces the previous copy; waits for
// another user's lock up to the program's time-out. False on any failure (the old copy stays).
bool backup_database(Program program);
// When the backup copy was written; nothing when there is none.
std::optional<platform::DateTime> backup_copy_time();
// Puts the backup copy's content into the live database in one step, after checking the copy;
// connections that are open see the restored data. False on any failure, the live data unchanged.
bool restore_database(Program program);

}  // namespace common
