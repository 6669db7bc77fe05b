/*
 * Seals and opens password-protected files and derives a 32-bit machine number. Writing draws a
 * fresh salt and nonce, derives a key from the password with Argon2id, seals the content and
 * writes header plus sealed bytes in one whole-file write. Opening checks the magic and the
 * length, derives the key from the stored salt, and lets secretbox reject a wrong password or a
 * changed byte.
 */
#include "platform/core/encrypted_file.h"

#include <sodium.h>

#include <charconv>
#include <cstring>

#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"

namespace platform {
namespace {

constexpr char kMagic[8] = {'Q', 'K', 'S', 'B', 'O', 'X', '0', '1'};
// The bytes before the sealed content: magic, salt, nonce.
constexpr std::size_t kHeader = sizeof kMagic + crypto_pwhash_SALTBYTES + crypto_secretbox_NONCEBYTES;

bool sodium_ready() {
  // Initialised once; if sodium_init fails, every later call fails too.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool derive_key(std::string_view password, const unsigned char* salt,
                unsigned char (&key)[crypto_secretbox_KEYBYTES]) {
  return crypto_pwhash(key, sizeof key, password.data(), password.size(), salt,
                       crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                       crypto_pwhash_ALG_ARGON2ID13) == 0;
}

}  // namespace

std::optional<std::string> open_encrypted_file(const std::string& path, std::string_view password) {
  return open_encrypted_file(NativePath{native_path(path)}, password);
}

std::optional<std::string> open_encrypted_file(const NativePath& path, std::string_view password) {
  if (!sodium_ready()) return std::nullopt;
  const auto data = read_whole_file(path);
  // A file shorter than header plus tag cannot hold even empty content and is refused before the
  // size subtraction below.
  if (!data || data->size() < kHeader + crypto_secretbox_MACBYTES ||
      std::memcmp(data->data(), kMagic, sizeof kMagic) != 0)
    return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data->data());
  const unsigned char* salt = bytes + sizeof kMagic;
  const unsigned char* nonce = salt + crypto_pwhash_SALTBYTES;
  const unsigned char* sealed = bytes + kHeader;
  const std::size_t sealed_size = data->size() - kHeader;
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!derive_key(password, salt, key)) return std::nullopt;
  std::string plain(sealed_size - crypto_secretbox_MACBYTES, '\0');
  const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), sealed,
                                            sealed_size, nonce, key);
  // The key is wiped before rc is checked, so it is cleared on failure as well as on success.
  sodium_memzero(key, sizeof key);
  if (rc != 0) return std::nullopt;
  return plain;
}

bool write_encrypted_file(const std::string& path, std::string_view password, std::string_view plain) {
  if (!sodium_ready()) return false;
  std::string out(kHeader + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  std::memcpy(bytes, kMagic, sizeof kMagic);
  unsigned char* salt = bytes + sizeof kMagic;
  unsigned char* nonce = salt + crypto_pwhash_SALTBYTES;
  // A new random salt and nonce for each write: sealing the same content twice gives different
  // bytes.
  randombytes_buf(salt, crypto_pwhash_SALTBYTES);
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!derive_key(password, salt, key)) return false;
  const int rc = crypto_secretbox_easy(bytes + kHeader, reinterpret_cast<const unsigned char*>(plain.data()),
                                       plain.size(), nonce, key);
  sodium_memzero(key, sizeof key);
  // write_whole_file writes a temporary file and renames it over the target, so a failed write
  // leaves the old file in place.
  return rc == 0 && write_whole_file(path, out);
}

std::optional<std::uint32_t> machine_number_of_id(std::string_view machine_id) {
  if (machine_id.size() < 8) return std::nullopt;
  std::uint32_t n = 0;
  const char* first = machine_id.data();
  // All of the first eight characters must be hex; e.g. an id starting 0a1b2c3d gives 0x0a1b2c3d.
  const auto [end, ec] = std::from_chars(first, first + 8, n, 16);
  if (ec != std::errc() || end != first + 8) return std::nullopt;
  return n;
}

std::optional<std::uint32_t> machine_number() {
  const std::string configured = trim_text(setting(settings::machine_number));
  if (!configured.empty()) {
    std::uint32_t n = 0;
    const char* first = configured.data();
    const char* last = first + configured.size();
    const auto [end, ec] = std::from_chars(first, last, n, 10);
    // A setting that is set but malformed or overflowing gives nothing; the machine-id files are
    // not tried then.
    if (ec != std::errc() || end != last) return std::nullopt;
    return n;
  }
  // A file that reads but does not start with eight hex digits passes on to the next one.
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    if (const auto id = read_whole_file(file))
      if (const auto n = machine_number_of_id(*id)) return n;
  return std::nullopt;
}

}  // namespace platform
