#pragma once
// The database pair of a holder window: one connection and one recordset that serve every query of
// the windows that share them, opened and closed by open_database and close_database.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/database_create.h"

namespace common {

// The programs that hold a pair; each has its own lock time-out.
enum class Program { hublo, mavrel, lettrin, tollux, migrel };

// How long a connection of the program waits for a locked file, in milliseconds (at most the
// lock wait limit, platform::lock_wait_ms).
int connection_timeout_ms(Program program);

// The connection's open modes under the names the programs use.
using OpenMode = platform::OpenMode;
inline constexpr OpenMode mode_read_only = OpenMode::ReadOnly;
inline constexpr OpenMode mode_read_write = OpenMode::ReadWrite;

struct DatabasePair {
  explicit DatabasePair(Program p) : program(p) {}
  DatabasePair(const DatabasePair&) = delete;
  DatabasePair& operator=(const DatabasePair&) = delete;

  Program program;
  platform::Connection connection;  // 数据库连接1
  platform::Recordset recordset;    // 记录集1
};

// "<program folder>/data/qkssjk.mdb".
std::string database_path();

// Sets the program's time-out and the mode, connects to the
// program folder's database with the database key and binds the recordset. On a pair that is open
// already it changes nothing, its mode and its open set included. Shows nothing: the result, the
// same as connection.is_connected(), lets the caller report in its own words.
[[nodiscard]] bool open_database(DatabasePair& pair, OpenMode mode);

// Closes the recordset, then the connection. Harmless on a closed pair.
void close_database(DatabasePair& pair);

// The indexes that later versions added to the delivered database, as data/schema.sql defines them.
extern const std::vector<platform::IndexDefinition> later_indexes;
// Whether the pair's database lacks one of them (a file made by an earlier version); false also when
// that cannot be told.
bool lacks_later_indexes(DatabasePair& pair);
// Adds to the pair's database (open for writing) those of later_indexes that it lacks, so that this
// version's reads go through them. Making them on a large file is long work. False when they could
// not be made; the programs then work as before, only slower.
bool complete_indexes(DatabasePair& pair);

// Runs `steps` as one write transaction on the pair's connection: committed when they return true,
// rolled back when they return false or the commit fails, so that either all of them are stored or
// none. False also when the write lock cannot be had within the time-out.
[[nodiscard]] bool in_write_transaction(DatabasePair& pair, const std::function<bool()>& steps);

}  // namespace common
