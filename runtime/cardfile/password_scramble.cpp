/*
 * Turns a typed password into the 16 bytes kept in a cardfile's password block and finds the level
 * it grants. password_key reads the key from the profile and falls back to the built-in key.
 * password_level scrambles the typed text once and compares the result with each 16-byte entry in
 * turn.
 */
#include "runtime/cardfile/password_scramble.h"

#include "platform/ascii.h"
#include "platform/kernel/profile.h"
#include "runtime/cardfile/cardfile_format.h"

#include <algorithm>
#include <string>

namespace cardfile {

const ScrambleKey& builtin_password_key()
{
    static const ScrambleKey key
        = { 0x5B, 0x1D, 0xA7, 0x3C, 0x92, 0x6E, 0x08, 0xF1, 0x44, 0xC9, 0x7A, 0x2F, 0xB3, 0x65, 0x1E, 0xD8 };
    return key;
}

ScrambleKey password_key()
{
    // The setting is used only when it is exactly 32 characters and every pair is two hex digits.
    // Any other text, or a single bad digit, drops the whole setting for the built-in key; the
    // digits already read are not kept.
    std::string text = kernel::profile_string("Cardfiles", "PasswordKey", "");
    if (text.size() != 32)
        return builtin_password_key();
    ScrambleKey key {};
    for (size_t i = 0; i < key.size(); ++i) {
        int hi = ascii::hex_digit_value(text[2 * i]);
        int lo = ascii::hex_digit_value(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return builtin_password_key();
        key[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return key;
}

ScrambledPassword scramble_password(std::string_view typed, const ScrambleKey& key)
{
    ScrambledPassword b {};
    // The 15-character cut comes before the spaces are trimmed, so leading spaces use up room:
    // three spaces and then 14 letters keep only the first 12 letters.
    typed = typed.substr(0, 15);
    size_t first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return b;
    typed = typed.substr(first);
    // A typed text stops at its first zero, as the edit field's text would.
    typed = typed.substr(0, typed.find('\0'));
    size_t last = typed.find_last_not_of(' ');
    typed = typed.substr(0, last == std::string_view::npos ? 0 : last + 1);
    std::copy(typed.begin(), typed.end(), b.begin());
    // An empty or all-space password stays 16 zero bytes, unscrambled, which is how an empty
    // level-0 entry is stored.
    if (b[0] == 0)
        return b;
    // Each pass adds a key byte to a nonzero byte from the front and another to one from the back,
    // then swaps the next inner pair. Zero bytes get no key added, but the swaps still move them.
    for (size_t i = 0; i < 8; ++i) {
        if (b[i] != 0)
            b[i] = static_cast<uint8_t>(b[i] + key[2 * i]);
        if (b[15 - i] != 0)
            b[15 - i] = static_cast<uint8_t>(b[15 - i] + key[2 * i + 1]);
        std::swap(b[i + 1], b[14 - i]);
    }
    return b;
}

std::optional<uint8_t> password_level(std::span<const uint8_t> block, std::string_view typed, const ScrambleKey& key)
{
    ScrambledPassword s = scramble_password(typed, key);
    // Entries are compared from the first, so a password stored twice grants the earlier, higher
    // level. The block must hold every entry, because subspan past its end is out of range.
    for (uint32_t i = 0; i < kPasswordEntries; ++i) {
        auto entry = block.subspan(i * kPasswordEntrySize, kPasswordEntrySize);
        if (std::equal(entry.begin(), entry.end(), s.begin()))
            return static_cast<uint8_t>(3 - i);
    }
    return std::nullopt;
}

} // namespace cardfile
