/*
 * Hashes and checks operator passwords with libsodium's self-describing string hashes. Both
 * functions refuse work when the library failed to initialise, which sodium_ready checks once per
 * process. The cost of new hashes comes from an atomic setting, so any thread may change it;
 * checking reads the cost from the stored text instead.
 */
#include "platform/core/passwords.h"

#include <sodium.h>

#include <atomic>

namespace platform {
namespace {

bool sodium_ready() {
  // A function-local static runs sodium_init only once, even with threads; it returns 1 when
  // already initialised, hence ">= 0".
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::atomic<PasswordHashCost> hash_cost{PasswordHashCost::interactive};

}  // namespace

std::string hash_password(std::string_view password) {
  if (!sodium_ready()) return {};
  char out[crypto_pwhash_STRBYTES];
  // least picks libsodium's minimum operations and memory limits; anything else picks the
  // interactive ones.
  const bool least = hash_cost.load() == PasswordHashCost::least;
  if (crypto_pwhash_str(out, password.data(), password.size(),
                        least ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        least ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return out;
}

bool verify_password(std::string_view stored_hash, std::string_view password) {
  if (!sodium_ready()) return false;
  // The verifier wants a terminated string of at most STRBYTES - 1 characters.
  if (stored_hash.empty() || stored_hash.size() >= crypto_pwhash_STRBYTES) return false;
  const std::string hash(stored_hash);
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void set_password_hash_cost(PasswordHashCost cost) { hash_cost.store(cost); }

}  // namespace platform
