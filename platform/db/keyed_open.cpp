#include "platform/db/keyed_open.h"

#include "platform/db/database.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// How SQLCipher 3.4.1 (the library the suite is built on) turns a passphrase into the page key by
// default: PBKDF2-HMAC-SHA1 over the passphrase and the salt that the file keeps in its first 16
// bytes, 64000 rounds, a 32-byte key. These must stay SQLCipher's own: a key derived in any other
// way reads no file, and every open would then pay for both derivations (see open_keyed_file).
struct SqlcipherKdf {
  static constexpr std::size_t salt_bytes = 16;
  static constexpr int rounds = 64000;
  static constexpr std::size_t key_bytes = 32;
};

using Salt = std::array<unsigned char, SqlcipherKdf::salt_bytes>;
using Key = std::array<unsigned char, SqlcipherKdf::key_bytes>;
// A raw key as SQLCipher takes it in place of a passphrase: x'<64 hex digits>'.
using KeyText = std::array<char, 2 * SqlcipherKdf::key_bytes + 3>;

// A derived key, kept with what it was derived from; wiped when it goes.
struct Kept {
  std::string passphrase;
  Salt salt;
  Key key;
  Kept(const std::string& p, const Salt& s) : passphrase(p), salt(s), key{} {}
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
  ~Kept() {
    sodium_memzero(passphrase.data(), passphrase.size());
    sodium_memzero(key.data(), key.size());
  }
};

// The keys of this process. A few are enough: the office database and now and then a backup copy
// (every copy has a salt of its own).
struct KeptKeys {
  static constexpr std::size_t most = 8;
  std::mutex mutex;
  std::vector<std::unique_ptr<Kept>> keys;  // oldest first
  long long derived = 0;
};

KeptKeys& kept_keys() {
  static KeptKeys kept;
  return kept;
}

// The key of (passphrase, salt) as SQLCipher's raw-key text: the kept one, or derived now and kept.
bool key_text(const std::string& passphrase, const Salt& salt, KeyText& text) {
  KeptKeys& kept = kept_keys();
  const std::lock_guard lock(kept.mutex);
  auto found = std::find_if(kept.keys.begin(), kept.keys.end(), [&](const std::unique_ptr<Kept>& k) {
    return k->salt == salt && k->passphrase == passphrase;
  });
  if (found == kept.keys.end()) {
    auto made = std::make_unique<Kept>(passphrase, salt);
    ++kept.derived;
    if (PKCS5_PBKDF2_HMAC_SHA1(passphrase.data(), static_cast<int>(passphrase.size()), salt.data(),
                               static_cast<int>(salt.size()), SqlcipherKdf::rounds,
                               static_cast<int>(made->key.size()), made->key.data()) != 1)
      return false;
    if (kept.keys.size() >= KeptKeys::most) kept.keys.erase(kept.keys.begin());
    kept.keys.push_back(std::move(made));
    found = kept.keys.end() - 1;
  }
  static constexpr char hex[] = "0123456789abcdef";
  text[0] = 'x';
  text[1] = '\'';
  for (std::size_t i = 0; i < SqlcipherKdf::key_bytes; ++i) {
    text[2 + 2 * i] = hex[(*found)->key[i] >> 4];
    text[3 + 2 * i] = hex[(*found)->key[i] & 0xf];
  }
  text[text.size() - 1] = '\'';
  return true;
}

void forget_key(const std::string& passphrase, const Salt& salt) {
  KeptKeys& kept = kept_keys();
  const std::lock_guard lock(kept.mutex);
  std::erase_if(kept.keys, [&](const std::unique_ptr<Kept>& k) {
    return k->salt == salt && k->passphrase == passphrase;
  });
}

// The salt at the head of the file; false when the file cannot be read or is shorter (a new, empty
// file: SQLCipher makes its salt at the first write).
bool read_salt(const std::string& path, Salt& salt) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t got = 0;
  while (got < salt.size()) {
    const ssize_t n = ::read(fd, salt.data() + got, salt.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == salt.size();
}

// A passphrase that SQLCipher itself takes for a raw key is handed over as it is.
bool raw_form(const std::string& passphrase) {
  return passphrase.size() > 2 && (passphrase[0] == 'x' || passphrase[0] == 'X') && passphrase[1] == '\'';
}

detail::KeyedOpen attempt(const std::string& path, int flags, const char* key, int key_size, int timeout_ms,
                          sqlite3** db) {
  using detail::KeyedStep;
  *db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), db, flags, nullptr);
  if (rc != SQLITE_OK) return {KeyedStep::open, rc};
  if (key_size > 0 && (rc = sqlite3_key(*db, key, key_size)) != SQLITE_OK) return {KeyedStep::key, rc};
  sqlite3_busy_timeout(*db, std::max(0, timeout_ms));
  // SQLCipher derives the key and checks it only at the first page read.
  rc = sqlite3_exec(*db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return {KeyedStep::read, rc};
  return {};
}

}  // namespace

long long derived_key_count() {
  KeptKeys& kept = kept_keys();
  const std::lock_guard lock(kept.mutex);
  return kept.derived;
}

void forget_derived_keys() {
  KeptKeys& kept = kept_keys();
  const std::lock_guard lock(kept.mutex);
  kept.keys.clear();
}

namespace detail {

KeyedOpen open_keyed_file(const std::string& path, int flags, const std::string& passphrase, int timeout_ms,
                          sqlite3** db) {
  auto with_passphrase = [&] {
    return attempt(path, flags, passphrase.data(), static_cast<int>(passphrase.size()), timeout_ms, db);
  };
  Salt salt;
  KeyText text;
  if (passphrase.empty() || raw_form(passphrase) || !read_salt(path, salt) || !key_text(passphrase, salt, text))
    return with_passphrase();
  const KeyedOpen raw = attempt(path, flags, text.data(), static_cast<int>(text.size()), timeout_ms, db);
  sodium_memzero(text.data(), text.size());
  // A lock held elsewhere is waited for the same way with either key, and says nothing of the key.
  if (raw.failed == KeyedStep::done || raw.failed == KeyedStep::open ||
      (raw.failed == KeyedStep::read && (raw.rc == SQLITE_BUSY || raw.rc == SQLITE_LOCKED)))
    return raw;
  // Not read with the derived key: another passphrase, a file of other cipher settings, a file
  // replaced since its salt was read, or no database at all. The passphrase tells which.
  forget_key(passphrase, salt);
  sqlite3_close(*db);
  return with_passphrase();
}

}  // namespace detail
}  // namespace platform
