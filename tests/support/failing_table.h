#pragma once
// A table whose statements fail on one connection, as they do when another machine holds the file
// past the time-out or the disk refuses a write: while a FailingTable lives, SQLite's authorizer
// refuses the chosen kind of access to the table on that connection, so the recordset's open, add,
// store or delete reports failure. Other tables and other connections are not affected.
#include <string>

namespace platform {
class Connection;
}

namespace test_support {

class FailingTable {
 public:
  enum Access { reads, writes, inserts };  // writes: inserts, updates and deletes
  FailingTable(platform::Connection& connection, std::string table, Access access);
  ~FailingTable();
  FailingTable(const FailingTable&) = delete;
  FailingTable& operator=(const FailingTable&) = delete;

 private:
  struct Rule {
    std::string table;
    Access access;
  };
  static int authorize(void* rule, int action, const char* table, const char*, const char*, const char*);
  platform::Connection& connection_;
  Rule rule_;
};

}  // namespace test_support
