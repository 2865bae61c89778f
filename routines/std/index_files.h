// The index descriptors of a cardfile's table area, and the library's memory of the last index
// position reached, shared by every caller.
#pragma once

#include "runtime/cardfile/cardfile_handle.h"
#include "runtime/cardfile/index_keys.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace baslib {

struct IndexDescriptor {
    uint16_t options = 0;
    std::string name; // upper case, as stored
};

// Where the password block lies in the companion table file; the descriptors follow it.
uint32_t password_block_offset(const cardfile::HandleView& h);
// The descriptors of the table area (none when the header flag says there are none). Empty on a
// failed read.
std::optional<std::vector<IndexDescriptor>> read_descriptors(cardfile::HandleView& h);
// The 1-based number of the descriptor of that name, 0 when there is none.
uint16_t descriptor_number(const std::vector<IndexDescriptor>& descriptors, const std::string& name);
// The index file's DOS path: the companion table file's directory and the name.
std::string index_path(const cardfile::HandleView& h, const std::string& name);
std::string upper_name(const char* name, size_t limit);

// An index file opened for a lookup, its layout read and its mark checked.
struct OpenIndex {
    HFILE file = 0;
    cardfile::IndexLayout layout;
    uint32_t entries = 0; // the card count
    ~OpenIndex();
    std::optional<std::vector<uint8_t>> entry(uint32_t number) const;
};
// The selected index of the handle, or none (no selection, no descriptor, a file that cannot be read).
std::unique_ptr<OpenIndex> open_selected_index(cardfile::HandleView& h);

// The last index position reached, the card ID found there, kept library-wide.
struct IndexPlace {
    uint32_t position = 0;
    uint8_t id[8] = {};
};
IndexPlace& index_place();

} // namespace baslib
