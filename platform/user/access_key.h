// The access key of a menu item's or dialog item's text: the letter after a single "&" ("&&" shows
// one ampersand and marks nothing). Menus and dialogs both choose items by it, so they find it alike.
#pragma once

#include <string>

namespace user {

// The access key in upper case, or 0 when the text marks none. Only ASCII letters fold, so a key
// matches the same way whatever the host's locale.
char access_key(const std::string& text);

} // namespace user
