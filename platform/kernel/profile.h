// The profile: the user's win.ini-style settings, sections of keys. It is read when first used and
// written through at once. It lives in $XDG_CONFIG_HOME/dravik/win.ini (~/.config/dravik/win.ini),
// or in the file that the environment variable DRAVIK_WIN_INI names (tests use it).
//
// Section and key names are matched without regard to case, as on the system we stand in for.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <string>

// Copies the value of [section] key into out (at most size - 1 characters and a zero), or def when the
// key is missing. Returns the number of characters copied.
int16_t GetProfileString(const char* section, const char* key, const char* def, char* out, int16_t size);
// The value as a number (leading decimal digits), or def when missing or not a number.
UINT GetProfileInt(const char* section, const char* key, int16_t def);
// Sets a key (a null value deletes the key; a null key deletes the section) and writes the file.
BOOL WriteProfileString(const char* section, const char* key, const char* value);

// The same services on another settings file, named by a DOS path.
int16_t GetPrivateProfileString(
    const char* section, const char* key, const char* def, char* out, int16_t size, const char* file);
UINT GetPrivateProfileInt(const char* section, const char* key, int16_t def, const char* file);
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

namespace kernel {

// Convenience for C++ callers: the value of a key of the user's profile, or def.
std::string profile_string(const char* section, const char* key, const char* def);
// Forgets what was read, so the next use reads the profile file again (after a test changed
// DRAVIK_WIN_INI).
void reload_profile();

} // namespace kernel
