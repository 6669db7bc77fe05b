#include "common/database.h"

#include "platform/files.h"
#include "platform/settings.h"

namespace common {

int connection_timeout_ms(Program program) {
  switch (program) {
    case Program::hublo: return 6000;
    case Program::mavrel: return 8000;
    case Program::lettrin:
    case Program::tollux:
    case Program::migrel: return 5000;
  }
  return 5000;
}

std::string database_path() { return platform::native_path("data\\qkssjk.mdb"); }

bool open_database(DatabasePair& pair, int mode) {
  // Callers open again before single steps and rely on it keeping what is open: a read-only call
  // must not take write access from a connection opened for writing.
  if (pair.connection.is_connected()) return true;
  pair.connection.set_connection_timeout(connection_timeout_ms(pair.program));
  pair.connection.set_connection_mode(mode);
  bool connected = pair.connection.connect_database(
      database_path(), platform::setting(platform::settings::database_key));
  pair.recordset.bind_recordset(pair.connection);
  return connected && pair.connection.is_connected();
}

void close_database(DatabasePair& pair) {
  pair.recordset.close_recordset();
  pair.connection.close_connection();
}

bool in_write_transaction(DatabasePair& pair, const std::function<bool()>& steps) {
  platform::WriteTransaction transaction(pair.connection);
  return transaction.begin() && steps() && transaction.commit();
}

}  // namespace common
