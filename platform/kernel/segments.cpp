/*
 * Keeps a table of 65536 selectors, each owned by one segment slot or free, plus an index from
 * base address to slot, so that a far pointer (selector, offset) and a real address can be turned
 * into each other. add claims a run of consecutive free selectors found by next fit, move
 * re-points a slot and keeps or relocates its run, and remove frees both the run and the slot for
 * reuse. Address lookups go through the sorted base index, while selector lookups index the owner
 * array directly. Far procedures share the table: each page of 65536 registered procedures gets
 * one Code segment with no bytes, and a procedure's far pointer is its page's selector and its
 * index within the page.
 */
#include "platform/kernel/segments.h"

#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kernel {
namespace {

// One entry per possible 16-bit selector, so m_owner can be indexed by any selector value.
constexpr uint32_t kSelectorCount = 0x10000;
// Marks a selector that no segment owns.
constexpr int32_t kFree = -1;

// One slot of m_segments; a removed slot is reset to these defaults and its index is kept in
// m_free_slots for the next add.
struct Segment {
    void* base = nullptr;
    uint32_t size = 0;
    uint16_t first = 0;
    uint16_t count = 0; // selectors in the run
    SegmentKind kind = SegmentKind::Data;
    bool in_use = false;
};

// far_of_proc makes registering the same procedure again return its first far pointer; procs holds
// them in registration order, index i living at page i / 65536, offset i % 65536.
struct ProcTable {
    std::vector<RawProc> procs;
    std::unordered_map<RawProc, FarPtr> far_of_proc;
    std::vector<uint16_t> selectors; // one code selector for every 65536 procedures
};

class SegmentTable {
public:
    SegmentTable() { m_owner.fill(kFree); }

    // The base is indexed only when the block has bytes, so a segment of size 0 or with a null
    // base (the code segments) is reachable by selector only, never by address.
    uint16_t add(void* base, uint32_t size, SegmentKind kind)
    {
        uint16_t count = selectors_for(size);
        uint16_t first = find_run(count);
        if (first == 0)
            return 0;
        int32_t index = new_slot();
        Segment& s = m_segments[static_cast<size_t>(index)];
        s = Segment { base, size, first, count, kind, true };
        claim(first, count, index);
        if (size > 0 && base)
            m_by_base[reinterpret_cast<uintptr_t>(base)] = index;
        return first;
    }

    void remove(uint16_t first)
    {
        int32_t index = m_owner[first];
        if (index == kFree)
            return;
        Segment& s = m_segments[static_cast<size_t>(index)];
        // Only the first selector of a run removes it; a later selector of a multi-selector
        // segment is ignored.
        if (s.first != first)
            return;
        claim(s.first, s.count, kFree);
        forget_base(s, index);
        s = Segment {};
        m_free_slots.push_back(index);
    }

    uint16_t move(uint16_t first, void* new_base, uint32_t new_size)
    {
        int32_t index = m_owner[first];
        if (index == kFree || m_segments[static_cast<size_t>(index)].first != first)
            return 0;
        Segment& s = m_segments[static_cast<size_t>(index)];
        uint16_t count = selectors_for(new_size);
        uint16_t target = s.first;
        // A shrinking or same-size segment keeps its first selector; a growing one keeps it only
        // when the selectors right after its run are free. The new run is searched while the old
        // one is still claimed, so the two never overlap.
        if (count > s.count && !run_is_free(s.first + s.count, count - s.count)) {
            target = find_run(count);
            if (target == 0)
                return 0;
        }
        claim(s.first, s.count, kFree);
        forget_base(s, index);
        s.base = new_base;
        s.size = new_size;
        s.first = target;
        s.count = count;
        claim(target, count, index);
        if (new_size > 0 && new_base)
            m_by_base[reinterpret_cast<uintptr_t>(new_base)] = index;
        return target;
    }

    const Segment* by_selector(uint16_t selector) const
    {
        int32_t index = m_owner[selector];
        return index == kFree ? nullptr : &m_segments[static_cast<size_t>(index)];
    }

    const Segment* by_address(const void* address) const
    {
        auto a = reinterpret_cast<uintptr_t>(address);
        // upper_bound gives the first base above the address; the entry before it has the highest
        // base at or below it, the only segment that can hold it. Example: bases 0x1000 (size
        // 0x100) and 0x2000, address 0x10FF steps back to 0x1000 and 0xFF < 0x100 finds it; 0x1100
        // is past its end and gives null.
        auto it = m_by_base.upper_bound(a);
        if (it == m_by_base.begin())
            return nullptr;
        --it;
        const Segment& s = m_segments[static_cast<size_t>(it->second)];
        if (a - it->first >= s.size)
            return nullptr;
        return &s;
    }

    size_t count() const { return m_segments.size() - m_free_slots.size(); }

    ProcTable& procs() { return m_procs; }

private:
    static uint16_t selectors_for(uint32_t size)
    {
        // Example: 3 * 65536 + 100 bytes round up to 4 selectors, and 0 bytes still take one. A
        // count over 0xFFFE becomes 0xFFFF, which find_run refuses, so such a block cannot be
        // added.
        uint32_t n = size == 0 ? 1 : (size + kSegmentSpan - 1) / kSegmentSpan;
        return static_cast<uint16_t>(n > 0xFFFE ? 0xFFFF : n);
    }

    bool run_is_free(uint32_t first, uint32_t count) const
    {
        // A run may not start at the null selector or reach the skip selector.
        if (first == 0 || first + count > kSkipSelector)
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (m_owner[first + i] != kFree)
                return false;
        return true;
    }

    // Next fit from the last hand-out, so that a freed selector is not reused at once and a stale far
    // pointer is more likely to name nothing than somebody else's block.
    uint16_t find_run(uint16_t count)
    {
        if (count == 0 || count >= kSkipSelector)
            return 0;
        // The first pass searches from m_next to the end, the second from 1 up to m_next; a run
        // never wraps from the end back to selector 1.
        for (int pass = 0; pass < 2; ++pass) {
            uint32_t start = pass == 0 ? m_next : 1;
            uint32_t end = pass == 0 ? kSkipSelector : m_next;
            uint32_t run = 0;
            for (uint32_t sel = start; sel < end; ++sel) {
                if (m_owner[sel] == kFree) {
                    if (++run == count) {
                        uint32_t first = sel + 1 - count;
                        // The cursor moves past the new run and goes back to 1 at the end of the
                        // range.
                        m_next = sel + 1 >= kSkipSelector ? 1 : sel + 1;
                        return static_cast<uint16_t>(first);
                    }
                } else {
                    run = 0;
                }
            }
        }
        return 0;
    }

    void claim(uint32_t first, uint32_t count, int32_t index)
    {
        for (uint32_t i = 0; i < count; ++i)
            m_owner[first + i] = index;
    }

    void forget_base(const Segment& s, int32_t index)
    {
        if (!s.base)
            return;
        auto it = m_by_base.find(reinterpret_cast<uintptr_t>(s.base));
        if (it != m_by_base.end() && it->second == index)
            m_by_base.erase(it);
    }

    int32_t new_slot()
    {
        if (!m_free_slots.empty()) {
            int32_t index = m_free_slots.back();
            m_free_slots.pop_back();
            return index;
        }
        m_segments.emplace_back();
        return static_cast<int32_t>(m_segments.size() - 1);
    }

    // Slot index of the segment owning each selector, or kFree.
    std::array<int32_t, kSelectorCount> m_owner {};
    std::vector<Segment> m_segments;
    std::vector<int32_t> m_free_slots;
    // Base address to slot, kept sorted for by_address; holds only segments that have bytes.
    std::map<uintptr_t, int32_t> m_by_base;
    // Next-fit cursor for find_run; it stays between 1 and 0xFFFE.
    uint32_t m_next = 1;
    ProcTable m_procs;
};

SegmentTable& table()
{
    // Never destroyed: libraries unloaded at exit may still free their blocks.
    static SegmentTable* t = new SegmentTable;
    return *t;
}

// An empty info, first selector 0, when no segment matched.
SegmentInfo info_of(const Segment* s)
{
    if (!s)
        return {};
    return SegmentInfo { s->first, s->base, s->size, s->kind };
}

} // namespace

uint16_t add_segment(void* base, uint32_t size, SegmentKind kind) { return table().add(base, size, kind); }

void remove_segment(uint16_t first_selector) { table().remove(first_selector); }

uint16_t move_segment(uint16_t first_selector, void* new_base, uint32_t new_size)
{
    return table().move(first_selector, new_base, new_size);
}

SegmentInfo segment_of_selector(uint16_t selector)
{
    if (selector == 0)
        return {};
    return info_of(table().by_selector(selector));
}

SegmentInfo segment_of_address(const void* address)
{
    if (!address)
        return {};
    return info_of(table().by_address(address));
}

FarPtr far_of(const void* address)
{
    if (!address)
        return 0;
    const Segment* s = table().by_address(address);
    if (!s || s->kind != SegmentKind::Data)
        return 0;
    // Example: base + 2 * 65536 + 7 gives selector first + 2, offset 7. Code segments give 0
    // because they hold no bytes.
    auto delta = static_cast<uint32_t>(static_cast<const uint8_t*>(address) - static_cast<const uint8_t*>(s->base));
    return make_far(
        static_cast<uint16_t>(s->first + delta / kSegmentSpan), static_cast<uint16_t>(delta % kSegmentSpan));
}

void* near_of(FarPtr far)
{
    uint16_t sel = selector_of(far);
    if (sel == 0)
        return nullptr;
    const Segment* s = table().by_selector(sel);
    if (!s || s->kind != SegmentKind::Data)
        return nullptr;
    // The offset is counted from the segment's start: selector first + 3, offset 99 is byte 3 *
    // 65536 + 99, and anything at or past size gives null.
    uint32_t delta = static_cast<uint32_t>(sel - s->first) * kSegmentSpan + offset_of(far);
    if (delta >= s->size)
        return nullptr;
    return static_cast<uint8_t*>(s->base) + delta;
}

uint32_t bytes_after(FarPtr far)
{
    uint16_t sel = selector_of(far);
    if (sel == 0)
        return 0;
    const Segment* s = table().by_selector(sel);
    if (!s || s->kind != SegmentKind::Data)
        return 0;
    uint32_t delta = static_cast<uint32_t>(sel - s->first) * kSegmentSpan + offset_of(far);
    return delta >= s->size ? 0 : s->size - delta;
}

FarPtr far_proc_raw(RawProc proc)
{
    if (!proc)
        return 0;
    ProcTable& t = table().procs();
    if (auto it = t.far_of_proc.find(proc); it != t.far_of_proc.end())
        return it->second;
    // Example: index 70000 goes to page 1, offset 4464; a page's Code selector is added only when
    // the first index of that page is reached.
    size_t index = t.procs.size();
    size_t page = index / kSegmentSpan;
    if (page == t.selectors.size()) {
        uint16_t sel = table().add(nullptr, 0, SegmentKind::Code);
        // With no selector left the procedure is not registered and gets 0.
        if (sel == 0)
            return 0;
        t.selectors.push_back(sel);
    }
    t.procs.push_back(proc);
    FarPtr far = make_far(t.selectors[page], static_cast<uint16_t>(index % kSegmentSpan));
    t.far_of_proc.emplace(proc, far);
    return far;
}

RawProc proc_raw_of(FarPtr far)
{
    uint16_t sel = selector_of(far);
    if (sel == 0 || sel == kSkipSelector)
        return nullptr;
    ProcTable& t = table().procs();
    // Linear search over the pages' selectors; a data segment's selector matches none and gives
    // null.
    for (size_t page = 0; page < t.selectors.size(); ++page) {
        if (t.selectors[page] == sel) {
            size_t index = page * kSegmentSpan + offset_of(far);
            return index < t.procs.size() ? t.procs[index] : nullptr;
        }
    }
    return nullptr;
}

size_t segment_count() { return table().count(); }

} // namespace kernel
