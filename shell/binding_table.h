// Reading the routine-binding table group by group, bounded by the resource's size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace shell {

struct BindingRoutine {
    uint16_t slot = 0;
    std::string_view name;
};

struct BindingGroup {
    uint16_t handle_slot = 0;
    std::string_view library;
    std::vector<BindingRoutine> routines;
};

// Walks the groups of a binding table in order. The texts point into the table's bytes, which must stay
// locked while the groups are used; each is followed there by its terminating zero, so data() is a
// zero-terminated text.
class BindingTableWalker {
public:
    explicit BindingTableWalker(std::span<const uint8_t> table) : m_table(table) { }

    // The next group, or nothing at the end of the table: a routine count of 0 ends it wherever it
    // stands, and so does the end of the resource at a group's start. A group cut short by the end of
    // the resource (a count, slot or name running past it) leaves the table damaged.
    std::optional<BindingGroup> next();
    bool damaged() const { return m_damaged; }

private:
    std::optional<uint16_t> read_word();
    std::optional<std::string_view> read_text();

    std::span<const uint8_t> m_table;
    size_t m_at = 0;
    bool m_ended = false;
    bool m_damaged = false;
};

} // namespace shell
