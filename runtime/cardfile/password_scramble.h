// Cardfile passwords: the scramble of a typed password into the 16 bytes kept in the password block,
// and the access level a typed password grants.
//
// The scramble key is a setting of the profile, [Cardfiles] PasswordKey, 32 hexadecimal digits; without
// it (or when it is not 32 hex digits) the built-in key is used. The routine library's protection
// routine scrambles with the same key, so both must read it from here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace cardfile {

using ScrambleKey = std::array<uint8_t, 16>;
using ScrambledPassword = std::array<uint8_t, 16>;

// The key in force: the profile's setting, or the built-in key.
ScrambleKey password_key();
const ScrambleKey& builtin_password_key();

// Scrambles a typed password: at most 15 characters, leading and trailing spaces dropped, case kept.
// The empty password scrambles to 16 zero bytes.
ScrambledPassword scramble_password(std::string_view typed, const ScrambleKey& key);

// The level granted by a typed password against a 64-byte password block: entry i grants 3 - i, and
// the first equal entry wins. Empty when no entry matches.
std::optional<uint8_t> password_level(std::span<const uint8_t> block, std::string_view typed, const ScrambleKey& key);

} // namespace cardfile
