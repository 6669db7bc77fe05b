#pragma once
// The one backup copy of the database, written by the console's maintenance and by the manuscript
// program, and restored by the manuscript program. Its place is the setting backup_file.
//
// A copy is the office's database or nothing: a file that opens with the key and passes SQLite's
// check is not enough (an empty file does both), it must hold every table of the schema with its
// columns before it replaces the earlier copy or the live data.
#include <string>

#include "common/database.h"
#include "platform/db/database.h"

namespace common {

// The real path of the backup copy.
std::string backup_copy_path();
// Opens the file with the key and checks that it is the office's database (see above).
[[nodiscard]] bool is_office_database(const std::string& path, std::string* error = nullptr);
// A consistent copy of the live database, checked before it replaces the previous copy; waits for
// another user's lock up to the program's time-out. False on any failure (the old copy stays).
[[nodiscard]] bool backup_database(Program program);
// The backup copy, opened and checked once; sound() is false for a copy that is missing or is not
// the office's database. What it holds is what restore_database puts back.
platform::CheckedDatabaseFile open_backup_copy(Program program);
// Puts the content of a checked copy into the live database in one step; connections that are open
// see the restored data. False on any failure, the live data unchanged.
[[nodiscard]] bool restore_database(platform::CheckedDatabaseFile& copy);
// The two steps at once.
[[nodiscard]] bool restore_database(Program program);

}  // namespace common
