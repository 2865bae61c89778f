// The password dialog of a protected cardfile (dialog 103 of TAVLIB) and its dialog procedure.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cardfile {

constexpr uint16_t kPasswordDialog = 103;
constexpr uint16_t kPasswordField = 1000;
constexpr uint16_t kWrongPasswordString = 1033;
// A user has this many tries after the first: four in all.
constexpr int16_t kFurtherPasswordTries = 3;

// TAVLIB's instance, registered as a module on first use.
HINSTANCE tavlib_instance();
// A string of TAVLIB's string table; empty when there is none.
std::string tavlib_string(uint16_t id);

// Runs the password dialog over a cardfile's 64-byte password block; the level granted, or nothing
// when the dialog was cancelled or the tries ran out. Safe to call while another one runs (a nested
// open): the dialog's shared state is saved and restored around it.
std::optional<uint8_t> ask_password_with_dialog(std::span<const uint8_t> block);

} // namespace cardfile

extern "C" BOOL PASSWORDDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
