/*
 * Holds the connection details the programs share: each program's lock time-out, the database
 * path, opening and closing a pair, the indexes later versions add, and a wrapper for write
 * transactions. open_database configures the pair's connection, connects it and binds the
 * recordset to it, and close_database undoes this in reverse order. The two index functions ask
 * the platform which of later_indexes are missing; one only reports this, the other adds them.
 */
#include "common/database.h"

#include "platform/core/files.h"
#include "platform/core/settings.h"

namespace common {

int connection_timeout_ms(Program program) {
  // Example: tollux, lettrin and migrel keep 5000, hublo gets 6000 and mavrel 8000. Each is then
  // passed through platform::lock_wait_ms, which the header says limits it.
  int ms = 5000;
  // Every enumerator is listed and there is no default, so compilers that warn on unhandled enum
  // values flag a new Program here.
  switch (program) {
    case Program::hublo: ms = 6000; break;
    case Program::mavrel: ms = 8000; break;
    case Program::lettrin:
    case Program::tollux:
    case Program::migrel: break;
  }
  return platform::lock_wait_ms(ms);
}

std::string database_path() { return platform::native_path("data\\qkssjk.mdb"); }

bool open_database(DatabasePair& pair, OpenMode mode) {
  // Callers open again before single steps and rely on it keeping what is open: a read-only call
  // must not take write access from a connection opened for writing.
  if (pair.connection.is_connected()) return true;
  // Time-out and mode are set before connect_database because they apply to the connection being
  // made.
  pair.connection.set_connection_timeout(connection_timeout_ms(pair.program));
  pair.connection.set_connection_mode(mode);
  bool connected = pair.connection.connect_database(
      database_path(), platform::setting(platform::settings::database_key));
  // The recordset is bound even when the connect fails. The result therefore needs both connect's
  // return and is_connected.
  pair.recordset.bind_recordset(pair.connection);
  return connected && pair.connection.is_connected();
}

void close_database(DatabasePair& pair) {
  // The recordset is closed first, as it is bound to the connection.
  pair.recordset.close_recordset();
  pair.connection.close_connection();
}

const std::vector<platform::IndexDefinition> later_indexes = {
    {"ix_gjxx_year", "CREATE INDEX ix_gjxx_year ON t_gjxx (a_bianhao, a_diyizuozhe, a_zhuangtai)"},
    {"ix_gjxx_published", "CREATE INDEX ix_gjxx_published ON t_gjxx (a_zhuangtai, a_bianhao, a_diyizuozhe)"},
    {"ix_gjxx_contact", "CREATE INDEX ix_gjxx_contact ON t_gjxx (a_lianxiren, a_danwei2)"},
    {"ix_fyjl_amounts", "CREATE INDEX ix_fyjl_amounts ON t_fyjl (gjbh, fylb, shouzhi, sl)"},
    {"ix_fyjl_kind", "CREATE INDEX ix_fyjl_kind ON t_fyjl (shouzhi, riqi, zz)"},
    // Only for counting the usage log (the history's length): its entries are the narrowest.
    {"ix_syjl_count", "CREATE INDEX ix_syjl_count ON t_syjl ((0))"},
};

bool lacks_later_indexes(DatabasePair& pair) {
  const auto missing = platform::missing_indexes(pair.connection, later_indexes);
  // An empty optional means the platform could not tell, which gives false here.
  return missing && !missing->empty();
}

bool complete_indexes(DatabasePair& pair) {
  const auto missing = platform::missing_indexes(pair.connection, later_indexes);
  // Short-circuit: with nothing missing this is true without any write. If the missing set could
  // not be read, it is false.
  return missing && (missing->empty() || platform::add_indexes(pair.connection, *missing));
}

bool in_write_transaction(DatabasePair& pair, const std::function<bool()>& steps) {
  platform::WriteTransaction transaction(pair.connection);
  // The && chain stops at the first false: steps never run without a begun transaction, and commit
  // is never reached after steps return false.
  return transaction.begin() && steps() && transaction.commit();
}

}  // namespace common
