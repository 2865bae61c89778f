/*
 * Returns, in upper case, the character after the first "&" that is not doubled; a final lone "&"
 * marks nothing.
 */
#include "platform/user/access_key.h"

#include "platform/ascii.h"

namespace user {

char access_key(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return ascii::to_upper(text[i + 1]);
        }
    }
    return 0;
}

} // namespace user
