// The protection dialog of PROTECT_CARDFILE (dialog 100 of BASLIB's resources) and the reading back
// of a scrambled password.
#pragma once

#include "runtime/cardfile/password_scramble.h"

#include <cstdint>
#include <span>
#include <string>

namespace baslib {

constexpr uint16_t kProtectDialog = 100;
constexpr int16_t kMasterField = 256; // then the editing, adding and viewing passwords
constexpr int16_t kEditingField = 257;
constexpr int16_t kAddingField = 258;
constexpr int16_t kViewingField = 259;
constexpr int16_t kUnprotectedBox = 260;
constexpr int16_t kProtectedBox = 261;
constexpr int16_t kContinueButton = 272;
constexpr int16_t kCancelButton = 273;

// The typed password a 16-byte entry of the password block was scrambled from; empty for the empty
// password, and for an entry that does not scramble back to itself (it cannot be read back).
std::string unscramble_password(std::span<const uint8_t> entry, const cardfile::ScrambleKey& key);

} // namespace baslib
