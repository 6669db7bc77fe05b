#pragma once
// Files protected by a password, and the number of the machine that such a file may be bound to.
//
// The format is authenticated (libsodium's secretbox, XSalsa20 with Poly1305, under a key derived
// from the password with Argon2id): a wrong password or a changed byte is detected and nothing is
// read, never garbage. Layout: 8 bytes "QKSBOX01", 16 bytes salt, 24 bytes nonce, then the sealed
// content (16 bytes of tag, then as many bytes as the plain content).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/files.h"

namespace platform {

// The plain bytes of the file; nothing when it is missing, not of this format, or the password
// does not open it.
[[nodiscard]] std::optional<std::string> open_encrypted_file(const std::string& path, std::string_view password);
[[nodiscard]] std::optional<std::string> open_encrypted_file(const NativePath& path, std::string_view password);
// Writes `plain` sealed under `password` (replacing the file as a whole). False on failure.
[[nodiscard]] bool write_encrypted_file(const std::string& path, std::string_view password, std::string_view plain);

// A 32-bit number of this machine: the setting machine_number when it is set (a decimal number),
// else the first eight hex digits of /etc/machine-id (or of /var/lib/dbus/machine-id). Nothing when
// the setting is not such a number or no machine id can be read.
std::optional<std::uint32_t> machine_number();
// The number given by a machine id text: its first eight hex digits.
std::optional<std::uint32_t> machine_number_of_id(std::string_view machine_id);

}  // namespace platform
