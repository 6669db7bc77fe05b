/*
 * Makes one table fail on one connection by installing a SQLite authorizer for the lifetime of the
 * FailingTable. The callback receives the object's Rule as its context and denies only the chosen
 * kind of action on that table; it lets every other action through.
 */
#include "tests/support/failing_table.h"

#include "platform/db/database.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace test_support {

int FailingTable::authorize(void* rule, int action, const char* table, const char*, const char*,
                            const char*) {
  const Rule& r = *static_cast<const Rule*>(rule);
  // An action with a null third argument, or one naming another table, is allowed.
  if (!table || r.table != table) return SQLITE_OK;
  bool refused = false;
  switch (r.access) {
    case reads: refused = action == SQLITE_READ; break;
    case writes: refused = action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE; break;
    case inserts: refused = action == SQLITE_INSERT; break;
  }
  return refused ? SQLITE_DENY : SQLITE_OK;
}

FailingTable::FailingTable(platform::Connection& connection, std::string table, Access access)
    : connection_(connection), rule_{std::move(table), access} {
  // rule_ is a member, so the context pointer stays valid as long as this object lives.
  sqlite3_set_authorizer(connection_.handle(), &FailingTable::authorize, &rule_);
}

FailingTable::~FailingTable() {
  // Skipped when the connection no longer has a handle.
  if (connection_.handle()) sqlite3_set_authorizer(connection_.handle(), nullptr, nullptr);
}

}  // namespace test_support
