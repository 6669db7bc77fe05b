#pragma once
// Operator passwords are kept only as salted hashes (libsodium's crypto_pwhash_str, Argon2id).
// The stored text is self-describing: it carries its own salt and cost, so it can be checked later
// on any machine that opens the shared database.
#include <string>
#include <string_view>

namespace platform {

// The hash to store for `password` (any text, the empty one included); empty when hashing failed
// (out of memory), which callers treat as a failed save.
std::string hash_password(std::string_view password);
// True when `password` is the one `stored_hash` was made from. A stored text that is not such a
// hash (empty, or anything else) matches no password at all.
bool verify_password(std::string_view stored_hash, std::string_view password);

// The work each new hash costs. The programs keep `interactive`; tests that store and check many
// passwords choose `least`, which checks the same way because a stored hash carries its own cost.
enum class PasswordHashCost { interactive, least };
void set_password_hash_cost(PasswordHashCost cost);

}  // namespace platform
