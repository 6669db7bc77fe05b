#pragma once
// Opening an existing database file with its passphrase, for the connection and the backup code
// alike (database.h, database_backup.cpp): the page key that SQLCipher would derive from the
// passphrase on every open is derived once per file salt and process and handed over raw.
#include <string>

struct sqlite3;

namespace platform::detail {

// Where opening a file with its key stopped.
enum class KeyedStep { done, open, key, read };

struct KeyedOpen {
  KeyedStep failed = KeyedStep::done;
  int rc = 0;  // SQLite's result code of the failed step
};

// Opens `path` (`flags` as for sqlite3_open_v2), keys it with `passphrase` (empty: a plain file),
// sets the busy time-out and reads the first page, so that a wrong key or a locked file fails here
// and never shows as an empty database. `*db` is left for the caller to close on every outcome (on a
// failure it is there to read sqlite3_errmsg from; it may be null when the open itself failed).
// A file that the derived key cannot read is opened again with the passphrase itself, so that
// whatever the open comes to then is what it came to before the keys were kept.
KeyedOpen open_keyed_file(const std::string& path, int flags, const std::string& passphrase,
                          int timeout_ms, sqlite3** db);

}  // namespace platform::detail
