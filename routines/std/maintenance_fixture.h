// The cardfile maintenance routines' tests: the cardfile test world and key lists as programs pass them.
#pragma once

#include "runtime/cardfile/cardfile_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace baslib_test {

// A text list header with the given items, in a block of its own (free it with TAVDEALLOC).
inline uint8_t* names_list(const std::vector<std::string>& items)
{
    std::string data;
    for (const auto& item : items)
        data += item + "\n\r";
    data.push_back('\0');
    auto* block = static_cast<uint8_t*>(TAVALLOC(static_cast<uint32_t>(16 + data.size() + 16)));
    std::memset(block, 0, 16 + data.size());
    cardfile::put_u16({ block, 16 }, 4, static_cast<uint16_t>(data.size()));
    cardfile::put_u16({ block, 16 }, 6, static_cast<uint16_t>(items.size()));
    cardfile::put_u16({ block, 16 }, 0x0C, static_cast<uint16_t>(data.size() + 16));
    std::memcpy(block + 16, data.data(), data.size());
    return block;
}

// The type word of a text list passed as its header.
constexpr uint16_t kTextListHeader = 0x0207;
constexpr uint16_t kListCapacity = 1000;

} // namespace baslib_test
