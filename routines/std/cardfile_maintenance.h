// What the cardfile maintenance routines share: reading the caller's cardfile handle.
#pragma once

#include "runtime/cardfile/handle_format.h"
#include "runtime/cardfile/le_bytes.h"

#include <cstdint>
#include <span>
#include <string>

namespace baslib {

inline uint8_t* handle_bytes(void* handle) { return static_cast<uint8_t*>(handle); }
inline std::span<uint8_t> handle_span(void* handle) { return { handle_bytes(handle), cardfile::kHandleSize }; }
inline uint32_t handle_u32(void* handle, uint32_t offset) { return cardfile::get_u32(handle_span(handle), offset); }
inline uint16_t handle_u16(void* handle, uint32_t offset) { return cardfile::get_u16(handle_span(handle), offset); }

// Whether both files of the handle are open.
inline bool handle_files_open(void* handle)
{
    return handle != nullptr && handle_u16(handle, cardfile::kHandleFile) != cardfile::kClosedFile
        && handle_u16(handle, cardfile::kHandleTableFile) != cardfile::kClosedFile;
}

// A file name not yet used in `directory` (ending with a separator, or empty for the current one):
// the prefix followed by a number, with the extension. Empty when every number is taken.
std::string unique_file_name(const std::string& directory, const char* prefix, const char* extension);

// The work file of a sort beside the cardfile: the companion table file's path with its extension
// replaced by ".~LS" (appended when it has none).
std::string work_file_beside(const std::string& companion);

} // namespace baslib
