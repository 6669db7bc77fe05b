// The database layer on a real encrypted file that each test makes for itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>

#include "platform/db/database.h"
#include "tests/support/unwritable.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

const char* const kKey = "test-key-7Qx";

// Column kinds as the office's tables declare them.
const char* const kSchema = R"(
CREATE TABLE t_syjl (r_id INTEGER PRIMARY KEY AUTOINCREMENT, r_sj DATETIME, r_czz TEXT,
  r_sf TEXT, r_cz LONGTEXT);
CREATE TABLE t_regist (t_id TEXT, t_dw TEXT, t_yb TEXT, t_txdz TEXT, t_dh TEXT);
CREATE TABLE t_gjxx (a_id INTEGER PRIMARY KEY AUTOINCREMENT, a_bianhao TEXT, a_riqi DATE,
  a_yeshu TEXT, a_leibie TEXT, a_biaoti TEXT, a_jijin TEXT, a_diyizuozhe TEXT, a_hangye TEXT,
  a_danwei TEXT, a_lianxiren TEXT, a_youbian TEXT, a_dizhi TEXT, a_danwei2 TEXT, a_dianhua TEXT,
  a_qq TEXT, a_youxiang TEXT, a_hezuozhe TEXT, a_tushu INTEGER, a_zhuangtai TEXT, a_beizhu LONGTEXT,
  a_jiluren TEXT, a_xiudingren TEXT, a_xiudingriqi DATE, a_zzdm TEXT,
  a_date DATETIME DEFAULT (datetime('now','localtime')));
CREATE TABLE t_fxjl (mid INTEGER PRIMARY KEY AUTOINCREMENT, mrq DATETIME, recipient TEXT,
  letter_kind_text TEXT, letter_text LONGTEXT, replier TEXT, reply_method TEXT);
)";

class Db : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/office-db-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "qkssjk.mdb").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_key(db, kKey, static_cast<int>(std::strlen(kKey))), SQLITE_OK);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, kSchema, nullptr, nullptr, &err), SQLITE_OK) << err;
    sqlite3_close(db);
    ASSERT_TRUE(open(conn_));
    rs_.bind_recordset(conn_);
  }
  void TearDown() override {
    rs_.close_recordset();
    conn_.close_connection();
    fs::remove_all(dir_);
  }

  bool open(Connection& c, OpenMode mode = OpenMode::ReadWrite, int timeout = 2000) {
    c.set_connection_timeout(timeout);
    c.set_connection_mode(mode);
    return c.connect_database(path_, kKey);
  }
  // Straight SQL through the connection's own handle, for fixtures and for checking what is stored.
  void exec(const std::string& sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(conn_.handle(), sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << err;
  }
  std::string scalar(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(conn_.handle(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    std::string out = "<none>";
    if (sqlite3_step(st) == SQLITE_ROW)
      out = sqlite3_column_type(st, 0) == SQLITE_NULL
                ? "<null>"
                : reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
  }
  // Every row's value of one field, in the order of the set.
  std::vector<std::string> column(const Field& f) {
    std::vector<std::string> out;
    const int n = rs_.record_count();
    for (int i = 0; i < n; ++i) {
      out.push_back(rs_.read_field(f));
      rs_.next_record();
    }
    return out;
  }

  // The statements that `action` runs on the connection, each with SQLite's plan for it.
  struct Planned {
    std::string sql, plan;
  };
  std::vector<Planned> plans_of(const std::function<void()>& action) {
    std::vector<std::string> statements;
    sqlite3_trace_v2(
        conn_.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* st, void*) {
          if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(st)))
            static_cast<std::vector<std::string>*>(out)->push_back(sql);
          return 0;
        },
        &statements);
    action();
    sqlite3_trace_v2(conn_.handle(), 0, nullptr, nullptr);
    std::vector<Planned> out;
    for (const std::string& sql : statements) {
      if (sql.rfind("SELECT", 0) != 0) continue;
      std::string plan;
      sqlite3_stmt* st = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(conn_.handle(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr),
                SQLITE_OK);
      while (sqlite3_step(st) == SQLITE_ROW)
        plan += reinterpret_cast<const char*>(sqlite3_column_text(st, 3)) + std::string("; ");
      sqlite3_finalize(st);
      out.push_back({sql, plan});
    }
    return out;
  }

  fs::path dir_;
  std::string path_;
  Connection conn_;
  Recordset rs_;
};

using V = std::vector<std::string>;

}  // namespace

// ---- condition texts ----------------------------------------------------------------------------

TEST(TranslateCondition, AccessFormsBecomeSqlite) {
  struct Case {
    const char* access;
    const char* sqlite;
    bool has_order;
  };
  const Case cases[] = {
      {"t_id='qkcs'", "t_id='qkcs'", false},
      {"t_quanxian <> '管理员'", "t_quanxian <> '管理员'", false},
      {"Left(a_bianhao,4)='2008' order by a_bianhao DESC",
       "substr(a_bianhao,1,4)='2008' order by a_bianhao COLLATE GBK DESC", true},
      {"LEFT(left(kqbh, 6),4)<='2008'", "substr(substr(kqbh,1, 6),1,4)<='2008'", false},
      {"Left(a_zhuangtai,8)='已刊登于2008' or Left(a_bianhao,4)='2008' order by a_diyizuozhe asc",
       "substr(a_zhuangtai,1,8)='已刊登于2008' or substr(a_bianhao,1,4)='2008' order by a_diyizuozhe "
       "COLLATE GBK asc",
       true},
      {"r_sj<#2008-3-7#", "r_sj<'2008-03-07'", false},
      {"mrq<=#2008-3-7 9:5:0# and riqi>=#2008-12-31#",
       "mrq<='2008-03-07 09:05:00' and riqi>='2008-12-31'", false},
      {"a_zhuangtai like '*200801'", "a_zhuangtai like '%200801' ESCAPE '\\'", false},
      {"x LIKE 'a_b%?[*]'", "x LIKE 'a\\_b\\%_*' ESCAPE '\\'", false},
      {"a_danwei2 <>null", "a_danwei2 IS NOT NULL", false},
      {"a_danwei2<> NULL and x = null", "a_danwei2 IS NOT NULL and x IS NULL", false},
      {"x<>nullable and y>=3", "x<>nullable and y>=3", false},
      {"x=\"it's\"", "x='it''s'", false},
      // Inside a quoted text nothing is translated.
      {"x='#2008-3-7# Left(y,2) = null * ?' and z='a''b'",
       "x='#2008-3-7# Left(y,2) = null * ?' and z='a''b'", false},
      // Without knowing the columns, every ordering term is taken for a text.
      {"a_id=12 order by a_date DESC", "a_id=12 order by a_date COLLATE GBK DESC", true},
  };
  for (const auto& c : cases) {
    Values none;
    const Translated t = translate_condition(c.access, none);
    EXPECT_TRUE(t.ok) << c.access << ": " << t.error;
    EXPECT_EQ(t.sql, c.sqlite) << c.access;
    EXPECT_EQ(t.has_order, c.has_order) << c.access;
  }
}

TEST(TranslateCondition, OrderingsOfTextsTakeTheOfficesOrder) {
  // The columns known to hold no texts; everything else orders as text.
  const IsTextColumn is_text = [](std::string_view c) {
    return c != "a_date" && c != "mid" && c != "mrq" && c != "a_tushu";
  };
  struct Case {
    const char* access;
    const char* sqlite;
  };
  const Case cases[] = {
      {"order by lmmc asc", "order by lmmc COLLATE GBK asc"},
      {"order by a_diyizuozhe", "order by a_diyizuozhe COLLATE GBK"},
      {"mrq<#2008-3-7# order by mrq desc, mid DESC", "mrq<'2008-03-07' order by mrq desc, mid DESC"},
      {"a_id=12 order by a_date DESC", "a_id=12 order by a_date DESC"},
      {"order by Left(a_zhuangtai,3) desc,a_bianhao,a_tushu",
       "order by substr(a_zhuangtai,1,3) COLLATE GBK desc,a_bianhao COLLATE GBK,a_tushu"},
      {"order by a_biaoti collate nocase", "order by a_biaoti collate nocase"},  // the writer's own
      {"order by 2 desc", "order by 2 desc"},
      {"a_bianhao=(select a_bianhao from t_gjxx order by a_zzdm) ORDER  BY a_zzdm",
       "a_bianhao=(select a_bianhao from t_gjxx order by a_zzdm COLLATE GBK) ORDER  BY a_zzdm COLLATE GBK"},
      {"a_leibie='order by x'", "a_leibie='order by x'"},
  };
  for (const auto& c : cases) {
    Values none;
    const Translated t = translate_condition(c.access, none, is_text);
    EXPECT_TRUE(t.ok) << c.access << ": " << t.error;
    EXPECT_EQ(t.sql, c.sqlite) << c.access;
  }
}

TEST(TranslateCondition, BoundLikePatternIsRewrittenOtherValuesAreNot) {
  Values values{"管理员", std::string(1, '*').append(like_literal("50%_*?#[x]")).append(1, '*'), 7};
  const Translated t = translate_condition("t_quanxian=? and a like ? and b=?", values);
  ASSERT_TRUE(t.ok) << t.error;
  EXPECT_EQ(t.sql, "t_quanxian=? and a like ? ESCAPE '\\' and b=?");
  EXPECT_EQ(std::get<std::string>(values[0].v), "管理员");
  EXPECT_EQ(std::get<std::string>(values[1].v), "%50\\%\\_*?#[x]%");
  EXPECT_EQ(std::get<long long>(values[2].v), 7);
}

TEST(TranslateCondition, RefusesWhatItCannotTranslateFaithfully) {
  struct Case {
    const char* access;
    int values;
  };
  const Case cases[] = {
      {"a=?", 0},                 // placeholder without a value
      {"a=? and b=?", 1},         // too few values
      {"a=1", 1},                 // value without a placeholder
      {"x like '[a-z]*'", 0},     // character ranges have no LIKE form
      {"x like '19##'", 0},       // nor the digit wildcard
      {"r_sj<#2008-2-30#", 0},    // impossible date
      {"r_sj<#2008-3-7", 0},      // unterminated date
      {"x='open", 0},             // unterminated text
  };
  for (const auto& c : cases) {
    Values values(static_cast<std::size_t>(c.values), Value("v"));
    const Translated t = translate_condition(c.access, values);
    EXPECT_FALSE(t.ok) << c.access;
    EXPECT_FALSE(t.error.empty()) << c.access;
  }
}

// ---- connecting -----------------------------------------------------------------------------------

TEST_F(Db, FailedConnectsAreFailuresNeverAnEmptyDatabase) {
  // Missing file: reported, and no file appears.
  {
    Connection c;
    c.set_connection_timeout(200);
    const std::string missing = (dir_ / "none.mdb").string();
    EXPECT_FALSE(c.connect_database(missing, kKey));
    EXPECT_FALSE(c.is_connected());
    EXPECT_FALSE(c.last_error().empty());
    EXPECT_FALSE(fs::exists(missing));
  }
  // Wrong key: found at connect, and the key is not repeated in the message.
  {
    Connection c;
    EXPECT_FALSE(c.connect_database(path_, "wrong-key-0000"));
    EXPECT_FALSE(c.is_connected());
    EXPECT_NE(c.last_error().find("wrong key"), std::string::npos) << c.last_error();
    EXPECT_EQ(c.last_error().find("wrong-key-0000"), std::string::npos);
  }
  // No file named: SQLite would quietly make a temporary database.
  for (const char* none : {"", ":memory:"}) {
    Connection c;
    EXPECT_FALSE(c.connect_database(none, kKey));
    EXPECT_FALSE(c.is_connected());
  }
  // A file that is no database at all.
  {
    const std::string text = (dir_ / "text.mdb").string();
    std::ofstream(text) << "just some text, not a database\n";
    Connection c;
    EXPECT_FALSE(c.connect_database(text, kKey));
    EXPECT_FALSE(c.is_connected());
  }
  // A recordset on a connection that is not open gives a failure and an empty, closed set.
  {
    Connection c;
    Recordset r;
    r.bind_recordset(c);
    EXPECT_FALSE(r.open_table("t_syjl"));
    EXPECT_FALSE(r.is_open());
    EXPECT_EQ(r.record_count(), 0);
    EXPECT_EQ(r.read_field("r_czz"), "");
  }
}

TEST_F(Db, LockedFileFailsToConnectAndToOpen) {
  exec("INSERT INTO t_syjl (r_czz) VALUES ('a')");
  Connection early;  // open before the lock, with a short time-out
  ASSERT_TRUE(open(early, OpenMode::ReadWrite, 100));
  Recordset r;
  r.bind_recordset(early);

  // Another machine holds the file exclusively.
  Connection holder;
  ASSERT_TRUE(open(holder));
  ASSERT_EQ(sqlite3_exec(holder.handle(), "BEGIN EXCLUSIVE; INSERT INTO t_syjl (r_czz) VALUES ('b')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);

  Connection late;
  EXPECT_FALSE(open(late, OpenMode::ReadWrite, 100));
  EXPECT_FALSE(late.is_connected());
  EXPECT_NE(late.last_error().find("locked"), std::string::npos) << late.last_error();

  // The connection that was open before: its query fails rather than showing no rows, and so
  // does a write transaction.
  EXPECT_FALSE(r.open_table("t_syjl"));
  EXPECT_FALSE(r.is_open());
  EXPECT_FALSE(r.last_error().empty());
  EXPECT_FALSE(early.begin_write());

  holder.rollback();
  ASSERT_TRUE(r.open_table("t_syjl"));
  EXPECT_EQ(r.record_count(), 1);
  // Once free, a write transaction goes through.
  ASSERT_TRUE(early.begin_write());
  ASSERT_TRUE(r.add_record());
  ASSERT_TRUE(r.write_field("r_czz", "c"));
  ASSERT_TRUE(r.update_record());
  ASSERT_TRUE(early.commit());
  EXPECT_EQ(scalar("SELECT count(*) FROM t_syjl"), "2");
}

namespace {

// A new encrypted file at `path` keyed with `key`, holding one table t with the value `value`.
void make_keyed_file(const std::string& path, const char* key, const char* value) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_key(db, key, static_cast<int>(std::strlen(key))), SQLITE_OK);
  const std::string sql = std::string("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('") + value + "')";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

std::string first_value(Connection& c) {
  Recordset r;
  r.bind_recordset(c);
  return r.open_table("t") ? r.read_field("v") : "<" + r.last_error() + ">";
}

}  // namespace

TEST_F(Db, KeysAreDerivedOncePerPassphraseAndFileSalt) {
  const std::string path = (dir_ / "keyed.mdb").string();
  make_keyed_file(path, kKey, "first file");
  forget_derived_keys();
  const long long before = derived_key_count();
  for (int open = 0; open < 3; ++open) {
    Connection c;
    ASSERT_TRUE(c.connect_database(path, kKey)) << c.last_error();
    EXPECT_EQ(first_value(c), "first file");
  }
  EXPECT_EQ(derived_key_count(), before + 1);

  // Another file (another salt) put in its place under the same name: its own key.
  const std::string other = (dir_ / "other.mdb").string();
  make_keyed_file(other, kKey, "second file");
  fs::rename(other, path);
  {
    Connection c;
    ASSERT_TRUE(c.connect_database(path, kKey)) << c.last_error();
    EXPECT_EQ(first_value(c), "second file");
  }
  EXPECT_EQ(derived_key_count(), before + 2);

  // A wrong passphrase fails as it always did, and leaves the right one's key kept.
  {
    Connection c;
    EXPECT_FALSE(c.connect_database(path, "wrong-key-0000"));
    EXPECT_NE(c.last_error().find("wrong key or not a database"), std::string::npos) << c.last_error();
  }
  const long long after_wrong = derived_key_count();
  Connection c;
  ASSERT_TRUE(c.connect_database(path, kKey)) << c.last_error();
  EXPECT_EQ(derived_key_count(), after_wrong);

  // A process that starts afresh derives again.
  forget_derived_keys();
  Connection fresh;
  ASSERT_TRUE(fresh.connect_database(path, kKey)) << fresh.last_error();
  EXPECT_EQ(derived_key_count(), after_wrong + 1);
}

// Files the derived key cannot read open, or fail, as through the passphrase itself.
TEST_F(Db, FilesTheDerivedKeyCannotReadFallBackToThePassphrase) {
  const std::string sound = (dir_ / "sound.mdb").string();
  make_keyed_file(sound, "another-pass-51", "other passphrase");
  std::string bytes;
  {
    std::ifstream in(sound, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 1000u);
  struct Case {
    const char* name;
    std::string content;
  };
  const Case broken[] = {
      {"another passphrase's file", bytes},
      {"cut off inside the first page", bytes.substr(0, 1000)},
      {"shorter than the salt", bytes.substr(0, 10)},
      {"text", "just some text, not a database\n"},
  };
  for (const Case& k : broken) {
    SCOPED_TRACE(k.name);
    const std::string path = (dir_ / "broken.mdb").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << k.content;
    for (int open = 0; open < 2; ++open) {  // the second time with nothing kept that could read it
      Connection c;
      EXPECT_FALSE(c.connect_database(path, kKey));
      EXPECT_FALSE(c.is_connected());
      EXPECT_NE(c.last_error().find("cannot be read: wrong key or not a database"), std::string::npos)
          << c.last_error();
    }
  }
  // The file of another passphrase still opens with its own.
  Connection c;
  ASSERT_TRUE(c.connect_database(sound, "another-pass-51")) << c.last_error();
  EXPECT_EQ(first_value(c), "other passphrase");

  // A passphrase that SQLCipher takes for a raw key itself is nothing to derive from.
  const std::string raw_key = "x'" + std::string("0123456789abcdef") + "fedcba9876543210" + "00112233445566778899aabbccddeeff'";
  const std::string raw_path = (dir_ / "raw.mdb").string();
  make_keyed_file(raw_path, raw_key.c_str(), "raw key");
  const long long derived = derived_key_count();
  Connection r;
  ASSERT_TRUE(r.connect_database(raw_path, raw_key)) << r.last_error();
  EXPECT_EQ(first_value(r), "raw key");
  EXPECT_EQ(derived_key_count(), derived);
}

TEST_F(Db, WriteTransactionStoresOnlyWhatItCommits) {
  auto add = [&](const char* who) {
    ASSERT_TRUE(rs_.open_recordset("t_syjl", "r_id=0"));
    ASSERT_TRUE(rs_.add_record());
    ASSERT_TRUE(rs_.write_field("r_czz", who));
    ASSERT_TRUE(rs_.update_record()) << rs_.last_error();
  };
  {
    WriteTransaction left(conn_);
    ASSERT_TRUE(left.begin());
    add("left open");
  }  // an early return: rolled back, the lock given up
  WriteTransaction t(conn_);
  EXPECT_FALSE(t.commit());  // nothing begun: nothing to store, and said so
  EXPECT_FALSE(conn_.last_error().empty());
  ASSERT_TRUE(t.begin());
  add("committed");
  ASSERT_TRUE(t.commit());
  ASSERT_TRUE(t.begin());  // the next one on the same object
  add("rolled back");
  t.rollback();
  EXPECT_FALSE(t.active());
  EXPECT_EQ(scalar("SELECT group_concat(r_czz) FROM t_syjl"), "committed");
  // No transaction is left open: another connection can write at once.
  Connection other;
  ASSERT_TRUE(open(other, OpenMode::ReadWrite, 100));
  EXPECT_TRUE(other.begin_write()) << other.last_error();
  other.rollback();
}

TEST_F(Db, AStoreThatCannotBeCommittedLeavesTheSetShowingWhatIsStored) {
  exec("INSERT INTO t_gjxx (a_bianhao, a_biaoti) VALUES ('20240001', 'old title')");
  Connection writer;
  ASSERT_TRUE(open(writer, OpenMode::ReadWrite, 100));
  Recordset rs;
  rs.bind_recordset(writer);
  ASSERT_TRUE(rs.open_recordset("t_gjxx", "a_bianhao=?", {"20240001"}));

  // Another machine reads the file: the write itself goes through, its commit cannot.
  Connection reader;
  ASSERT_TRUE(open(reader));
  ASSERT_EQ(sqlite3_exec(reader.handle(), "BEGIN; SELECT count(*) FROM t_gjxx", nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_TRUE(rs.write_field("a_biaoti", "new title"));
  EXPECT_FALSE(rs.update_record());
  EXPECT_FALSE(rs.last_error().empty());
  EXPECT_EQ(rs.read_field("a_biaoti"), "old title");
  ASSERT_TRUE(rs.add_record());
  ASSERT_TRUE(rs.write_field("a_bianhao", "20240002"));
  EXPECT_FALSE(rs.update_record());
  EXPECT_EQ(rs.record_count(), 1);  // the new row left the set with its store
  ASSERT_EQ(sqlite3_exec(reader.handle(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);

  EXPECT_EQ(scalar("SELECT group_concat(a_bianhao || ':' || a_biaoti) FROM t_gjxx"), "20240001:old title");
  // Nothing was left open: the same store goes through now.
  ASSERT_TRUE(rs.open_recordset("t_gjxx", "a_bianhao=?", {"20240001"}));
  ASSERT_TRUE(rs.write_field("a_biaoti", "new title"));
  ASSERT_TRUE(rs.update_record()) << rs.last_error();
  EXPECT_EQ(scalar("SELECT a_biaoti FROM t_gjxx"), "new title");
}

TEST_F(Db, IntegerFieldsReadOnlyWholeNumbers) {
  struct Case {
    const char* stored;
    std::optional<long long> read;
  };
  const Case cases[] = {{"12", 12},          {" +34 ", 34},        {"-56", -56},
                        {"12abc", std::nullopt}, {"1.5", std::nullopt}, {"", std::nullopt},
                        {"abc", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    exec("DELETE FROM t_gjxx");
    exec(std::string("INSERT INTO t_gjxx (a_yeshu) VALUES ('") + c.stored + "')");
    ASSERT_TRUE(rs_.open_table("t_gjxx"));
    EXPECT_EQ(rs_.read_integer_field("a_yeshu"), c.read);
    if (!c.read) {
      EXPECT_FALSE(rs_.last_error().empty());
    }
  }
  EXPECT_EQ(rs_.read_integer_field("no_such_column"), std::nullopt);
}

TEST_F(Db, ATableChangedByAnotherConnectionIsReadAfresh) {
  exec("INSERT INTO t_regist (t_id, t_dw) VALUES ('qkcs', 'a')");
  ASSERT_TRUE(rs_.open_recordset("t_regist", "t_id=?", {"qkcs"}));  // layout and statement kept
  EXPECT_EQ(rs_.field_count(), 5);
  Connection other;
  ASSERT_TRUE(open(other));
  ASSERT_EQ(sqlite3_exec(other.handle(), "ALTER TABLE t_regist ADD COLUMN t_dzyj TEXT", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The kept query still runs (its statement follows the table by itself); once the connection has
  // seen the change, a query it has not run before finds other columns than the kept layout: the
  // table is read afresh, and from then on every query sees the new column.
  ASSERT_TRUE(rs_.open_recordset("t_regist", "t_id=?", {"qkcs"})) << rs_.last_error();
  EXPECT_EQ(rs_.read_field("t_dw"), "a");
  for (const char* condition : {"t_dw=?", "t_id=?"}) {
    ASSERT_TRUE(rs_.open_recordset("t_regist", condition, {condition[2] == 'd' ? "a" : "qkcs"}))
        << condition << ": " << rs_.last_error();
    EXPECT_EQ(rs_.field_count(), 6);
    EXPECT_EQ(rs_.read_field("t_dw"), "a");
  }
  ASSERT_TRUE(rs_.write_field("t_dzyj", "x@y.cn"));
  ASSERT_TRUE(rs_.update_record()) << rs_.last_error();
  EXPECT_EQ(scalar("SELECT t_dzyj FROM t_regist"), "x@y.cn");
}

TEST_F(Db, ConnectOnAnOpenConnectionChangesNothing) {
  conn_.set_connection_mode(OpenMode::ReadOnly);
  EXPECT_TRUE(conn_.connect_database(path_, kKey));
  EXPECT_TRUE(conn_.connect_database((dir_ / "none.mdb").string(), "other"));
  EXPECT_FALSE(conn_.read_only());
  ASSERT_TRUE(rs_.open_table("t_syjl"));
  ASSERT_TRUE(rs_.add_record());
  ASSERT_TRUE(rs_.write_field("r_czz", "张三"));
  EXPECT_TRUE(rs_.update_record()) << rs_.last_error();
  EXPECT_EQ(scalar("SELECT count(*) FROM t_syjl"), "1");
}

TEST_F(Db, ReadOnlyConnectionRefusesWrites) {
  exec("INSERT INTO t_regist (t_id, t_dw) VALUES ('qkcs', '月刊')");
  Connection ro;
  ASSERT_TRUE(open(ro, OpenMode::ReadOnly));
  EXPECT_TRUE(ro.read_only());
  Recordset r;
  r.bind_recordset(ro);
  ASSERT_TRUE(r.open_recordset("t_regist", "t_id='qkcs'"));
  ASSERT_TRUE(r.write_field(1, "周刊"));
  EXPECT_FALSE(r.update_record());
  EXPECT_FALSE(r.last_error().empty());
  EXPECT_FALSE(r.delete_records(3));
  EXPECT_EQ(scalar("SELECT t_dw FROM t_regist"), "月刊");
}

// A file that cannot be written still opens when writing was asked for (SQLite falls back to
// reading it): the connection says so, so that no caller takes it for writable.
TEST_F(Db, AFileThatCannotBeWrittenOpensReadOnlyAndSaysSo) {
  test_support::Unwritable locked(path_);
  if (!locked.ok()) GTEST_SKIP() << "no way to make the file unwritable here";
  Connection c;
  ASSERT_TRUE(open(c, OpenMode::ReadWrite));
  EXPECT_TRUE(c.read_only());
  Recordset r;
  r.bind_recordset(c);
  ASSERT_TRUE(r.open_table("t_syjl"));
  ASSERT_TRUE(r.add_record());
  EXPECT_FALSE(r.update_record());
}

// ---- reading ----------------------------------------------------------------------------------------

TEST_F(Db, TextsComeInTheOfficesOrderNumbersAndDatesInTheirOwn) {
  exec("INSERT INTO t_gjxx (a_bianhao, a_diyizuozhe, a_tushu, a_riqi, a_leibie) VALUES "
       "('20080001', '张三', 10, '2008-03-07', '研究'), ('20080002', '李四', 9, '2008-12-01', '简报'), "
       "('20080003', '王五', 100, '2007-01-05', '综述'), ('20070004', 'Zhao', 0, '2008-03-08', '论著'), "
       "('20070005', 'an', -1, '2006-11-30', '论著')");
  ASSERT_TRUE(rs_.open_table_ordered("t_gjxx", "a_diyizuozhe asc"));
  EXPECT_EQ(column("a_diyizuozhe"), (V{"Zhao", "an", "李四", "王五", "张三"}));
  ASSERT_TRUE(rs_.open_table_ordered("t_gjxx", "a_leibie desc, a_bianhao"));
  EXPECT_EQ(column("a_leibie"), (V{"综述", "研究", "论著", "论著", "简报"}));
  ASSERT_TRUE(rs_.open_recordset("t_gjxx", "Left(a_bianhao,4)=? order by a_diyizuozhe DESC", {"2008"}));
  EXPECT_EQ(column("a_diyizuozhe"), (V{"张三", "王五", "李四"}));
  // Integers stay numbers and dates stay in date order.
  ASSERT_TRUE(rs_.open_table_ordered("t_gjxx", "a_tushu asc"));
  EXPECT_EQ(column("a_tushu"), (V{"-1", "0", "9", "10", "100"}));
  ASSERT_TRUE(rs_.open_table_ordered("t_gjxx", "a_riqi desc"));
  EXPECT_EQ(column("a_riqi"), (V{"2008-12-01", "2008-03-08", "2008-03-07", "2007-01-05", "2006-11-30"}));
  // The order is the connection's own: plain SQL on it can use it too.
  EXPECT_EQ(scalar("SELECT min(a_diyizuozhe COLLATE GBK) FROM t_gjxx WHERE a_tushu > 0"), "李四");
}

// Orderings of dates and numbers are left in SQLite's own order, so that their indexes serve them
// (half a million usage-log rows are read by time): the query the recordset runs scans the index
// and sorts nothing. A text ordering takes the office's collation, which no index has.
TEST_F(Db, DateAndNumberOrderingsReadThroughTheirIndexes) {
  exec("CREATE INDEX ix_syjl_time ON t_syjl (r_sj); CREATE INDEX ix_fxjl_date ON t_fxjl (mrq);"
       "CREATE INDEX ix_gjxx_author ON t_gjxx (a_diyizuozhe)");
  struct Case {
    const char* table;
    const char* order;
    const char* index;  // nothing: a text ordering, sorted with the office's collation
  };
  const Case cases[] = {
      {"t_syjl", "r_sj asc, r_id asc", "ix_syjl_time"},
      {"t_fxjl", "mrq desc, mid desc", "ix_fxjl_date"},
      {"t_gjxx", "a_diyizuozhe asc", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    const auto planned = plans_of([&] { ASSERT_TRUE(rs_.open_table_ordered(c.table, c.order)); });
    ASSERT_EQ(planned.size(), 1u);
    const std::string& plan = planned[0].plan;
    if (c.index) {
      EXPECT_NE(plan.find(std::string("USING INDEX ") + c.index), std::string::npos) << plan;
      EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    } else {
      EXPECT_NE(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    }
  }
}

// A set without an ordering of its own comes in stored order, which keeps SQLite to the table; a
// caller to whom the order makes no difference lets the index find the rows. A count reads an index
// and no row, and stops at its limit.
TEST_F(Db, SetsInAnyOrderAndCountsGoThroughTheIndexes) {
  exec("CREATE INDEX ix_syjl_time ON t_syjl (r_sj)");
  exec("INSERT INTO t_syjl (r_sj, r_czz) VALUES ('2024-03-07 10:00:00', 'b'), ('2024-03-01 09:00:00', 'a'), "
       "('2024-03-09 08:00:00', 'c'), ('2024-02-01 08:00:00', 'd')");
  const Values before = {Value::date({2024, 3, 8, 0, 0, 0})};
  auto stored = plans_of([&] { ASSERT_TRUE(rs_.open_recordset("t_syjl", "r_sj<?", before)); });
  EXPECT_EQ(column("r_czz"), (V{"b", "a", "d"}));
  auto any = plans_of([&] {
    ASSERT_TRUE(rs_.open_recordset("t_syjl", "r_sj<?", before, {.order = RowOrder::any, .columns = {"r_id"}}));
  });
  EXPECT_EQ(rs_.record_count(), 3);
  EXPECT_EQ(rs_.read_field("r_czz"), "");  // not read
  ASSERT_EQ(any.size(), 1u);
  EXPECT_NE(any[0].plan.find("USING COVERING INDEX ix_syjl_time"), std::string::npos) << any[0].plan;
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].sql.find("ORDER BY rowid") == std::string::npos, false);

  long long n = -2, limited = -2;
  auto counted = plans_of([&] {
    n = rs_.count_records("t_syjl", "r_sj<?", before);
    limited = rs_.count_records("t_syjl", "r_sj<?", before, 1);
  });
  EXPECT_EQ(n, 3);
  EXPECT_EQ(limited, 1);
  ASSERT_EQ(counted.size(), 2u);
  for (const auto& c : counted) EXPECT_NE(c.plan.find("COVERING INDEX ix_syjl_time"), std::string::npos) << c.plan;
  // The open set stays as it was.
  EXPECT_EQ(rs_.record_count(), 3);
  EXPECT_EQ(rs_.count_records("t_syjl"), 4);
  EXPECT_EQ(rs_.count_records("t_syjl", "nope=?", {1}), -1);
  EXPECT_FALSE(rs_.last_error().empty());
}

// A set of some columns reads the others as empty and takes no writes; deleting its rows works.
TEST_F(Db, SetsOfSomeColumnsAreReadOnlyButDeletable) {
  exec("INSERT INTO t_syjl (r_sj, r_czz, r_cz) VALUES ('2024-03-07 10:00:00', 'a', 'x'), ('2024-03-08 10:00:00', 'b', 'y')");
  ASSERT_TRUE(rs_.open_table("t_syjl", {.columns = {"r_cz"}}));
  EXPECT_EQ(rs_.field_count(), 5);  // positions stay those of the table
  EXPECT_EQ(rs_.read_field(4), "x");
  EXPECT_EQ(rs_.read_field("r_czz"), "");
  EXPECT_FALSE(rs_.write_field("r_cz", "z"));
  EXPECT_FALSE(rs_.add_record());
  EXPECT_TRUE(rs_.delete_records(3));
  EXPECT_EQ(scalar("SELECT count(*) FROM t_syjl"), "0");
  EXPECT_FALSE(rs_.open_table("t_syjl", {.columns = {"nope"}}));

  // Different values once, in the ordering asked for; for reading only.
  exec("INSERT INTO t_syjl (r_czz, r_cz) VALUES ('王五', 'x'), ('李四', 'y'), ('王五', 'z'), ('张三', 'x'), ('', 'x')");
  ASSERT_TRUE(rs_.open_table_ordered("t_syjl", "r_czz asc", {.columns = {"r_czz"}, .distinct = true}));
  EXPECT_EQ(column("r_czz"), (V{"", "李四", "王五", "张三"}));
  ASSERT_TRUE(rs_.open_recordset("t_syjl", "r_cz=?", {"x"}, {.columns = {"r_czz"}, .distinct = true}));
  EXPECT_EQ(rs_.record_count(), 3);
  EXPECT_FALSE(rs_.delete_records(3));
  EXPECT_EQ(scalar("SELECT count(*) FROM t_syjl"), "5");
  EXPECT_FALSE(rs_.open_table("t_syjl", {.distinct = true}));  // different what?

  // Beside each different value, the lowest of another column among its rows (rows 3..7 above).
  ASSERT_TRUE(rs_.open_recordset("t_syjl", "r_cz<>?", {"y"},
                                 {.columns = {"r_czz", "r_id"}, .distinct = true, .lowest = "r_id"}));
  std::vector<std::pair<std::string, std::string>> lowest;
  for (int n = rs_.record_count(); n > 0; --n, rs_.next_record())
    lowest.emplace_back(rs_.read_field("r_czz"), rs_.read_field("r_id"));
  std::sort(lowest.begin(), lowest.end());
  EXPECT_EQ(lowest, (std::vector<std::pair<std::string, std::string>>{{"", "7"}, {"张三", "6"}, {"王五", "3"}}));
  for (const ReadOptions& refused : {ReadOptions{.columns = {"r_czz", "r_id"}, .lowest = "r_id"},
                                     ReadOptions{.columns = {"r_czz"}, .distinct = true, .lowest = "r_id"},
                                     ReadOptions{.columns = {"r_id"}, .distinct = true, .lowest = "r_id"}})
    EXPECT_FALSE(rs_.open_table("t_syjl", refused));
  EXPECT_FALSE(rs_.open_table_ordered("t_syjl", "r_czz asc",
                                      {.columns = {"r_czz", "r_id"}, .distinct = true, .lowest = "r_id"}));
  EXPECT_FALSE(rs_.last_error().empty());
}

// A long list read a page at a time: any page, read in any order (forward, backward, far jumps, the
// rows without a time at one end), holds the rows of the whole ordered set at those places; and
// each read goes through the index without sorting.
TEST_F(Db, PagedListsGiveAnyPageOfTheOrderedSet) {
  exec("CREATE INDEX ix_syjl_time ON t_syjl (r_sj)");
  // 700 rows appended out of time order, ties of one minute, every 50th without a time.
  exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<700) "
       "INSERT INTO t_syjl (r_sj, r_czz) SELECT CASE WHEN i%50=0 THEN NULL ELSE "
       "datetime(1700000000 + (i*37%300)*60, 'unixepoch') END, 'op'||i FROM c");
  for (const bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    ASSERT_TRUE(rs_.open_table_ordered("t_syjl", descending ? "r_sj desc, r_id desc" : "r_sj asc, r_id asc"));
    const V whole = column("r_czz");
    PagedQuery list(conn_);
    ASSERT_TRUE(list.open({.table = "t_syjl", .columns = {"r_czz", "r_id"}, .order_column = "r_sj",
                           .descending = descending}));
    ASSERT_EQ(list.row_count(), 700);
    const auto planned = plans_of([&] {
      for (const long long first : {0LL, 660LL, 300LL, 290LL, 281LL, 170LL, 45LL, 5LL, 690LL, 640LL, 350LL, 11LL}) {
        std::vector<PagedQuery::Row> rows;
        ASSERT_TRUE(list.read_rows(first, 37, rows)) << list.last_error();
        const long long end = std::min<long long>(700, first + 37);
        ASSERT_EQ(static_cast<long long>(rows.size()), end - first) << first;
        for (long long i = first; i < end; ++i)
          EXPECT_EQ(rows[static_cast<std::size_t>(i - first)].at(0), whole[static_cast<std::size_t>(i)]) << i;
      }
    });
    ASSERT_FALSE(planned.empty());
    for (const auto& p : planned) {
      EXPECT_NE(p.plan.find("USING INDEX ix_syjl_time"), std::string::npos) << p.sql << "\n" << p.plan;
      EXPECT_EQ(p.plan.find("TEMP B-TREE"), std::string::npos) << p.sql << "\n" << p.plan;
    }
  }
}

// In stored order the table itself is read in rowid order, the condition tested on the way; rows
// added after the open are left out, and one deleted since leaves its place empty.
TEST_F(Db, PagedListsInStoredOrderKeepToTheRowsOfTheOpen) {
  exec("CREATE INDEX ix_gjxx_kind ON t_gjxx (a_leibie)");
  exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<900) "
       "INSERT INTO t_gjxx (a_bianhao, a_leibie) SELECT 'n'||i, CASE WHEN i%3=0 THEN '简报' ELSE '综述' END FROM c");
  ASSERT_TRUE(rs_.open_recordset("t_gjxx", "a_leibie=?", {"综述"}));
  const V whole = column("a_bianhao");
  PagedQuery list(conn_);
  ASSERT_TRUE(list.open({.table = "t_gjxx", .columns = {"a_bianhao"}, .condition = "a_leibie=?", .values = {"综述"}}));
  ASSERT_EQ(list.row_count(), 600);
  exec("INSERT INTO t_gjxx (a_bianhao, a_leibie) VALUES ('later', '综述')");
  std::vector<PagedQuery::Row> rows;
  const auto planned = plans_of([&] {
    for (const long long first : {590LL, 0LL, 200LL}) {
      ASSERT_TRUE(list.read_rows(first, 20, rows));
      ASSERT_EQ(rows.size(), std::min<std::size_t>(20, 600 - first));
      for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].at(0), whole[first + i]);
    }
  });
  for (const auto& p : planned) {
    EXPECT_NE(p.plan.find("TABLE t_gjxx USING INTEGER PRIMARY KEY"), std::string::npos) << p.plan;
    EXPECT_EQ(p.plan.find("TEMP B-TREE"), std::string::npos) << p.plan;
  }
  // Row 400 of the list goes: reading forward from row 399 (read before), its successors move up.
  exec("DELETE FROM t_gjxx WHERE a_bianhao='" + whole[400] + "'");
  ASSERT_TRUE(list.read_rows(398, 4, rows));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].at(0), whole[398]);
  EXPECT_EQ(rows[1].at(0), whole[399]);
  EXPECT_EQ(rows[2].at(0), whole[401]);
  EXPECT_EQ(rows[3].at(0), whole[402]);
  EXPECT_EQ(list.row_count(), 600);

  // A list that cannot be read says so.
  exec("ALTER TABLE t_gjxx RENAME TO gone");
  EXPECT_FALSE(list.read_rows(0, 20, rows));
  EXPECT_FALSE(list.last_error().empty());
  EXPECT_FALSE(list.open({.table = "t_gjxx", .columns = {"a_bianhao"}}));
  EXPECT_FALSE(list.open({.table = "gone", .columns = {"a_bianhao"}, .order_column = "a_leibie"}));  // a text
  EXPECT_FALSE(list.open({.table = "gone", .columns = {"a_bianhao"}, .condition = "a_id>0 order by a_id"}));
}

TEST_F(Db, SetsAreExactAndFieldsGoByStoredPositionOrName) {
  exec("INSERT INTO t_gjxx (a_bianhao, a_riqi, a_tushu, a_diyizuozhe) VALUES "
       "('20080002', '2008-03-07', 3, '李四'), ('20080001', '2008-01-02', NULL, '张三'), "
       "('20070009', '2007-12-30', 0, '王五')");
  ASSERT_TRUE(rs_.open_table("t_gjxx"));
  EXPECT_EQ(rs_.record_count(), 3);  // before any row is visited
  EXPECT_EQ(rs_.field_count(), 26);
  EXPECT_EQ(rs_.field_name(0), "a_id");
  EXPECT_EQ(rs_.field_name(25), "a_date");
  EXPECT_EQ(rs_.field_position("A_BIANHAO"), 1);  // names are found regardless of case
  EXPECT_EQ(rs_.field_position("nope"), -1);
  EXPECT_EQ(rs_.read_field(1), "20080002");         // stored order
  EXPECT_EQ(rs_.read_field("a_riqi"), "2008-03-07");
  EXPECT_EQ(rs_.read_field(18), "3");
  EXPECT_EQ(rs_.read_integer_field("a_tushu"), 3);
  EXPECT_EQ(rs_.read_date_field(2), (DateTime{2008, 3, 7}));
  EXPECT_EQ(rs_.read_field("nope"), "");
  EXPECT_EQ(rs_.read_field(26), "");
  ASSERT_TRUE(rs_.next_record());
  EXPECT_EQ(rs_.read_field(18), "");  // NULL reads as empty
  EXPECT_FALSE(rs_.read_date_field("a_xiudingriqi"));
  ASSERT_TRUE(rs_.next_record());
  EXPECT_FALSE(rs_.next_record());
  EXPECT_FALSE(rs_.has_current());
  EXPECT_EQ(rs_.read_field(1), "");

  ASSERT_TRUE(rs_.open_recordset("t_gjxx", "Left(a_bianhao,4)='2008' order by a_bianhao DESC"));
  EXPECT_EQ(column("a_bianhao"), (V{"20080002", "20080001"}));
  ASSERT_TRUE(rs_.open_table_ordered("t_gjxx", "a_bianhao asc"));
  EXPECT_EQ(column(1), (V{"20070009", "20080001", "20080002"}));
  ASSERT_TRUE(rs_.open_recordset("t_gjxx", "a_riqi<#2008-3-7#"));
  EXPECT_EQ(column(1), (V{"20080001", "20070009"}));
  ASSERT_TRUE(rs_.open_recordset("t_gjxx", "a_riqi<=#2008-3-7# and a_tushu<>null"));
  EXPECT_EQ(column(1), (V{"20080002", "20070009"}));

  // An impossible key gives an empty set whose fields read as empty texts.
  ASSERT_TRUE(rs_.open_recordset("t_gjxx", "a_id=0"));
  EXPECT_EQ(rs_.record_count(), 0);
  EXPECT_FALSE(rs_.has_current());
  EXPECT_EQ(rs_.read_field("a_bianhao"), "");

  // Failures are failures, not empty sets.
  EXPECT_FALSE(rs_.open_table("t_nothing"));
  EXPECT_FALSE(rs_.is_open());
  EXPECT_FALSE(rs_.open_table("t_gjxx; DROP TABLE t_gjxx"));
  EXPECT_FALSE(rs_.open_recordset("t_gjxx", "no_such_column=1"));
  EXPECT_FALSE(rs_.open_recordset("t_gjxx", "a_id=1; DELETE FROM t_gjxx"));
  EXPECT_EQ(scalar("SELECT count(*) FROM t_gjxx"), "3");
}

// ---- writing ----------------------------------------------------------------------------------------

TEST_F(Db, AppendToEmptySetStoresOnlyWrittenColumnsAndReadsTheIdBack) {
  ASSERT_TRUE(rs_.open_recordset("t_gjxx", "a_id=0"));
  ASSERT_EQ(rs_.record_count(), 0);
  ASSERT_TRUE(rs_.add_record());
  EXPECT_EQ(rs_.record_count(), 1);
  EXPECT_TRUE(rs_.write_field("a_bianhao", "20080003"));
  EXPECT_EQ(rs_.read_field("a_bianhao"), "20080003");  // the edit shows before it is stored
  EXPECT_FALSE(rs_.write_field("a_id", "5"));            // the database numbers rows
  EXPECT_FALSE(rs_.write_field("no_such", "x"));
  ASSERT_TRUE(rs_.update_record()) << rs_.last_error();
  const std::string id = rs_.read_field("a_id");
  EXPECT_EQ(id, scalar("SELECT a_id FROM t_gjxx WHERE a_bianhao='20080003'"));
  EXPECT_NE(rs_.read_field("a_date"), "");  // the table's default filled the unwritten column
  EXPECT_EQ(scalar("SELECT a_biaoti FROM t_gjxx"), "<null>");
  EXPECT_TRUE(rs_.update_record());  // nothing pending: nothing to do
  EXPECT_EQ(scalar("SELECT count(*) FROM t_gjxx"), "1");
}

TEST_F(Db, PendingRowsAreStoredByAddAndNextAndDroppedByANewOpen) {
  ASSERT_TRUE(rs_.open_table("t_syjl"));
  // Several rows added with one update after the last.
  for (const char* name : {"甲", "乙", "丙"}) {
    ASSERT_TRUE(rs_.add_record());
    ASSERT_TRUE(rs_.write_field("r_czz", name));
  }
  ASSERT_TRUE(rs_.update_record());
  EXPECT_EQ(scalar("SELECT group_concat(r_czz, ',') FROM t_syjl"), "甲,乙,丙");

  // A change is stored when the loop moves on.
  ASSERT_TRUE(rs_.open_table("t_syjl"));
  ASSERT_TRUE(rs_.write_field("r_cz", "改过"));
  ASSERT_TRUE(rs_.next_record());
  EXPECT_EQ(scalar("SELECT r_cz FROM t_syjl WHERE r_czz='甲'"), "改过");

  // A change that is never stored goes with the set it was made in.
  ASSERT_TRUE(rs_.write_field("r_cz", "丢弃"));
  ASSERT_TRUE(rs_.open_table("t_syjl"));
  ASSERT_TRUE(rs_.add_record());
  ASSERT_TRUE(rs_.write_field("r_czz", "丁"));
  rs_.close_recordset();
  EXPECT_EQ(scalar("SELECT count(*) FROM t_syjl WHERE r_cz='丢弃' OR r_czz='丁'"), "0");
}

TEST_F(Db, KeyedWriteOverwritesOnlyTheFirstOfTwoMatchingRows) {
  exec("INSERT INTO t_regist (t_id, t_dw) VALUES ('qkcs', 'first'), ('qkcs', 'second')");
  ASSERT_TRUE(rs_.open_recordset("t_regist", "t_id=?", {"qkcs"}));
  ASSERT_EQ(rs_.record_count(), 2);
  ASSERT_TRUE(rs_.write_field(1, "月刊"));
  ASSERT_TRUE(rs_.write_field(3, "30"));
  ASSERT_TRUE(rs_.update_record());
  EXPECT_EQ(scalar("SELECT group_concat(t_dw || '/' || ifnull(t_txdz, ''), ',') FROM t_regist"),
            "月刊/30,second/");
}

TEST_F(Db, DeleteCurrentRowOrWholeSet) {
  exec("INSERT INTO t_regist (t_id, t_dw) VALUES ('a', '管理员'), ('b', '建档员'), ('c', '查阅员'), "
       "('d', '建档员')");
  // Row by row, record_count times, the way the operators are cleared.
  ASSERT_TRUE(rs_.open_recordset("t_regist", "t_dw<>'管理员'"));
  const int n = rs_.record_count();
  ASSERT_EQ(n, 3);
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(rs_.delete_records(1)) << rs_.last_error();
    rs_.next_record();
  }
  EXPECT_TRUE(rs_.update_record());
  EXPECT_EQ(rs_.record_count(), 0);
  EXPECT_EQ(scalar("SELECT group_concat(t_id, ',') FROM t_regist"), "a");

  exec("INSERT INTO t_regist (t_id, t_dw) VALUES ('e', 'x'), ('f', 'x')");
  ASSERT_TRUE(rs_.open_recordset("t_regist", "t_dw='x'"));
  ASSERT_TRUE(rs_.delete_records(3));
  EXPECT_TRUE(rs_.update_record());
  EXPECT_EQ(rs_.record_count(), 0);
  EXPECT_FALSE(rs_.has_current());
  EXPECT_EQ(scalar("SELECT group_concat(t_id, ',') FROM t_regist"), "a");
  EXPECT_FALSE(rs_.delete_records(2));
}

TEST_F(Db, DatesAndNumbersAreStoredInTheirColumnsForm) {
  ASSERT_TRUE(rs_.open_recordset("t_gjxx", "a_id=0"));
  ASSERT_TRUE(rs_.add_record());
  // A date column keeps the date of a date-time text.
  EXPECT_TRUE(rs_.write_field("a_riqi", "2008-3-7 10:11:12"));
  EXPECT_TRUE(rs_.write_field("a_date", "2008/3/7 9:05"));
  EXPECT_TRUE(rs_.write_date_field("a_xiudingriqi", DateTime{2009, 12, 31, 23, 59, 58}, false));
  EXPECT_TRUE(rs_.write_field("a_tushu", " 12 "));
  // Refused values leave the field as it was.
  EXPECT_FALSE(rs_.write_field("a_riqi", "2008-2-30"));
  EXPECT_FALSE(rs_.write_field("a_riqi", "yesterday"));
  EXPECT_FALSE(rs_.write_field("a_tushu", "12x"));
  EXPECT_FALSE(rs_.write_field("a_tushu", "1.5"));
  EXPECT_FALSE(rs_.write_date_field("a_riqi", DateTime{2008, 13, 1}, true));
  EXPECT_FALSE(rs_.write_date_field("a_tushu", DateTime{2008, 1, 1}, true));
  ASSERT_TRUE(rs_.update_record()) << rs_.last_error();
  EXPECT_EQ(scalar("SELECT a_riqi || '|' || a_date || '|' || a_xiudingriqi || '|' || typeof(a_tushu) "
                   "|| a_tushu FROM t_gjxx"),
            "2008-03-07|2008-03-07 09:05:00|2009-12-31|integer12");
  EXPECT_EQ(rs_.read_date_field("a_date"), (DateTime{2008, 3, 7, 9, 5, 0}));
  EXPECT_EQ(rs_.read_integer_field(18), 12);

  // Empty texts clear a date or a number; a date-time written date-only is at midnight.
  ASSERT_TRUE(rs_.open_table("t_gjxx"));
  EXPECT_TRUE(rs_.write_field(2, ""));
  EXPECT_TRUE(rs_.write_field(18, ""));
  EXPECT_TRUE(rs_.write_date_field("a_date", DateTime{2010, 1, 2, 3, 4, 5}, true));
  EXPECT_TRUE(rs_.write_integer_field("a_yeshu", 7));  // a text column takes the number's text
  ASSERT_TRUE(rs_.update_record());
  EXPECT_EQ(scalar("SELECT quote(a_riqi) || quote(a_tushu) || a_date || '|' || a_yeshu FROM t_gjxx"),
            "NULLNULL2010-01-02 00:00:00|7");

  // Date-time rows against a date in a condition: before the day, not on it.
  exec("INSERT INTO t_syjl (r_sj) VALUES ('2008-03-06 23:59:59'), ('2008-03-07 00:00:01')");
  ASSERT_TRUE(rs_.open_recordset("t_syjl", "r_sj<#2008-3-7#"));
  EXPECT_EQ(column("r_sj"), (V{"2008-03-06 23:59:59"}));
  ASSERT_TRUE(rs_.open_recordset("t_syjl", "r_sj<?", {Value::date(DateTime{2008, 3, 7, 0, 0, 1}, false)}));
  EXPECT_EQ(column("r_sj"), (V{"2008-03-06 23:59:59"}));
}

// A value is bound, never spliced: quotes, "#", "*", ";", "?" and blanks reach the database as they
// are and select exactly what they say.
TEST_F(Db, HostileValuesAreStoredAndMatchedVerbatim) {
  const std::string nasty = " O'Brien #2008-3-7# * ?; DROP TABLE t_syjl; --  ";
  const std::string near = " O'Brien 22008-3-70 x ?; DROP TABLE t_syjl; --  ";  // matches if # or * leak
  ASSERT_TRUE(rs_.open_table("t_syjl"));
  for (const auto& v : {nasty, near}) {
    ASSERT_TRUE(rs_.add_record());
    ASSERT_TRUE(rs_.write_field("r_czz", v));
  }
  ASSERT_TRUE(rs_.update_record());
  EXPECT_EQ(scalar("SELECT r_czz FROM t_syjl WHERE r_id=1"), nasty);

  ASSERT_TRUE(rs_.open_recordset("t_syjl", "r_czz=?", {nasty}));
  EXPECT_EQ(column("r_czz"), (V{nasty}));
  ASSERT_TRUE(rs_.open_recordset("t_syjl", "r_czz like ?", {"*" + like_literal("#2008-3-7# * ?") + "*"}));
  EXPECT_EQ(column("r_czz"), (V{nasty}));
  ASSERT_TRUE(rs_.open_recordset("t_syjl", "r_czz like ?", {like_literal(nasty)}));
  EXPECT_EQ(column("r_czz"), (V{nasty}));
  // "%" and "_" of a user's text are no wildcards either.
  ASSERT_TRUE(rs_.open_recordset("t_syjl", "r_czz like ?", {"*" + like_literal("%_") + "*"}));
  EXPECT_EQ(rs_.record_count(), 0);
  EXPECT_EQ(scalar("SELECT count(*) FROM t_syjl"), "2");
}

// Sets far larger than one storage chunk, and a text larger than a chunk, read back exactly.
TEST_F(Db, LargeSetsAndLongTextsReadBackExactly) {
  auto text_of = [](int i) {
    return std::string(static_cast<std::size_t>(i % 997), static_cast<char>('a' + i % 26)) + "|" +
           std::to_string(i);
  };
  const std::string huge(2'500'000, 'x');
  exec("BEGIN");
  for (int i = 0; i < 6000; ++i) {
    exec("INSERT INTO t_syjl (r_czz, r_cz) VALUES ('" + std::to_string(i) + "', '" +
         (i == 3000 ? huge : text_of(i)) + "')");
  }
  exec("COMMIT");
  ASSERT_TRUE(rs_.open_table_ordered("t_syjl", "r_id asc"));
  ASSERT_EQ(rs_.record_count(), 6000);
  int wrong = 0;
  for (int i = 0; i < 6000; ++i) {
    if (rs_.read_field("r_cz") != (i == 3000 ? huge : text_of(i)) ||
        rs_.read_field(2) != std::to_string(i))
      ++wrong;
    rs_.next_record();
  }
  EXPECT_EQ(wrong, 0);

  // A stored change to a row of a large set reads back in place.
  ASSERT_TRUE(rs_.open_recordset("t_syjl", "r_id>=?", {5990}));
  ASSERT_TRUE(rs_.write_field("r_cz", huge + "y"));
  ASSERT_TRUE(rs_.update_record());
  EXPECT_EQ(rs_.read_field("r_cz"), huge + "y");
  ASSERT_TRUE(rs_.next_record());
  EXPECT_EQ(rs_.read_field("r_cz"), text_of(5990));
}
