/*
 * Holds one shared set of separator and currency characters: intl_chars reads them from the
 * profile on its first use, and both loading and set_intl_chars set the loaded flag, so characters
 * set before that first use are kept.
 */
#include "runtime/values/intl.h"

#include "platform/kernel/profile.h"

#include <string>

namespace tav {

namespace {

struct IntlState {
    IntlChars chars;
    bool loaded = false;
};

IntlState& state()
{
    static IntlState s;
    return s;
}

char first_character(const char* key, const char* fallback)
{
    std::string value = kernel::profile_string("intl", key, fallback);
    // A key that is present but empty gives 0, which means "none shown" for the thousands
    // separator and the currency symbol.
    return value.empty() ? '\0' : value[0];
}

} // namespace

const IntlChars& intl_chars()
{
    if (!state().loaded)
        load_intl_chars();
    return state().chars;
}

void load_intl_chars()
{
    IntlChars chars;
    chars.thousands = first_character("sThousand", ",");
    chars.decimal = first_character("sDecimal", ".");
    chars.currency = first_character("sCurrency", "$");
    if (chars.decimal == '\0')
        chars.decimal = '.';
    set_intl_chars(chars);
}

void set_intl_chars(const IntlChars& chars)
{
    state().chars = chars;
    state().loaded = true;
}

} // namespace tav
