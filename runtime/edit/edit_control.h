// The run time's edit control, window class "TAVEDIT": text fields, number fields and lists shown as
// text. The card display creates one per field with the creation data {card, cardfile handle, object
// record} (three far pointers, 12 bytes, in a registered block).
#pragma once

#include "platform/kernel/modules.h"
#include "platform/types.h"
#include "runtime/tavlib.h"

#include <span>

namespace edit {

constexpr const char* kClassName = "TAVEDIT";

// Registers "TAVEDIT" for the library's instance (vertical and horizontal redraw, double-clicks, 4
// bytes of window data, I-beam cursor, white background). Called by the library's start-up; calling
// it again does nothing. False when the class cannot be registered.
bool register_edit_class(HINSTANCE instance);
// The edit control's lines of TAVLIB's export table, by the names programs bind them with.
std::span<const kernel::ExportEntry> edit_exports();
// The edit control's strings of the library's string table (the range message).
std::span<const kernel::ResourceEntry> edit_strings();

} // namespace edit
