#include "platform/db/database.h"

#include "platform/core/text.h"
#include "platform/db/keyed_open.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>
#include <map>
#include <unordered_map>

namespace platform {

namespace {

// ---- small helpers ------------------------------------------------------------------------------

bool is_ident_start(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool is_ident_char(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

std::string quote_literal(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '\'';
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

// Table names come from the programs, never from users; anything but a plain identifier is refused
// so that nothing can be smuggled into the statement through them.
bool plain_identifier(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Access "like" pattern -> SQLite LIKE pattern with '\' as its escape character.
// "*" any run, "?" one character, "[x]" the one character x. Character lists, ranges and the
// digit wildcard "#" have no LIKE counterpart and are refused rather than matched wrongly.
std::optional<std::string> like_pattern(std::string_view p, std::string& error) {
  std::string out;
  out.reserve(p.size() + 4);
  auto literal = [&](std::string_view ch) {
    if (ch == "%" || ch == "_" || ch == "\\") out += '\\';
    out += ch;
  };
  for (std::size_t i = 0; i < p.size();) {
    const char c = p[i];
    if (c == '*') {
      out += '%';
      ++i;
    } else if (c == '?') {
      out += '_';
      ++i;
    } else if (c == '[') {
      const std::size_t len = i + 1 < p.size() ? utf8_length(static_cast<unsigned char>(p[i + 1])) : 0;
      if (len == 0 || i + 1 + len >= p.size() || p[i + 1 + len] != ']' || p[i + 1] == '!') {
        error = "unsupported like pattern (only *, ? and [x] are understood): " + std::string(p);
        return std::nullopt;
      }
      literal(p.substr(i + 1, len));
      i += len + 2;
    } else if (c == '#') {
      error = "unsupported like pattern (digit wildcard #): " + std::string(p);
      return std::nullopt;
    } else {
      const std::size_t len = std::min(utf8_length(static_cast<unsigned char>(c)), p.size() - i);
      literal(p.substr(i, len));
      i += len;
    }
  }
  return out;
}

struct Stmt {
  sqlite3_stmt* s = nullptr;
  bool kept = false;  // belongs to the connection's cache: reset, not finalized, when done with
  Stmt() = default;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() {
    if (!kept) {
      sqlite3_finalize(s);
    } else if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
};

// Prepares exactly one statement; a second statement in the text is refused.
bool prepare(sqlite3* db, const std::string& sql, Stmt& st, std::string& error) {
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st.s, &tail) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return false;
  }
  if (!st.s) {
    error = "empty statement";
    return false;
  }
  for (; tail && *tail; ++tail)
    if (!std::isspace(static_cast<unsigned char>(*tail))) {
      error = "more than one statement";
      return false;
    }
  return true;
}

// A table's columns as the database declares them: name and declared type, and which column is the
// integer key.
struct TableLayout {
  std::vector<std::pair<std::string, std::string>> decl;
  int key_columns = 0;
  int integer_key = -1;
};

}  // namespace

// Preparing a statement costs more than running it on one row: a connection keeps the statements
// the recordset has prepared (a bounded number) and the layouts of the tables it has opened.
struct Connection::Cache {
  static constexpr std::size_t kMaxStatements = 200;
  std::unordered_map<std::string, sqlite3_stmt*> statements;
  std::unordered_map<std::string, TableLayout> layouts;
  void clear() {
    for (auto& entry : statements) sqlite3_finalize(entry.second);
    statements.clear();
    layouts.clear();
  }
  ~Cache() { clear(); }
};

namespace {

// prepare(), through the connection's cache. A cached statement that is still running (a caller
// higher up uses it) is not shared: a fresh one is prepared for this use.
bool prepare_kept(Connection& conn, const std::string& sql, Stmt& st, std::string& error) {
  Connection::Cache& cache = conn.cache();
  if (auto it = cache.statements.find(sql); it != cache.statements.end() && !sqlite3_stmt_busy(it->second)) {
    st.s = it->second;
    st.kept = true;
    return true;
  }
  if (!prepare(conn.handle(), sql, st, error)) return false;
  if (cache.statements.size() < Connection::Cache::kMaxStatements && !cache.statements.count(sql)) {
    cache.statements.emplace(sql, st.s);
    st.kept = true;
  }
  return true;
}

// Runs a statement without result rows (BEGIN, SAVEPOINT, ...) prepared once per connection.
bool run_kept(Connection& conn, const std::string& sql, std::string& error) {
  Stmt st;
  if (!prepare_kept(conn, sql, st, error)) return false;
  if (sqlite3_step(st.s) != SQLITE_DONE) {
    error = sqlite3_errmsg(conn.handle());
    return false;
  }
  return true;
}

bool bind_value(sqlite3_stmt* s, int index, const Value& v) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::monostate>(v.v))
    rc = sqlite3_bind_null(s, index);
  else if (auto* i = std::get_if<long long>(&v.v))
    rc = sqlite3_bind_int64(s, index, *i);
  else if (auto* d = std::get_if<double>(&v.v))
    rc = sqlite3_bind_double(s, index, *d);
  else {
    const auto& t = std::get<std::string>(v.v);
    rc = sqlite3_bind_text(s, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
  return rc == SQLITE_OK;
}

// prepare_kept() with `values` bound to the statement's "?" in order.
bool prepare_bound(Connection& conn, const std::string& sql, const Values& values, Stmt& st, std::string& error) {
  if (!prepare_kept(conn, sql, st, error)) return false;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!bind_value(st.s, static_cast<int>(i) + 1, values[i])) {
      error = sqlite3_errmsg(conn.handle());
      return false;
    }
  return true;
}

bool parse_integer(std::string_view text, long long& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

bool starts_with_order_by(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  if (s.size() - i < 5 || !iequals(s.substr(i, 5), "order")) return false;
  i += 5;
  const std::size_t blanks = i;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return i > blanks && s.size() - i >= 2 && iequals(s.substr(i, 2), "by") &&
         (s.size() - i == 2 || !is_ident_char(static_cast<unsigned char>(s[i + 2])));
}

// The office's text order for SQLite.
int gbk_collation(void*, int na, const void* a, int nb, const void* b) {
  return compare_text(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(na)),
                      std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(nb)));
}

}  // namespace

// ---- values and condition texts -------------------------------------------------------------------

Value Value::date(const DateTime& d, bool date_only) { return Value(date_time_text(d, date_only)); }

std::string like_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '*' || c == '?' || c == '#' || c == '[') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// One piece of an Access condition as written.
struct ConditionToken {
  enum class Kind {
    text,         // 'x' or "x"; `value` holds the text, a doubled quote as one
    date,         // #...#; `value` holds what is between the #
    placeholder,  // ?
    word,         // a name or key word
    number,       // digits, with any letters and points that follow
    blank,        // a run of white space
    comparison,   // = <> <= >= !=
    other,        // any other single character: ( ) , < > and the rest
    error,        // nothing more could be read; `value` holds why
  };
  Kind kind;
  std::string_view raw;  // exactly as written
  std::string value;
};

// Splits a condition into its pieces; it ends at the end of the text or with an error piece.
std::vector<ConditionToken> tokenize_condition(std::string_view in) {
  using Kind = ConditionToken::Kind;
  std::vector<ConditionToken> tokens;
  const std::size_t n = in.size();
  std::size_t i = 0;
  auto add = [&](Kind kind, std::size_t end, std::string value = {}) {
    tokens.push_back(ConditionToken{kind, in.substr(i, end - i), std::move(value)});
    i = end;
  };
  auto fail = [&](std::string why) {
    tokens.push_back(ConditionToken{Kind::error, in.substr(i), std::move(why)});
  };
  while (i < n) {
    const char c = in[i];
    const auto uc = static_cast<unsigned char>(c);
    std::size_t j = i + 1;
    if (c == '\'' || c == '"') {
      std::string text;
      bool closed = false;
      while (j < n) {
        if (in[j] == c) {
          if (j + 1 < n && in[j + 1] == c) {
            text += c;
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        text += in[j++];
      }
      if (!closed) {
        fail("unterminated text in condition");
        return tokens;
      }
      add(Kind::text, j, std::move(text));
    } else if (c == '#') {
      const std::size_t close = in.find('#', i + 1);
      if (close == std::string_view::npos) {
        fail("unterminated date in condition");
        return tokens;
      }
      add(Kind::date, close + 1, std::string(in.substr(i + 1, close - i - 1)));
    } else if (c == '?') {
      add(Kind::placeholder, j);
    } else if (is_ident_start(uc)) {
      while (j < n && is_ident_char(static_cast<unsigned char>(in[j]))) ++j;
      add(Kind::word, j);
    } else if (std::isdigit(uc)) {
      while (j < n && (is_ident_char(static_cast<unsigned char>(in[j])) || in[j] == '.')) ++j;
      add(Kind::number, j);
    } else if (std::isspace(uc)) {
      while (j < n && std::isspace(static_cast<unsigned char>(in[j]))) ++j;
      add(Kind::blank, j);
    } else if (c == '=') {
      add(Kind::comparison, j);
    } else if ((c == '<' && j < n && in[j] == '>') ||
               ((c == '<' || c == '>' || c == '!') && j < n && in[j] == '=')) {
      add(Kind::comparison, j + 1);
    } else {
      add(Kind::other, j);
    }
  }
  return tokens;
}

}  // namespace

// The translator walks the pieces once, keeping what a piece's meaning depends on: whether a "like"
// pattern comes next, the open parentheses (Left( before its comma), and the terms of an
// "order by".
Translated translate_condition(std::string_view in, Values& values, const IsTextColumn& is_text) {
  using Kind = ConditionToken::Kind;
  const std::vector<ConditionToken> tokens = tokenize_condition(in);
  Translated t;
  std::string& out = t.sql;
  out.reserve(in.size() + 16);
  std::size_t placeholders = 0;
  bool after_like = false;  // the next operand is an Access "like" pattern
  // One entry per open parenthesis: 1 for the parenthesis of Left( before its comma, else 0.
  std::vector<int> parens;

  auto fail = [&](std::string e) {
    t.ok = false;
    t.error = std::move(e);
    t.sql.clear();
    return t;
  };
  // The first piece from k on that is not white space (or the end).
  auto skip_blanks = [&](std::size_t k) {
    while (k < tokens.size() && tokens[k].kind == Kind::blank) ++k;
    return k;
  };
  auto is_word = [&](std::size_t k, std::string_view word) {
    return k < tokens.size() && tokens[k].kind == Kind::word && iequals(tokens[k].raw, word);
  };
  static constexpr std::string_view kEscape = " ESCAPE '\\'";

  // The terms of an "order by": each one that orders texts gets the office's collation. A term
  // runs from after "by" or a comma to "asc", "desc", the next comma or the end.
  constexpr std::size_t none = std::string::npos;
  bool by_follows = false;   // "order" was read; its "by" comes next
  bool in_order = false;
  std::size_t order_depth = 0;  // parentheses open where the ordering began
  std::size_t term_start = none;
  auto finish_term = [&] {
    if (!in_order || term_start == none) return;
    std::size_t b = term_start, e = out.size();
    term_start = none;
    while (b < e && std::isspace(static_cast<unsigned char>(out[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(out[e - 1]))) --e;
    const std::string_view term(out.data() + b, e - b);
    if (term.empty() || std::isdigit(static_cast<unsigned char>(term[0]))) return;
    for (std::size_t k = 0; k + 7 <= term.size(); ++k)
      if (iequals(term.substr(k, 7), "collate")) return;  // the writer chose one
    if (is_text && plain_identifier(term) && !is_text(term)) return;
    out.insert(e, std::string(" COLLATE ") + text_collation);
  };

  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const ConditionToken& tok = tokens[k];
    switch (tok.kind) {
      case Kind::error:
        return fail(tok.value);

      case Kind::text:
        if (after_like) {
          auto pattern = like_pattern(tok.value, t.error);
          if (!pattern) return fail(t.error);
          out += quote_literal(*pattern);
          out += kEscape;
        } else if (tok.raw.front() == '\'') {
          out.append(tok.raw);  // left exactly as written
        } else {
          out += quote_literal(tok.value);
        }
        after_like = false;
        break;

      case Kind::date: {
        const auto d = to_date_time(tok.value);
        if (!d) return fail("bad date in condition: " + std::string(tok.raw));
        out += quote_literal(date_time_text(*d, tok.value.find(':') == std::string::npos));
        after_like = false;
        break;
      }

      case Kind::placeholder:
        if (after_like && placeholders < values.size()) {
          Value& v = values[placeholders];
          std::string text;
          if (auto* s = std::get_if<std::string>(&v.v))
            text = *s;
          else if (auto* i = std::get_if<long long>(&v.v))
            text = std::to_string(*i);
          if (!std::holds_alternative<std::monostate>(v.v)) {
            auto pattern = like_pattern(text, t.error);
            if (!pattern) return fail(t.error);
            v = Value(std::move(*pattern));
          }
        }
        out += '?';
        if (after_like) out += kEscape;
        ++placeholders;
        after_like = false;
        break;

      case Kind::word: {
        const std::string_view word = tok.raw;
        if (iequals(word, "left")) {
          const std::size_t j = skip_blanks(k + 1);
          if (j < tokens.size() && tokens[j].kind == Kind::other && tokens[j].raw == "(") {
            out += "substr(";
            parens.push_back(1);
            after_like = false;
            k = j;
            break;
          }
        }
        if (iequals(word, "order")) {
          if (k + 1 < tokens.size() && tokens[k + 1].kind == Kind::blank && is_word(k + 2, "by"))
            t.has_order = by_follows = true;
        } else if (by_follows && iequals(word, "by")) {
          finish_term();  // an earlier ordering (of a subquery) ends here
          by_follows = false;
          out.append(word);
          in_order = true;
          order_depth = parens.size();
          term_start = out.size();
          after_like = false;
          break;
        } else if (in_order && parens.size() == order_depth &&
                   (iequals(word, "asc") || iequals(word, "desc"))) {
          finish_term();
        }
        after_like = iequals(word, "like");
        out.append(word);
        break;
      }

      case Kind::number:
        out.append(tok.raw);
        after_like = false;
        break;

      case Kind::blank:
        out.append(tok.raw);
        break;

      case Kind::comparison:
        if (tok.raw == "=" || tok.raw == "<>") {
          // "=null" and "<>null": the writer means "is empty" and "has a value".
          const std::size_t j = skip_blanks(k + 1);
          if (is_word(j, "null")) {
            if (!out.empty() && out.back() != ' ') out += ' ';
            out += tok.raw == "=" ? "IS NULL" : "IS NOT NULL";
            k = j;
            after_like = false;
            break;
          }
        }
        out.append(tok.raw);
        after_like = false;
        break;

      case Kind::other: {
        const char c = tok.raw.front();
        if (in_order && parens.size() == order_depth && (c == ',' || c == ')')) {
          finish_term();
          if (c == ',') {
            out += c;
            term_start = out.size();
            break;
          }
          in_order = false;  // the parenthesis that held the ordering closes
        }
        if (c == '(') {
          parens.push_back(0);
        } else if (c == ')') {
          if (!parens.empty()) parens.pop_back();
        } else if (c == ',' && !parens.empty() && parens.back() == 1) {
          // Left(x,n) = substr(x,1,n); both count characters.
          out += ",1,";
          parens.back() = 0;
          after_like = false;
          break;
        }
        out += c;
        after_like = false;
        break;
      }
    }
  }

  finish_term();
  if (placeholders != values.size())
    return fail("the condition has " + std::to_string(placeholders) + " placeholders for " +
                std::to_string(values.size()) + " values");
  return t;
}

// ---- connection -------------------------------------------------------------------------------------

Connection::Connection() : cache_(std::make_unique<Cache>()) {}

Connection::~Connection() { close_connection(); }

void Connection::set_connection_timeout(int milliseconds) { timeout_ms_ = milliseconds; }

void Connection::set_connection_mode(OpenMode mode) { mode_ = mode; }

bool Connection::connect_database(const std::string& path, const std::string& key) {
  if (db_) return true;  // already open: mode and time-out stay as they are
  if (path.empty() || path == ":memory:") {
    // SQLite would open a private temporary database for these: never a stand-in for the file.
    error_ = "no database file given";
    return false;
  }
  const bool read_only = mode_ == OpenMode::ReadOnly;
  // No SQLITE_OPEN_CREATE: a missing file is an error, never a new empty database. One thread
  // works with a connection at a time, so SQLite's own per-connection mutex is not needed.
  const int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  sqlite3* db = nullptr;
  const detail::KeyedOpen opened = detail::open_keyed_file(path, flags, key, timeout_ms_, &db);
  const int rc = opened.rc;
  auto fail = [&](std::string message) {
    error_ = std::move(message);
    sqlite3_close(db);
    return false;
  };
  switch (opened.failed) {
    case detail::KeyedStep::open:
      return fail("cannot open the database file " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    case detail::KeyedStep::key:
      return fail("cannot set the database key: " + std::string(sqlite3_errmsg(db)));
    case detail::KeyedStep::read:
      // The open reads a page, where a wrong key first shows: a wrong key or a locked file is a
      // failed connect and never a database that looks empty.
      if (rc == SQLITE_NOTADB)
        return fail("the database file " + path + " cannot be read: wrong key or not a database");
      if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return fail("the database file " + path + " is locked by another user");
      return fail("cannot read the database file " + path + ": " + sqlite3_errmsg(db));
    case detail::KeyedStep::done:
      break;
  }
  if (sqlite3_create_collation_v2(db, text_collation, SQLITE_UTF8, nullptr, gbk_collation, nullptr) != SQLITE_OK)
    return fail("cannot set up the text order: " + std::string(sqlite3_errmsg(db)));
  db_ = db;
  // SQLite opens a file it may not write read-only without a word, even when asked to write.
  read_only_ = read_only || sqlite3_db_readonly(db, "main") == 1;
  error_.clear();
  return true;
}

bool Connection::is_connected() const { return db_ != nullptr; }

bool Connection::read_only() const { return read_only_; }

void Connection::close_connection() {
  if (!db_) return;
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  cache_->clear();
  sqlite3_close_v2(db_);
  db_ = nullptr;
  read_only_ = false;
}

bool Connection::run_statement(const char* sql) {
  if (!db_) {
    error_ = "the database is not connected";
    return false;
  }
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool Connection::begin_write() { return run_statement("BEGIN IMMEDIATE"); }

bool Connection::commit() { return run_statement("COMMIT"); }

void Connection::rollback() {
  if (db_ && !sqlite3_get_autocommit(db_))
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool WriteTransaction::begin() {
  if (active_) return true;
  active_ = connection_.begin_write();
  return active_;
}

bool WriteTransaction::commit() {
  if (!active_) {
    connection_.set_error("no write transaction was begun");
    return false;
  }
  if (!connection_.commit()) {
    rollback();
    return false;
  }
  active_ = false;
  return true;
}

void WriteTransaction::rollback() {
  if (!active_) return;
  active_ = false;
  connection_.rollback();
}

// ---- recordset --------------------------------------------------------------------------------------

namespace {

enum class Kind { AutoId, Integer, Text, Date, DateTime, Other };

struct Column {
  std::string name;
  Kind kind = Kind::Other;
};

Kind kind_of(std::string decl, bool sole_integer_key) {
  for (char& c : decl) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (sole_integer_key && decl == "INTEGER") return Kind::AutoId;
  if (decl.find("DATETIME") != std::string::npos || decl.find("TIMESTAMP") != std::string::npos)
    return Kind::DateTime;
  if (decl.find("DATE") != std::string::npos) return Kind::Date;
  if (decl.find("INT") != std::string::npos) return Kind::Integer;
  if (decl.find("TEXT") != std::string::npos || decl.find("CHAR") != std::string::npos ||
      decl.find("CLOB") != std::string::npos)
    return Kind::Text;
  return Kind::Other;
}

// Sets are stored in chunks of 1 MiB taken from a pool that the whole program shares: closing a
// set gives its chunks back and the next set reuses them, so a large set is not paid for again in
// fresh memory each time it is opened. The pool keeps at most kPoolKeep chunks.
constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr std::size_t kPoolKeep = 96;

struct ChunkPool {
  std::mutex mutex;
  std::vector<std::unique_ptr<char[]>> free;
  // Never destroyed: recordsets that outlive main may still give chunks back.
  static ChunkPool& get() {
    static ChunkPool* pool = new ChunkPool;
    return *pool;
  }
};

std::unique_ptr<char[]> take_chunk() {
  ChunkPool& pool = ChunkPool::get();
  {
    std::lock_guard lock(pool.mutex);
    if (!pool.free.empty()) {
      auto c = std::move(pool.free.back());
      pool.free.pop_back();
      return c;
    }
  }
  return std::unique_ptr<char[]>(new char[kChunk]);
}

void give_chunks(std::vector<std::unique_ptr<char[]>>& chunks) {
  ChunkPool& pool = ChunkPool::get();
  std::lock_guard lock(pool.mutex);
  for (auto& c : chunks)
    if (pool.free.size() < kPoolKeep) pool.free.push_back(std::move(c));
  chunks.clear();
}

// The texts of a set, copied once into chunks: nothing is ever moved by growth. Offsets are 32-bit
// and virtual (chunk slot * kChunk + place); a block larger than a chunk gets memory of its own
// spanning several slots.
class TextArena {
 public:
  TextArena() = default;
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;
  ~TextArena() { clear(); }

  // Room for `len` contiguous bytes; false when the set outgrows 32-bit offsets.
  bool reserve(std::size_t len, std::uint32_t& off) {
    if (slots_.size() * kChunk - used_ < len) {
      used_ = slots_.size() * kChunk;
      const std::size_t need = (len + kChunk - 1) / kChunk;
      if ((slots_.size() + need) * kChunk > std::numeric_limits<std::uint32_t>::max()) return false;
      char* base;
      if (need == 1) {
        chunks_.push_back(take_chunk());
        base = chunks_.back().get();
      } else {
        big_.emplace_back(new char[need * kChunk]);
        base = big_.back().get();
      }
      for (std::size_t i = 0; i < need; ++i) slots_.push_back(base + i * kChunk);
    }
    off = static_cast<std::uint32_t>(used_);
    used_ += len;
    return true;
  }
  char* at(std::uint32_t off) const { return slots_[off / kChunk] + off % kChunk; }

  void clear() {
    give_chunks(chunks_);
    big_.clear();
    slots_.clear();
    used_ = 0;
  }

 private:
  std::vector<std::unique_ptr<char[]>> chunks_, big_;
  std::vector<char*> slots_;  // one per kChunk of offsets
  std::size_t used_ = 0;
};

// Where each row's texts lie: a row's texts are contiguous in the arena, so a row is
// columns + 1 offsets (field i runs from offset i to offset i + 1). Empty and NULL read alike,
// so no null flag is kept.
class RowTable {
 public:
  static constexpr std::size_t kPerChunk = kChunk / sizeof(std::uint32_t);

  RowTable() = default;
  RowTable(const RowTable&) = delete;
  RowTable& operator=(const RowTable&) = delete;
  ~RowTable() { give_chunks(chunks_); }

  void reset(std::size_t columns) {
    give_chunks(chunks_);
    width_ = columns + 1;
    per_chunk_ = std::max<std::size_t>(1, kPerChunk / width_);
    rows_ = 0;
  }
  // Appends a row of empty fields. (SQLite allows far fewer columns than a chunk holds.)
  std::uint32_t* add_row() {
    if (rows_ == chunks_.size() * per_chunk_) chunks_.push_back(take_chunk());
    std::uint32_t* r = row(rows_++);
    std::fill(r, r + width_, 0u);
    return r;
  }
  void remove_last_row() { --rows_; }
  int width() const { return static_cast<int>(width_) - 1; }  // cells of a row
  std::uint32_t* row(std::size_t i) const {
    return reinterpret_cast<std::uint32_t*>(chunks_[i / per_chunk_].get()) + (i % per_chunk_) * width_;
  }

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t width_ = 1, per_chunk_ = kPerChunk, rows_ = 0;
};

}  // namespace

struct Recordset::Impl {
  bool open = false;
  std::string table;
  std::vector<Column> cols;
  // Rows of the set, materialised: rowids, a deleted mark, and a cell per stored column in each row
  // whose texts live in one arena. Every column is stored, or those a set of chosen columns reads:
  // `slot` gives the place of each column in a row (-1: not read, empty).
  std::vector<int> slot;
  std::vector<long long> rowids;
  std::vector<std::uint8_t> deleted;
  RowTable cells;
  TextArena arena;
  std::size_t live = 0;  // rows not deleted
  std::size_t cur = 0;   // == rowids.size(): no current row
  // Pending changes of the current row; `added` when it is a new row not yet stored.
  bool added = false;
  std::vector<std::pair<int, std::optional<std::string>>> changes;
  std::vector<std::string_view> texts;  // scratch of put_row
  bool stale_layout = false;            // load found other columns than the kept layout
  bool projected = false;               // only some columns were read: no writes
  bool distinct = false;                // different values, no rows of the table: read only

  std::size_t rows() const { return rowids.size(); }

  void clear() {
    open = false;
    table.clear();
    cols.clear();
    slot.clear();
    rowids.clear();
    deleted.clear();
    cells.reset(0);
    arena.clear();
    live = cur = 0;
    added = false;
    projected = false;
    distinct = false;
    changes.clear();
  }

  bool current() const { return open && cur < rows() && !deleted[cur]; }

  const std::optional<std::string>* pending(int col) const {
    for (const auto& c : changes)
      if (c.first == col) return &c.second;
    return nullptr;
  }

  std::string_view view(int col) const {
    if (!changes.empty())
      if (const auto* p = pending(col)) return *p ? std::string_view(**p) : std::string_view{};
    const int k = slot[static_cast<std::size_t>(col)];
    if (k < 0) return {};
    const std::uint32_t* r = cells.row(cur);
    const std::uint32_t len = r[k + 1] - r[k];
    return len ? std::string_view(arena.at(r[k]), len) : std::string_view{};
  }

  void set_change(int col, std::optional<std::string> value) {
    for (auto& c : changes)
      if (c.first == col) {
        c.second = std::move(value);
        return;
      }
    changes.emplace_back(col, std::move(value));
  }

  // Copies the stored columns of a result row (from column `first` of the statement on) into row
  // `row`.
  bool put_row(std::size_t row, sqlite3_stmt* st, int first, std::string& error) {
    const std::size_t n = static_cast<std::size_t>(cells.width());
    texts.resize(n);
    std::size_t total = 0;
    for (std::size_t c = 0; c < n; ++c) {
      const int i = first + static_cast<int>(c);
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      texts[c] = p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(st, i)))
                   : std::string_view{};
      total += texts[c].size();
    }
    std::uint32_t off = 0;
    if (total && !arena.reserve(total, off)) {
      error = "the set is too large to hold";
      return false;
    }
    std::uint32_t* r = cells.row(row);
    char* dst = total ? arena.at(off) : nullptr;
    for (std::size_t c = 0; c < n; ++c) {
      r[c] = off;
      if (!texts[c].empty()) std::memcpy(dst, texts[c].data(), texts[c].size());
      dst += texts[c].size();
      off += static_cast<std::uint32_t>(texts[c].size());
    }
    r[n] = off;
    return true;
  }

  // Drops the pending changes; a new row that was never stored leaves the set.
  void drop_pending() {
    if (added) {
      rowids.pop_back();
      deleted.pop_back();
      cells.remove_last_row();
      --live;
      cur = rows();
    }
    added = false;
    changes.clear();
  }

  bool read_columns(Connection& conn, const std::string& table, std::string& error);
  // The statement's " WHERE ..." / " ORDER BY ..." for an Access condition (blank: none); false with
  // `error` when it cannot be translated.
  bool tail_of(std::string_view condition, Values& values, std::string& tail, bool& has_order,
               std::string& error) const;
  bool load(Connection& conn, const std::string& table, const std::string& tail, bool has_order,
            const Values& values, const ReadOptions& options, std::string& error);
  bool open_with(Connection* conn, const std::string& table, std::string_view condition,
                 Values values, const ReadOptions& options, std::string& error);
  bool store(Connection* conn, std::string& error);

  int resolve(const Field& f) const {
    if (!open) return -1;
    if (f.name.empty())
      return f.position >= 0 && static_cast<std::size_t>(f.position) < cols.size() ? f.position : -1;
    for (std::size_t i = 0; i < cols.size(); ++i)
      if (iequals(cols[i].name, f.name)) return static_cast<int>(i);
    return -1;
  }
};

Recordset::Recordset() : d_(std::make_unique<Impl>()) {}

Recordset::~Recordset() = default;

void Recordset::bind_recordset(Connection& c) {
  if (conn_ != &c) d_->clear();
  conn_ = &c;
}

bool Recordset::is_open() const { return d_->open; }

void Recordset::close_recordset() { d_->clear(); }

namespace {

bool connected(Connection* c, std::string& error) {
  if (!c || !c->is_connected()) {
    error = "the database is not connected";
    return false;
  }
  return true;
}

}  // namespace

// The columns of `table` with their kinds, from their declared types; read once per connection.
bool Recordset::Impl::read_columns(Connection& conn, const std::string& table, std::string& error) {
  sqlite3* db = conn.handle();
  auto& layouts = conn.cache().layouts;
  auto known = layouts.find(table);
  if (known == layouts.end()) {
    Stmt info;
    if (!prepare(db, "PRAGMA table_info(\"" + table + "\")", info, error)) return false;
    TableLayout layout;
    auto& decl = layout.decl;
    int& key_columns = layout.key_columns;
    int& integer_key = layout.integer_key;
    int rc;
    while ((rc = sqlite3_step(info.s)) == SQLITE_ROW) {
      auto text = [&](int i) {
        const auto* p = sqlite3_column_text(info.s, i);
        return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
      };
      if (sqlite3_column_int(info.s, 5) > 0) {
        ++key_columns;
        integer_key = static_cast<int>(decl.size());
      }
      decl.emplace_back(text(1), text(2));
    }
    if (rc != SQLITE_DONE) {
      error = sqlite3_errmsg(db);
      return false;
    }
    if (decl.empty()) {
      error = "no such table: " + table;
      return false;
    }
    known = layouts.emplace(table, std::move(layout)).first;
  }
  const TableLayout& layout = known->second;
  const auto& decl = layout.decl;
  cells.reset(decl.size());
  for (std::size_t i = 0; i < decl.size(); ++i) {
    cols.push_back({decl[i].first, kind_of(decl[i].second, layout.key_columns == 1 &&
                                                           layout.integer_key == static_cast<int>(i))});
    slot.push_back(static_cast<int>(i));
  }
  return true;
}

// Runs the query with the translated tail (" WHERE ..." / " ORDER BY ..."), materialising every row.
bool Recordset::Impl::load(Connection& conn, const std::string& table, const std::string& tail,
                           bool has_order, const Values& values, const ReadOptions& options,
                           std::string& error) {
  auto& d = *this;
  sqlite3* db = conn.handle();
  std::string select = "*";
  std::string group;  // the columns of `select` but the lowest one's
  std::size_t stored = d.cols.size();
  if (!options.columns.empty()) {
    for (const std::string& name : options.columns)
      if (std::none_of(d.cols.begin(), d.cols.end(), [&](const Column& c) { return iequals(c.name, name); })) {
        error = "no such column in " + table + ": " + name;
        return false;
      }
    // Only these are read and stored, in table order; the others keep their positions and read as
    // empty.
    select.clear();
    stored = 0;
    for (std::size_t i = 0; i < d.cols.size(); ++i) {
      const Column& c = d.cols[i];
      const bool wanted = std::any_of(options.columns.begin(), options.columns.end(),
                                      [&](const std::string& name) { return iequals(c.name, name); });
      d.slot[i] = wanted ? static_cast<int>(stored++) : -1;
      if (!wanted) continue;
      if (!select.empty()) select += ',';
      const std::string quoted = "\"" + c.name + "\"";
      if (!options.lowest.empty() && iequals(c.name, options.lowest)) {
        select += "min(" + quoted + ")";
        continue;
      }
      if (!group.empty()) group += ',';
      group += quoted;
      select += quoted;
    }
    d.cells.reset(stored);
    d.projected = true;
  }
  if (options.distinct && options.columns.empty()) {
    error = "a set of different values names its columns";
    return false;
  }
  if (!options.lowest.empty()) {
    const bool named = std::any_of(options.columns.begin(), options.columns.end(),
                                   [&](const std::string& name) { return iequals(name, options.lowest); });
    if (!options.distinct || !named || group.empty()) {
      error = "the lowest of a column is read beside the different values of the others: " + options.lowest;
      return false;
    }
    if (has_order) {
      error = "a set of the lowest of a column comes in the order of its groups, not in another";
      return false;
    }
  }
  d.distinct = options.distinct;
  // A distinct set's rows are no rows of the table: they carry no rowid (0). Without an ordering its
  // values are grouped, which SQLite does in the order of an index that holds them (DISTINCT may
  // read the rows themselves and sort them).
  const bool grouped = options.distinct && !has_order;
  const char* head = !options.distinct ? "SELECT rowid, " : grouped ? "SELECT 0, " : "SELECT DISTINCT 0, ";
  std::string sql = head + select + " FROM \"" + table + "\"" + tail;
  if (grouped) sql += " GROUP BY " + group;
  // Rows come in stored order unless an ordering is given (or the caller takes any order); rows
  // that tie keep stored order. An ordering the query does not need keeps SQLite off the indexes
  // that would find the rows fastest.
  // (Different rows of a distinct set do not tie, and have no stored order.)
  if (!options.distinct && has_order)
    sql += ", rowid";
  else if (!options.distinct && options.order == RowOrder::stored)
    sql += " ORDER BY rowid";
  Stmt st;
  if (!prepare_bound(conn, sql, values, st, error)) return false;
  // (A table whose columns changed since its layout was kept has another count of them.)
  d.stale_layout = d.projected ? sqlite3_column_count(st.s) != static_cast<int>(stored) + 1
                               : static_cast<std::size_t>(sqlite3_column_count(st.s)) != d.cols.size() + 1;
  if (d.stale_layout) {
    error = "the columns of " + table + " changed while opening it";
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    const std::size_t row = d.rowids.size();
    d.rowids.push_back(sqlite3_column_int64(st.s, 0));
    d.cells.add_row();
    if (!d.put_row(row, st.s, 1, error)) return false;
  }
  if (rc != SQLITE_DONE) {
    error = sqlite3_errmsg(db);
    return false;
  }
  d.deleted.assign(d.rowids.size(), 0);
  d.live = d.rowids.size();
  d.cur = 0;
  d.table = table;
  d.open = true;
  return true;
}

// Opens the rows of `table` that `condition` (an Access condition, an "order by ..." alone, or
// blank for all) selects. The table's columns are read first, so that the translation knows which
// of them hold texts.
bool Recordset::Impl::tail_of(std::string_view condition, Values& values, std::string& tail,
                              bool& has_order, std::string& error) const {
  const auto is_text = [this](std::string_view column) {
    for (const Column& c : cols)
      if (iequals(c.name, column))
        return c.kind == Kind::Text || c.kind == Kind::Other;
    return true;  // not a column (rowid, an alias): ordering it as text changes nothing for numbers
  };
  tail.clear();
  has_order = false;
  const bool blank = std::all_of(condition.begin(), condition.end(),
                                 [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  if (blank) {
    if (values.empty()) return true;
    error = "values given for an empty condition";
    return false;
  }
  const Translated t = translate_condition(condition, values, is_text);
  if (!t.ok) {
    error = t.error;
    return false;
  }
  tail = (starts_with_order_by(condition) ? " " : " WHERE ") + t.sql;
  has_order = t.has_order;
  return true;
}

bool Recordset::Impl::open_with(Connection* conn, const std::string& table,
                                std::string_view condition, Values values,
                                const ReadOptions& options, std::string& error) {
  auto& d = *this;
  d.clear();
  if (!connected(conn, error)) return false;
  if (!plain_identifier(table)) {
    error = "not a table name: " + table;
    return false;
  }
  if (!d.read_columns(*conn, table, error)) {
    d.clear();
    return false;
  }
  std::string tail;
  bool has_order = false;
  if (!d.tail_of(condition, values, tail, has_order, error)) {
    d.clear();
    return false;
  }
  if (!d.load(*conn, table, tail, has_order, values, options, error)) {
    const bool stale = d.stale_layout;
    d.clear();
    if (!stale) return false;
    // Another connection changed the table after this one kept its layout: what this connection
    // kept is dropped, and the table is read afresh once.
    conn->cache().clear();
    if (!d.read_columns(*conn, table, error) ||
        !d.load(*conn, table, tail, has_order, values, options, error)) {
      d.clear();
      return false;
    }
  }
  error.clear();
  return true;
}

bool Recordset::open_table(const std::string& table, const ReadOptions& options) {
  return d_->open_with(conn_, table, "", {}, options, error_);
}

bool Recordset::open_table_ordered(const std::string& table, const std::string& order,
                                   const ReadOptions& options) {
  std::string text = order;
  if (!starts_with_order_by(text)) text = "order by " + text;
  return d_->open_with(conn_, table, text, {}, options, error_);
}

bool Recordset::open_recordset(const std::string& table, const std::string& condition, Values values,
                               const ReadOptions& options) {
  return d_->open_with(conn_, table, condition, std::move(values), options, error_);
}

long long Recordset::count_records(const std::string& table, const std::string& condition, Values values,
                                   long long at_most) {
  if (!connected(conn_, error_)) return -1;
  if (!plain_identifier(table)) {
    error_ = "not a table name: " + table;
    return -1;
  }
  // The table's columns tell the translation which of them hold texts; a scratch set reads them, so
  // that the open set stays as it is.
  Impl scratch;
  if (!scratch.read_columns(*conn_, table, error_)) return -1;
  std::string tail;
  bool has_order = false;
  if (!scratch.tail_of(condition, values, tail, has_order, error_)) return -1;
  // A count of the whole table is SQLite's own count of the smallest index; a count that may stop
  // early reads no further than its limit.
  std::string sql = "SELECT count(*) FROM ";
  if (at_most < 0 && !has_order) {
    sql += "\"" + table + "\"" + tail;
  } else {
    sql += "(SELECT 1 FROM \"" + table + "\"" + tail;
    if (at_most >= 0) sql += " LIMIT " + std::to_string(at_most);
    sql += ")";
  }
  Stmt st;
  if (!prepare_bound(*conn_, sql, values, st, error_)) return -1;
  if (sqlite3_step(st.s) != SQLITE_ROW) {
    error_ = sqlite3_errmsg(conn_->handle());
    return -1;
  }
  error_.clear();
  return sqlite3_column_int64(st.s, 0);
}

int Recordset::record_count() const { return d_->open ? static_cast<int>(d_->live) : 0; }

bool Recordset::has_current() const { return d_->current(); }

int Recordset::field_count() const { return d_->open ? static_cast<int>(d_->cols.size()) : 0; }

std::string Recordset::field_name(int position) const {
  if (!d_->open || position < 0 || static_cast<std::size_t>(position) >= d_->cols.size()) return {};
  return d_->cols[static_cast<std::size_t>(position)].name;
}

int Recordset::field_position(const std::string& name) const { return d_->resolve(Field(name)); }

std::string Recordset::read_field(const Field& f) const { return std::string(field_view(f)); }

std::string_view Recordset::field_view(const Field& f) const {
  if (!d_->current()) return {};
  const int col = d_->resolve(f);
  if (col < 0) return {};
  return d_->view(col);
}

std::optional<long long> Recordset::read_integer_field(const Field& f) const {
  if (!d_->current()) {
    error_ = "no current row";
    return std::nullopt;
  }
  const int col = d_->resolve(f);
  if (col < 0) {
    error_ = "no such field: " + (f.name.empty() ? std::to_string(f.position) : f.name);
    return std::nullopt;
  }
  // A text with something after its digits ("12abc") is no number, not the number in front.
  long long v = 0;
  if (!parse_integer(d_->view(col), v)) {
    error_ = "the field holds no whole number";
    return std::nullopt;
  }
  return v;
}

std::optional<DateTime> Recordset::read_date_field(const Field& f) const {
  if (!d_->current()) return std::nullopt;
  const int col = d_->resolve(f);
  if (col < 0) return std::nullopt;
  return to_date_time(d_->view(col));
}

// Stores the pending changes of the current row: an INSERT of the written columns for a new row
// (so the table's defaults fill the rest), an UPDATE of the changed columns otherwise, then reads
// the stored row back (its auto id, defaults and stored forms). A failed store drops the changes.
bool Recordset::Impl::store(Connection* conn, std::string& error) {
  auto& d = *this;
  if (!d.added && d.changes.empty()) return true;
  auto give_up = [&](std::string e) {
    error = std::move(e);
    d.drop_pending();
    return false;
  };
  if (!connected(conn, error)) return give_up(error);
  sqlite3* db = conn->handle();
  const std::string table = "\"" + d.table + "\"";

  // The row is written and read back as one step, so that a store either leaves the set showing
  // what is stored or stores nothing: inside the caller's transaction under a savepoint, else in a
  // transaction of its own (which also keeps another machine's write out between the two).
  const bool own = sqlite3_get_autocommit(db) != 0;
  if (!run_kept(*conn, own ? "BEGIN" : "SAVEPOINT store_row", error)) return give_up(error);
  // The row's cells as they were, should the store be undone after they were read back.
  std::vector<std::uint32_t> shown;
  auto undo = [&](std::string e) {
    if (!shown.empty()) std::copy(shown.begin(), shown.end(), d.cells.row(d.cur));
    std::string unused;  // the first error is the one to report; SQLite undoes the rest on close
    if (own) {
      (void)run_kept(*conn, "ROLLBACK", unused);
    } else if (run_kept(*conn, "ROLLBACK TO store_row", unused)) {
      (void)run_kept(*conn, "RELEASE store_row", unused);
    }
    return give_up(std::move(e));
  };

  std::string sql;
  if (d.added) {
    if (d.changes.empty()) {
      sql = "INSERT INTO " + table + " DEFAULT VALUES";
    } else {
      std::string names, marks;
      for (const auto& [col, value] : d.changes) {
        if (!names.empty()) {
          names += ',';
          marks += ',';
        }
        names += "\"" + d.cols[static_cast<std::size_t>(col)].name + "\"";
        marks += '?';
      }
      sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    }
  } else {
    std::string sets;
    for (const auto& [col, value] : d.changes) {
      if (!sets.empty()) sets += ',';
      sets += "\"" + d.cols[static_cast<std::size_t>(col)].name + "\"=?";
    }
    sql = "UPDATE " + table + " SET " + sets + " WHERE rowid=?";
  }

  Stmt st;
  if (!prepare_kept(*conn, sql, st, error)) return undo(error);
  int index = 1;
  for (const auto& [col, value] : d.changes) {
    int rc;
    const Kind kind = d.cols[static_cast<std::size_t>(col)].kind;
    long long number = 0;
    if (!value)
      rc = sqlite3_bind_null(st.s, index);
    else if ((kind == Kind::Integer || kind == Kind::AutoId) && parse_integer(*value, number))
      rc = sqlite3_bind_int64(st.s, index, number);
    else
      rc = sqlite3_bind_text(st.s, index, value->data(), static_cast<int>(value->size()),
                             SQLITE_STATIC);
    if (rc != SQLITE_OK) return undo(sqlite3_errmsg(db));
    ++index;
  }
  if (!d.added) sqlite3_bind_int64(st.s, index, d.rowids[d.cur]);
  if (sqlite3_step(st.s) != SQLITE_DONE) return undo(sqlite3_errmsg(db));
  long long rowid = d.added ? sqlite3_last_insert_rowid(db) : d.rowids[d.cur];
  if (!d.added && sqlite3_changes(db) == 0) return undo("the row is no longer in " + d.table);
  sqlite3_reset(st.s);

  // Read the stored row back: its auto id, defaults and stored forms.
  {
    Stmt back;
    if (!prepare_kept(*conn, "SELECT * FROM " + table + " WHERE rowid=?", back, error))
      return undo("the stored row could not be read back: " + error);
    sqlite3_bind_int64(back.s, 1, rowid);
    const int rc = sqlite3_step(back.s);
    if (rc != SQLITE_ROW)
      return undo("the stored row could not be read back: " +
                  std::string(rc == SQLITE_DONE ? "it is not there" : sqlite3_errmsg(db)));
    if (static_cast<std::size_t>(sqlite3_column_count(back.s)) != d.cols.size())
      return undo("the stored row could not be read back: the columns of " + d.table + " changed");
    // The arena only grows, so the cells of the row before are still there to go back to.
    const std::uint32_t* cells = d.cells.row(d.cur);
    shown.assign(cells, cells + d.cols.size() + 1);
    if (!d.put_row(d.cur, back.s, 0, error)) return undo(error);
  }
  if (!run_kept(*conn, own ? "COMMIT" : "RELEASE store_row", error)) return undo(error);
  d.rowids[d.cur] = rowid;
  d.added = false;
  d.changes.clear();
  return true;
}

bool Recordset::next_record() {
  if (!d_->open) {
    error_ = "no open set";
    return false;
  }
  const bool stored = d_->store(conn_, error_);
  auto& d = *d_;
  if (d.cur < d.rows()) ++d.cur;
  while (d.cur < d.rows() && d.deleted[d.cur]) ++d.cur;
  return stored && d.cur < d.rows();
}

bool Recordset::add_record() {
  auto& d = *d_;
  if (!d.open) {
    error_ = "no open set";
    return false;
  }
  if (d.projected) {
    error_ = "only some columns of " + d.table + " were read: the set takes no writes";
    return false;
  }
  if (!d.store(conn_, error_)) return false;
  if (!connected(conn_, error_)) return false;
  d.rowids.push_back(0);
  d.deleted.push_back(0);
  d.cells.add_row();
  ++d.live;
  d.cur = d.rows() - 1;
  d.added = true;
  return true;
}

namespace {

// The text a column stores for `text`, or an error. Nothing (NULL) for an empty date or number.
bool convert(const Column& col, std::string_view text, std::optional<std::string>& out,
             std::string& error) {
  switch (col.kind) {
    case Kind::AutoId:
      error = col.name + " is numbered by the database";
      return false;
    case Kind::Integer: {
      if (text.find_first_not_of(' ') == std::string_view::npos) {
        out.reset();
        return true;
      }
      long long v = 0;
      if (!parse_integer(text, v)) {
        error = "not a whole number for " + col.name + ": " + std::string(text);
        return false;
      }
      out = std::to_string(v);
      return true;
    }
    case Kind::Date:
    case Kind::DateTime: {
      if (text.find_first_not_of(' ') == std::string_view::npos) {
        out.reset();
        return true;
      }
      const auto d = to_date_time(text);
      if (!d) {
        error = "not a date for " + col.name + ": " + std::string(text);
        return false;
      }
      out = date_time_text(*d, col.kind == Kind::Date);
      return true;
    }
    case Kind::Text:
    case Kind::Other:
      out = std::string(text);
      return true;
  }
  return false;
}

}  // namespace

bool Recordset::write_field(const Field& f, const std::string& text) {
  auto& d = *d_;
  if (!d.current()) {
    error_ = "no current row";
    return false;
  }
  if (d.projected) {
    error_ = "only some columns of " + d.table + " were read: the set takes no writes";
    return false;
  }
  const int col = d.resolve(f);
  if (col < 0) {
    error_ = "no such field: " + (f.name.empty() ? std::to_string(f.position) : f.name);
    return false;
  }
  std::optional<std::string> value;
  if (!convert(d.cols[static_cast<std::size_t>(col)], text, value, error_)) return false;
  d.set_change(col, std::move(value));
  return true;
}

bool Recordset::write_integer_field(const Field& f, long long value) {
  auto& d = *d_;
  const int col = d.resolve(f);
  if (col >= 0) {
    const Kind kind = d.cols[static_cast<std::size_t>(col)].kind;
    if (kind == Kind::Date || kind == Kind::DateTime) {
      error_ = "not a date for " + d.cols[static_cast<std::size_t>(col)].name;
      return false;
    }
  }
  return write_field(f, std::to_string(value));
}

bool Recordset::write_date_field(const Field& f, const DateTime& value, bool date_only) {
  auto& d = *d_;
  const int col = d.resolve(f);
  if (!value.valid()) {
    error_ = "not a date";
    return false;
  }
  if (col >= 0) {
    const Kind kind = d.cols[static_cast<std::size_t>(col)].kind;
    if (kind == Kind::Integer || kind == Kind::AutoId) {
      error_ = "not a date column: " + d.cols[static_cast<std::size_t>(col)].name;
      return false;
    }
  }
  // A date column keeps the date alone whatever is asked; a date-time column keeps its one stored
  // form (midnight for a date alone); a text column takes the text as asked.
  DateTime v = value;
  if (date_only) v.hour = v.minute = v.second = 0;
  const bool text_column =
      col >= 0 && d.cols[static_cast<std::size_t>(col)].kind != Kind::Date &&
      d.cols[static_cast<std::size_t>(col)].kind != Kind::DateTime;
  return write_field(f, date_time_text(v, text_column && date_only));
}

bool Recordset::update_record() {
  if (!d_->open) {
    error_ = "no open set";
    return false;
  }
  return d_->store(conn_, error_);
}

bool Recordset::delete_records(int which) {
  auto& d = *d_;
  if (!d.open) {
    error_ = "no open set";
    return false;
  }
  if (which != 1 && which != 3) {
    error_ = "delete_records takes 1 (the current row) or 3 (every row)";
    return false;
  }
  if (d.distinct) {
    error_ = "a set of different values holds no rows of " + d.table;
    return false;
  }
  if (which == 1) {
    if (!d.current()) {
      error_ = "no current row";
      return false;
    }
    if (d.added) {  // never stored: it only leaves the set
      d.drop_pending();
      return true;
    }
    d.changes.clear();
    if (!connected(conn_, error_)) return false;
    sqlite3* db = conn_->handle();
    Stmt st;
    if (!prepare(db, "DELETE FROM \"" + d.table + "\" WHERE rowid=?", st, error_)) return false;
    sqlite3_bind_int64(st.s, 1, d.rowids[d.cur]);
    if (sqlite3_step(st.s) != SQLITE_DONE) {
      error_ = sqlite3_errmsg(db);
      return false;
    }
    d.deleted[d.cur] = 1;
    --d.live;
    return true;
  }

  d.drop_pending();
  if (!connected(conn_, error_)) return false;
  sqlite3* db = conn_->handle();
  // All rows or none: one savepoint around the single-row deletions.
  if (sqlite3_exec(db, "SAVEPOINT delete_records", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db);
    return false;
  }
  Stmt st;
  bool ok = prepare(db, "DELETE FROM \"" + d.table + "\" WHERE rowid=?", st, error_);
  for (std::size_t r = 0; ok && r < d.rows(); ++r) {
    if (d.deleted[r]) continue;
    sqlite3_bind_int64(st.s, 1, d.rowids[r]);
    if (sqlite3_step(st.s) != SQLITE_DONE) {
      error_ = sqlite3_errmsg(db);
      ok = false;
    }
    sqlite3_reset(st.s);
  }
  if (ok && sqlite3_exec(db, "RELEASE delete_records", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db);
    ok = false;
  }
  if (!ok) {
    sqlite3_exec(db, "ROLLBACK TO delete_records", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "RELEASE delete_records", nullptr, nullptr, nullptr);
    return false;
  }
  std::fill(d.deleted.begin(), d.deleted.end(), 1);
  d.live = 0;
  return true;
}

// ---- paged reading ----------------------------------------------------------------------------------

namespace {

// A column of a result row as a value to bind again, with the type SQLite gave it (so that a
// comparison with it orders as the column does).
Value column_value(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return Value(static_cast<long long>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(st, i));
    case SQLITE_NULL: return Value();
    default: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      return Value(std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i))));
    }
  }
}

std::string column_text(sqlite3_stmt* st, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, i))) : std::string();
}

// A list that small is read whole at the open: paging it would only cost more statements.
constexpr long long kReadWhole = 256;

}  // namespace

// The list is cut into segments that each have one ordering an index serves: with an order column,
// the rows whose column is empty (ordered by the rowid alone) and the others (by the column, then
// the rowid).
struct PagedQuery::Segment {
  long long first = 0, end = 0;  // positions [first, end) of the list
  bool empty_keys = false;       // the rows whose order column is empty
};

struct PagedQuery::State {
  Spec spec;
  bool keyed = false;      // ordered by a column before the rowid
  std::string select;      // "SELECT rowid[, key], <columns> FROM t"
  std::string where;       // "(<condition>) AND rowid<=?"
  Values where_values;     // the condition's values and the highest rowid at the open
  std::vector<Segment> segments;
  // The keys of rows already read, by their position: each read starts from the nearest one.
  struct Key {
    Value value;  // of the order column
    long long rowid = 0;
  };
  std::map<long long, Key> anchors;
  std::vector<Row> whole;  // a small list, read at the open
  bool read_whole = false;

  // The spec's columns of a result row (after the rowid and the key).
  Row row_of(sqlite3_stmt* st) const {
    const int first = keyed ? 2 : 1;
    Row row;
    row.reserve(spec.columns.size());
    for (std::size_t c = 0; c < spec.columns.size(); ++c) row.push_back(column_text(st, first + static_cast<int>(c)));
    return row;
  }
};

PagedQuery::PagedQuery(Connection& connection) : connection_(connection) {}

PagedQuery::~PagedQuery() = default;

bool PagedQuery::open(Spec spec) {
  d_ = std::make_unique<State>();
  count_ = 0;
  State& d = *d_;
  d.spec = std::move(spec);
  const Spec& sp = d.spec;
  auto fail = [this](std::string e) {
    error_ = std::move(e);
    d_.reset();
    count_ = 0;
    return false;
  };
  if (!connection_.is_connected()) return fail("the database is not connected");
  if (!plain_identifier(sp.table)) return fail("not a table name: " + sp.table);
  Recordset::Impl layout;
  if (!layout.read_columns(connection_, sp.table, error_)) return fail(error_);
  auto column = [&](const std::string& name) -> const Column* {
    for (const Column& c : layout.cols)
      if (iequals(c.name, name)) return &c;
    return nullptr;
  };
  d.keyed = !sp.order_column.empty();
  std::string key_name;
  d.select = "SELECT rowid";
  if (d.keyed) {
    const Column* key = column(sp.order_column);
    if (!key) return fail("no such column in " + sp.table + ": " + sp.order_column);
    // Texts order in the office's collation, which no index has.
    if (key->kind == Kind::Text || key->kind == Kind::Other)
      return fail("a paged list is ordered by a date or a number, not by " + sp.order_column);
    key_name = "\"" + key->name + "\"";
    d.select += "," + key_name;
  }
  for (const std::string& name : sp.columns) {
    const Column* c = column(name);
    if (!c) return fail("no such column in " + sp.table + ": " + name);
    d.select += ",\"" + c->name + "\"";
  }
  d.select += " FROM \"" + sp.table + "\"";

  Values values = sp.values;
  std::string tail;
  bool has_order = false;
  if (!layout.tail_of(sp.condition, values, tail, has_order, error_)) return fail(error_);
  if (has_order) return fail("a paged list takes its order from its spec, not from its condition");
  const std::string condition = tail.empty() ? std::string() : tail.substr(std::string(" WHERE ").size());

  // The counts and the highest rowid in one read transaction, so that all describe the same rows.
  sqlite3* db = connection_.handle();
  auto scalar = [&](const std::string& sql, const Values& bound, long long& out) {
    Stmt st;
    if (!prepare_bound(connection_, sql, bound, st, error_)) return false;
    if (sqlite3_step(st.s) != SQLITE_ROW) {
      error_ = sqlite3_errmsg(db);
      return false;
    }
    out = sqlite3_column_int64(st.s, 0);
    return true;
  };
  if (sqlite3_exec(db, "SAVEPOINT paged_open", nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail(sqlite3_errmsg(db));
  const std::string from = " FROM \"" + sp.table + "\"";
  long long max_rowid = 0, empty_keys = 0;
  // A count of the whole table is SQLite's quick count of its smallest index.
  bool ok = scalar("SELECT ifnull(max(rowid),0)" + from, {}, max_rowid) &&
            scalar("SELECT count(*)" + from + tail, values, count_);
  if (ok && d.keyed)
    ok = scalar("SELECT count(*)" + from + " WHERE " + (condition.empty() ? "" : "(" + condition + ") AND ") +
                    key_name + " IS NULL",
                values, empty_keys);
  sqlite3_exec(db, "RELEASE paged_open", nullptr, nullptr, nullptr);
  if (!ok) return fail(error_);

  d.where = (condition.empty() ? std::string() : "(" + condition + ") AND ") + "rowid<=?";
  d.where_values = std::move(values);
  d.where_values.emplace_back(max_rowid);
  if (!d.keyed) {
    d.segments.push_back({0, count_, false});
  } else if (!sp.descending) {
    d.segments.push_back({0, empty_keys, true});
    d.segments.push_back({empty_keys, count_, false});
  } else {
    d.segments.push_back({0, count_ - empty_keys, false});
    d.segments.push_back({count_ - empty_keys, count_, true});
  }

  if (count_ <= kReadWhole) {
    // ORDER BY puts empty values first, and last when descending: the order of the segments.
    const char* dir = sp.descending ? " DESC" : " ASC";
    std::string sql = d.select + " WHERE " + d.where + " ORDER BY " +
                      (d.keyed ? key_name + dir + "," : std::string()) + "rowid" + dir;
    Stmt st;
    if (!prepare_bound(connection_, sql, d.where_values, st, error_)) return fail(error_);
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) d.whole.push_back(d.row_of(st.s));
    if (rc != SQLITE_DONE) return fail(sqlite3_errmsg(db));
    // Rows deleted between the count and this read are simply not there.
    count_ = static_cast<long long>(d.whole.size());
    d.read_whole = true;
  }
  error_.clear();
  return true;
}

bool PagedQuery::read_rows(long long first, int n, std::vector<Row>& rows) {
  rows.clear();
  if (!d_) {
    error_ = "the list is not open";
    return false;
  }
  State& d = *d_;
  if (first < 0 || n <= 0 || first >= count_) return true;
  const long long end = std::min(count_, first + n);
  if (d.read_whole) {
    rows.assign(d.whole.begin() + first, d.whole.begin() + end);
    return true;
  }
  if (!connection_.is_connected()) {
    error_ = "the database is not connected";
    return false;
  }
  rows.reserve(static_cast<std::size_t>(end - first));
  for (const Segment& segment : d.segments) {
    const long long from = std::max(first, segment.first), to = std::min(end, segment.end);
    if (from < to && !read_segment(segment, from, static_cast<int>(to - from), rows)) {
      rows.clear();
      return false;
    }
  }
  error_.clear();
  return true;
}

// Reads positions [from, from + n) of one segment, forward from the nearest row before them that
// was read (or from the segment's start), or backward from the nearest one after them (or from its
// end), skipping the rows between.
bool PagedQuery::read_segment(const Segment& segment, long long from, int n, std::vector<Row>& rows) {
  State& d = *d_;
  const Spec& sp = d.spec;
  const long long to = from + n;
  // Where to start: the distance to skip, the direction, the anchor (none: an end of the segment).
  long long skip = from - segment.first;
  bool backward = false;
  const State::Key* anchor = nullptr;
  if (segment.end - to < skip) {
    skip = segment.end - to;
    backward = true;
  }
  auto after = d.anchors.lower_bound(from);
  if (after != d.anchors.begin()) {
    auto before = std::prev(after);
    if (before->first >= segment.first && from - before->first - 1 < skip) {
      skip = from - before->first - 1;
      backward = false;
      anchor = &before->second;
    }
  }
  auto beyond = d.anchors.lower_bound(to);
  if (beyond != d.anchors.end() && beyond->first < segment.end && beyond->first - to < skip) {
    skip = beyond->first - to;
    backward = true;
    anchor = &beyond->second;
  }

  // The rows in the list's direction, or in the opposite one when reading backward.
  const bool descending = sp.descending != backward;
  const char* dir = descending ? " DESC" : " ASC";
  const bool by_key = d.keyed && !segment.empty_keys;
  const std::string key = d.keyed ? "\"" + std::string(sp.order_column) + "\"" : std::string();
  std::string sql = d.select;
  if (!d.keyed) sql += " NOT INDEXED";  // the table in rowid order; see below
  sql += " WHERE " + d.where;
  Values values = d.where_values;
  if (d.keyed) sql += " AND " + key + (segment.empty_keys ? " IS NULL" : " IS NOT NULL");
  if (anchor) {
    const char* beyond_op = descending ? "<" : ">";
    if (by_key) {
      // The rows past the anchor: its column value and beyond it, the ties past its rowid. The
      // first term is the one that lets the index start there.
      sql += " AND " + key + (descending ? "<=?" : ">=?") + " AND (" + key + beyond_op + "? OR rowid" +
             beyond_op + "?)";
      values.push_back(anchor->value);
      values.push_back(anchor->value);
    } else {
      sql += std::string(" AND rowid") + beyond_op + "?";
    }
    values.emplace_back(anchor->rowid);
  }
  sql += " ORDER BY " + (by_key ? key + dir + "," : std::string()) + "rowid" + dir + " LIMIT ? OFFSET ?";
  values.emplace_back(static_cast<long long>(n));
  values.emplace_back(skip);
  // In stored order no index is taken (NOT INDEXED above): one chosen for the condition would sort
  // every matching row for each page, while the table in rowid order gives the page at once.

  Stmt st;
  if (!prepare_bound(connection_, sql, values, st, error_)) return false;
  sqlite3* db = connection_.handle();
  std::vector<Row> got;
  std::vector<State::Key> keys;
  int rc;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    got.push_back(d.row_of(st.s));
    keys.push_back({d.keyed ? column_value(st.s, 1) : Value(), sqlite3_column_int64(st.s, 0)});
  }
  if (rc != SQLITE_DONE) {
    error_ = sqlite3_errmsg(db);
    return false;
  }
  if (backward) {
    std::reverse(got.begin(), got.end());
    std::reverse(keys.begin(), keys.end());
  }
  // Rows that were deleted meanwhile leave their places empty: at the far end of the read.
  const std::size_t missing = static_cast<std::size_t>(n) - got.size();
  const long long first_got = backward ? from + static_cast<long long>(missing) : from;
  if (!got.empty()) {
    d.anchors[first_got] = keys.front();
    d.anchors[first_got + static_cast<long long>(got.size()) - 1] = keys.back();
  }
  if (backward) rows.insert(rows.end(), missing, Row());
  for (Row& row : got) rows.push_back(std::move(row));
  if (!backward) rows.insert(rows.end(), missing, Row());
  return true;
}

}  // namespace platform
