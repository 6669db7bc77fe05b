#pragma once
// The office database: one encrypted SQLite (SQLCipher) file reached through a connection and a
// recordset, the way every window of the system works with it.
//
// Query texts keep the office's Access form ("t_id='qkcs'", "Left(a_bianhao,4)=? order by a_bianhao
// DESC", "r_sj<#2008-3-7#", "a_zhuangtai like ?") and are translated for SQLite. Values that come
// from users, files or the database are never spliced into a text: they stand as "?" and are bound.
// Every operation reports success or failure; last_error() says why.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/dates.h"

struct sqlite3;

namespace platform {

// A value bound to a "?" of a condition.
struct Value {
  std::variant<std::monostate, long long, double, std::string> v;
  Value() = default;
  Value(std::string s) : v(std::move(s)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(std::string_view s) : v(std::string(s)) {}
  Value(int i) : v(static_cast<long long>(i)) {}
  Value(long long i) : v(i) {}
  Value(double d) : v(d) {}
  // A date (or date-time) compared with a date column: bound in the stored form.
  static Value date(const DateTime& d, bool date_only = true);
};
using Values = std::vector<Value>;

// Access "like" patterns: "*" any run, "?" one character, "[x]" the character x itself.
// like_literal() protects a user's text so that its "*", "?", "#" and "[" match themselves.
std::string like_literal(std::string_view text);

// The collation of the office's text order (platform::compare_text), registered on every
// connection. Nothing stored in the database names it, so other tools can still read the file.
inline constexpr char text_collation[] = "GBK";

// Whether a column of the table holds texts. An ordering on a text column, or on anything that is
// no column known to hold numbers or dates (an expression, an unknown name), compares texts in the
// office's order.
using IsTextColumn = std::function<bool(std::string_view column)>;

// Translates an Access condition or ordering into SQLite's dialect. The result keeps "?" in order;
// a bound value after "like" is an Access pattern and is rewritten in `values` (hence not const).
// Quoted texts stay as written (except a "like" pattern); #y-m-d# and #y-m-d h:m:s# become ISO
// texts; Left(x,n) becomes substr(x,1,n); "=null" and "<>null" become IS NULL and IS NOT NULL;
// each term of an "order by" on a text (see IsTextColumn; without `is_text`, every term) gets
// "COLLATE GBK". Patterns with character lists, ranges or the digit wildcard "#" are refused, as
// is a count of "?" that differs from the count of values. Exposed for tests; the recordset calls
// it itself with the declared types of the table's columns.
struct Translated {
  std::string sql;
  bool ok = true;
  std::string error;
  bool has_order = false;  // the text holds an "order by"
};
Translated translate_condition(std::string_view access_text, Values& values,
                               const IsTextColumn& is_text = {});

// How a connection opens its file (the values are the connection unit's own: 1 and 3).
enum class OpenMode { ReadOnly = 1, ReadWrite = 3 };

// The page key of an encrypted file is derived from its passphrase and the salt at the file's head,
// slowly on purpose (some 50 ms), and the programs open the database for each action: so each key
// is derived once in a process and kept for the rest of it. For tests and benchmarks: how many keys
// this process has derived, and forgetting the kept ones, as a process that has just started.
long long derived_key_count();
void forget_derived_keys();

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void set_connection_timeout(int milliseconds);  // for the next connect
  void set_connection_mode(OpenMode mode);        // for the next connect
  // Opens the file with its key and checks the key at once. On a connection that is already open
  // it changes nothing (mode included) and returns true.
  [[nodiscard]] bool connect_database(const std::string& path, const std::string& key);
  bool is_connected() const;
  // Opened read only, or opened for writing on a file that cannot be written (SQLite then falls
  // back to reading it).
  bool read_only() const;
  void close_connection();

  // Write transactions for steps that must not interleave with another machine's (numbering).
  // The programs hold one through WriteTransaction, which cannot leave it open on an early return.
  [[nodiscard]] bool begin_write();   // BEGIN IMMEDIATE, waiting up to the time-out for the lock
  [[nodiscard]] bool commit();
  // Undoes an open transaction; harmless without one. SQLite undoes what it cannot roll back itself
  // when the connection closes, so there is nothing left for a caller to act on.
  void rollback();

  const std::string& last_error() const { return error_; }
  sqlite3* handle() const { return db_; }  // for the recordset only
  void set_error(std::string e) { error_ = std::move(e); }
  // Prepared statements and table layouts kept while the connection is open (for the recordset).
  struct Cache;
  Cache& cache() { return *cache_; }

 private:
  // Runs one statement without results; false with the error kept when not connected or refused.
  [[nodiscard]] bool run_statement(const char* sql);

  std::unique_ptr<Cache> cache_;
  sqlite3* db_ = nullptr;
  int timeout_ms_ = 5000;
  OpenMode mode_ = OpenMode::ReadWrite;
  bool read_only_ = false;
  std::string error_;
};

// One write transaction of a connection that no early return can leave open: begin() takes the
// write lock, commit() stores what was done, and the destructor rolls back whatever was begun and
// not committed. After a commit (or a rollback) begin() may start the next one.
class WriteTransaction {
 public:
  explicit WriteTransaction(Connection& connection) : connection_(connection) {}
  ~WriteTransaction() { rollback(); }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  // BEGIN IMMEDIATE, waiting up to the connection's time-out; true at once when already begun.
  [[nodiscard]] bool begin();
  // False when nothing was begun or the commit failed; what was done is then rolled back.
  [[nodiscard]] bool commit();
  void rollback();
  bool active() const { return active_; }

 private:
  Connection& connection_;
  bool active_ = false;
};

// A field of the current row, by column name or by position counted from 0.
struct Field {
  Field(int pos) : position(pos) {}
  Field(const char* n) : name(n) {}
  Field(std::string n) : name(std::move(n)) {}
  Field(std::string_view n) : name(n) {}
  int position = -1;
  std::string name;
};

// How the rows of a set come when the query names no ordering of its own: in stored order (the order
// they were added in), or in whatever order the database finds them fastest, through an index, for
// the callers to whom the order makes no difference.
enum class RowOrder { stored, any };

struct ReadOptions {
  RowOrder order = RowOrder::stored;
  // Only these columns are read (names as in the table); the others read as empty and cannot be
  // written, nor can rows be added (deleting rows still works). Empty: every column.
  std::vector<std::string> columns;
  // With `columns`: each different combination of their values once, in the query's ordering (else
  // in any order: that of an index holding them all, where there is one, so that nothing is sorted).
  // Such a set is for reading only: its rows are no rows of the table.
  bool distinct = false;
  // With `distinct`: one of `columns` that takes no part in telling the combinations apart; each
  // different combination of the others comes once, with the lowest value this column holds among
  // its rows. Such a set takes no ordering.
  std::string lowest;
};

class Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  void bind_recordset(Connection& c);

  // Each open first closes the set that is open (pending changes of it are dropped).
  [[nodiscard]] bool open_table(const std::string& table, const ReadOptions& options = {});
  [[nodiscard]] bool open_table_ordered(const std::string& table, const std::string& order,
                                        const ReadOptions& options = {});
  // `condition` may end with " order by ..."; its "?" take `values` in order.
  [[nodiscard]] bool open_recordset(const std::string& table, const std::string& condition, Values values = {},
                                    const ReadOptions& options = {});
  void close_recordset();
  bool is_open() const;

  // The number of rows that `condition` (blank: the whole table) selects, counted by the database
  // without reading the rows; with `at_most` >= 0 the count stops there (1 tells whether there is
  // any). The open set stays as it is. -1 when the count fails; last_error() says why.
  long long count_records(const std::string& table, const std::string& condition = {}, Values values = {},
                          long long at_most = -1);

  int record_count() const;  // exact, before any row is visited; 0 with no open set
  // Moves to the next row; false at the end. Stores pending changes of the current row first
  // (false when that fails), but the programs store with update_record and walk a set by its
  // count, so the result is theirs to drop.
  bool next_record();
  bool has_current() const;
  int field_count() const;
  std::string field_name(int position) const;
  // -1 when there is no such column. Names match regardless of ASCII case, as in Access.
  int field_position(const std::string& name) const;

  // Empty text / nothing when there is no current row, no such field, or the field is empty.
  std::string read_field(const Field& f) const;
  // The same text as the set holds it, without a copy: valid until the set moves to another row,
  // changes or closes (for reading through tens of thousands of rows).
  std::string_view field_view(const Field& f) const;
  // Nothing also when the field holds no whole number ("12abc"); last_error() says why.
  [[nodiscard]] std::optional<long long> read_integer_field(const Field& f) const;
  [[nodiscard]] std::optional<DateTime> read_date_field(const Field& f) const;

  // A new empty row appended to the set and made current; a row added or changed before and not
  // yet stored is stored first (false if that fails).
  [[nodiscard]] bool add_record();
  // Text converted to the column's kind: dates and date-times are normalised to their stored form,
  // integers must be whole numbers. False for an unknown field, no current row or a bad value.
  [[nodiscard]] bool write_field(const Field& f, const std::string& text);
  [[nodiscard]] bool write_integer_field(const Field& f, long long value);
  [[nodiscard]] bool write_date_field(const Field& f, const DateTime& value, bool date_only);
  // Stores the current row's changes (insert for an added row, update otherwise).
  [[nodiscard]] bool update_record();
  // 1: the current row; 3: every row of the set. Done at once in the database.
  [[nodiscard]] bool delete_records(int which);

  const std::string& last_error() const { return error_; }

 private:
  friend class PagedQuery;
  struct Impl;
  std::unique_ptr<Impl> d_;
  Connection* conn_ = nullptr;
  mutable std::string error_;
};

// The rows of a query read a page at a time, for a list that shows a few of them at once. Opening
// counts them; each read then runs through the index of the ordering from the nearest row already
// read, or from either end of the list, so that a page costs about the same wherever it lies in a
// list of any length. The list is the one the open counted: rows added later are left out (their
// rowid is above the highest one at the open); a row that another machine deletes meanwhile is
// missing from the reads (they give fewer rows), and the rows after it move up by one.
class PagedQuery {
 public:
  struct Spec {
    std::string table;
    std::vector<std::string> columns;  // read for each row, as text
    std::string condition;             // Access condition without an ordering; blank: every row
    Values values;
    // The order: a date or number column (empty: stored order), then the rowid, both ascending or
    // both descending. Rows whose column is empty come first (ascending) or last.
    std::string order_column;
    bool descending = false;
  };
  using Row = std::vector<std::string>;

  explicit PagedQuery(Connection& connection);
  ~PagedQuery();
  PagedQuery(const PagedQuery&) = delete;
  PagedQuery& operator=(const PagedQuery&) = delete;

  // Counts the rows; false when the query cannot be made (last_error() says why).
  bool open(Spec spec);
  long long row_count() const { return count_; }
  // Rows [first, first + n) of the list (fewer where it ends), each with the spec's columns in
  // order. A row that another machine deleted since the open comes as an empty Row. False when the
  // rows cannot be read.
  bool read_rows(long long first, int n, std::vector<Row>& rows);
  const std::string& last_error() const { return error_; }

 private:
  struct State;
  struct Segment;
  bool read_segment(const Segment& segment, long long from, int n, std::vector<Row>& rows);

  Connection& connection_;
  std::unique_ptr<State> d_;
  long long count_ = 0;
  std::string error_;
};

}  // namespace platform

namespace platform {

// Whole-database copies through SQLite's online backup, so that a copy is one consistent state of
// the file even while other programs and machines work on it (a plain file copy of an open
// database can catch a half-written transaction). `timeout_ms` is how long a lock held by another
// connection is waited for. On failure `error` says why.
//
// SQLite reads an empty file, or any file that merely opens with the key, as a sound empty
// database: a copy is only taken for the database it stands for when it holds the tables that the
// caller names, each with (at least) the columns named.
struct TableShape {
  const char* table;
  std::span<const char* const> columns;
};
using DatabaseShape = std::span<const TableShape>;

// Opens the file with the key, runs SQLite's quick check and looks for every table of `shape`.
[[nodiscard]] bool check_database_file(const std::string& path, const std::string& key,
                                       DatabaseShape shape, std::string* error = nullptr);
// Copies the database at `source_path` into a temporary file beside `target_path`, checks the copy
// (as check_database_file) and only then renames it over `target_path`. A failure leaves an earlier
// copy at `target_path` as it was. Temporary copies that earlier backups left when they were cut off
// are removed first, once no process can still be writing them.
[[nodiscard]] bool backup_database_file(const std::string& source_path,
                                        const std::string& target_path, const std::string& key,
                                        DatabaseShape shape, int timeout_ms,
                                        std::string* error = nullptr);

// A database file opened read only with its key and checked as check_database_file does. It stays
// open, so that what is put back is exactly what was checked, even if the file is replaced or
// written meanwhile.
class CheckedDatabaseFile {
 public:
  CheckedDatabaseFile(const std::string& path, const std::string& key, DatabaseShape shape,
                      int timeout_ms);
  ~CheckedDatabaseFile();
  CheckedDatabaseFile(CheckedDatabaseFile&& other) noexcept;
  CheckedDatabaseFile& operator=(CheckedDatabaseFile&&) = delete;
  CheckedDatabaseFile(const CheckedDatabaseFile&) = delete;
  CheckedDatabaseFile& operator=(const CheckedDatabaseFile&) = delete;

  bool sound() const { return db_ != nullptr; }
  const std::string& error() const { return error_; }
  // When the file was last written, as it was when it was opened.
  const std::optional<DateTime>& written() const { return written_; }
  // Replaces the content of the live database at `live_path` with this file's in one write
  // transaction of the live file: every connection, open ones included, sees either the old
  // content or the copy's. A failure leaves the live database as it was. Never creates `live_path`.
  [[nodiscard]] bool restore_into(const std::string& live_path, const std::string& key,
                                  std::string* error = nullptr);

 private:
  sqlite3* db_ = nullptr;
  int timeout_ms_ = 0;
  std::optional<DateTime> written_;
  std::string error_;
};

}  // namespace platform
