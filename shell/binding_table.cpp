/*
 * Reads the binding table one group at a time through a cursor over the resource bytes. read_word
 * and read_text advance the cursor and mark the table damaged whenever they would run past its
 * end. next reads a group's count, handle slot and library name, then that many routine entries.
 * Once the walk has ended or the table is damaged, every later call returns nothing.
 */
#include "shell/binding_table.h"

#include "platform/coding.h"
#include "shell/binding_table_format.h"

#include <cstring>

namespace shell {

std::optional<uint16_t> BindingTableWalker::read_word()
{
    // The cursor never passes the table's size, so this subtraction cannot wrap; with one byte
    // left the word is damaged.
    if (m_table.size() - m_at < 2) {
        m_damaged = true;
        return std::nullopt;
    }
    uint16_t value = coding::get_u16(m_table, m_at);
    m_at += 2;
    return value;
}

std::optional<std::string_view> BindingTableWalker::read_text()
{
    const auto* start = m_table.data() + m_at;
    // The search is bounded by the remaining bytes, so a name without its zero marks the table
    // damaged instead of reading beyond it.
    const void* end = std::memchr(start, 0, m_table.size() - m_at);
    if (!end) {
        m_damaged = true;
        return std::nullopt;
    }
    auto length = static_cast<size_t>(static_cast<const uint8_t*>(end) - start);
    // Skips the terminating zero too, which leaves the cursor at most at the table's size.
    m_at += length + 1;
    return std::string_view(reinterpret_cast<const char*>(start), length);
}

std::optional<BindingGroup> BindingTableWalker::next()
{
    // Reaching the resource's end exactly at a group's start is a normal end, not damage.
    if (m_ended || m_damaged || m_at >= m_table.size()) {
        m_ended = true;
        return std::nullopt;
    }
    static_assert(binding_table::kHandleSlot == binding_table::kRoutineCount + 2);
    static_assert(binding_table::kLibraryName == binding_table::kHandleSlot + 2);
    std::optional<uint16_t> count = read_word();
    if (!count || *count == 0) {
        m_ended = true;
        return std::nullopt;
    }
    BindingGroup group;
    std::optional<uint16_t> handle_slot = read_word();
    std::optional<std::string_view> library = handle_slot ? read_text() : std::nullopt;
    // The failed read has already set m_damaged, so the next call ends the walk.
    if (!library)
        return std::nullopt;
    group.handle_slot = *handle_slot;
    group.library = *library;
    // Reserves room for the count from the table, which can be up to 65535.
    group.routines.reserve(*count);
    static_assert(binding_table::kRoutineName == binding_table::kRoutineSlot + 2);
    for (uint16_t k = 0; k < *count; ++k) {
        std::optional<uint16_t> slot = read_word();
        std::optional<std::string_view> name = slot ? read_text() : std::nullopt;
        if (!name)
            return std::nullopt;
        group.routines.push_back({ *slot, *name });
    }
    return group;
}

} // namespace shell
