// A view over a caller's 120-byte cardfile handle (handle_format.h) with named fields. The view does
// not own the bytes; the caller keeps the handle for as long as the cardfile is open.
#pragma once

#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/handle_format.h"
#include "runtime/cardfile/le_bytes.h"

#include "platform/types.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

namespace cardfile {

// Each accessor reads or writes the caller's bytes directly and nothing is cached, so two views
// over one handle see each other's changes at once.
class HandleView {
public:
    // The pointer must have `kHandleSize` writable bytes behind it; the view never checks this.
    explicit HandleView(void* handle) : m_bytes(static_cast<uint8_t*>(handle), kHandleSize) { }

    std::span<uint8_t> bytes() const { return m_bytes; }

    HFILE file() const { return static_cast<HFILE>(get_u16(m_bytes, kHandleFile)); }
    HFILE table_file() const { return static_cast<HFILE>(get_u16(m_bytes, kHandleTableFile)); }
    // File handles are kept as words; storing `kClosedFile` in the file field is what makes
    // `is_open` report closed.
    void set_file(HFILE f) { put_u16(m_bytes, kHandleFile, static_cast<uint16_t>(f)); }
    void set_table_file(HFILE f) { put_u16(m_bytes, kHandleTableFile, static_cast<uint16_t>(f)); }
    // A zero-filled new handle is closed too: DOS never gives a file handle 0.
    bool is_open() const
    {
        uint16_t f = get_u16(m_bytes, kHandleFile);
        // Only the cardfile's own handle is checked. A table-file field that is still set does not
        // make the handle open.
        return f != kClosedFile && f != 0;
    }

    uint32_t record_offset() const { return get_u32(m_bytes, kHandleRecordOffset); }
    void set_record_offset(uint32_t v) { put_u32(m_bytes, kHandleRecordOffset, v); }
    uint32_t position() const { return get_u32(m_bytes, kHandlePosition); }
    void set_position(uint32_t v) { put_u32(m_bytes, kHandlePosition, v); }

    uint32_t dead_bytes() const { return get_u32(m_bytes, kHandleDeadBytes); }
    void set_dead_bytes(uint32_t v) { put_u32(m_bytes, kHandleDeadBytes, v); }
    uint32_t table_offset() const { return get_u32(m_bytes, kHandleTableOffset); }
    void set_table_offset(uint32_t v) { put_u32(m_bytes, kHandleTableOffset, v); }
    uint32_t card_count() const { return get_u32(m_bytes, kHandleCardCount); }
    void set_card_count(uint32_t v) { put_u32(m_bytes, kHandleCardCount, v); }
    uint32_t picture_count() const { return get_u32(m_bytes, kHandlePictureCount); }
    uint32_t list_count() const { return get_u32(m_bytes, kHandleListCount); }
    void set_list_count(uint32_t v) { put_u32(m_bytes, kHandleListCount, v); }
    // Feeds the offset helpers of `cardfile_format.h`: with nc 3 and np 0, `list_entries_offset`
    // is 12·3 + 4·2 = 44.
    TableCounts counts() const { return { card_count(), picture_count(), list_count() }; }
    // A writable 20-byte window into the handle; writing through it changes the handle.
    std::span<uint8_t> header_copy() const { return m_bytes.subspan(kHandleHeaderCopy, kHeaderCountsSize); }

    uint16_t flags() const { return get_u16(m_bytes, kHandleFlags); }
    void set_flags(uint16_t v) { put_u16(m_bytes, kHandleFlags, v); }
    // True when any bit of `flag` is set, so with a mask of several bits one bit is enough.
    bool has(uint16_t flag) const { return flags() & flag; }
    // The low seven flag bits, so 0 to 127.
    uint8_t user_count() const { return flags() & kFlagUserCountMask; }
    uint8_t access_level() const { return static_cast<uint8_t>((flags() & kUserLevelMask) >> kUserLevelShift); }

    FarPtr design() const { return get_u32(m_bytes, kHandleDesign); }
    void set_design(FarPtr v) { put_u32(m_bytes, kHandleDesign, v); }
    FarPtr program_card() const { return get_u32(m_bytes, kHandleProgramCard); }
    void set_program_card(FarPtr v) { put_u32(m_bytes, kHandleProgramCard, v); }

    // A writable window; writing through it changes the next ID stored in the handle.
    std::span<uint8_t> next_id() const { return m_bytes.subspan(kHandleNextId, kCardIdSize); }

    // Stops at the first zero byte; a field with no zero is taken whole.
    std::string companion_path() const
    {
        auto field = m_bytes.subspan(kHandleCompanionPath, kCompanionPathSize);
        size_t n = 0;
        while (n < field.size() && field[n])
            ++n;
        return std::string(reinterpret_cast<const char*>(field.data()), n);
    }
    // The field is zeroed, then at most one byte less than its size is copied, so a zero always
    // ends the path; a longer path is cut without any error.
    void set_companion_path(const std::string& path)
    {
        auto field = m_bytes.subspan(kHandleCompanionPath, kCompanionPathSize);
        std::fill(field.begin(), field.end(), 0);
        std::copy_n(path.begin(), std::min(path.size(), field.size() - 1), field.begin());
    }

    // Depths are single bytes, so counting past 255 wraps to 0.
    uint8_t write_depth() const { return m_bytes[kHandleWriteDepth]; }
    void set_write_depth(uint8_t v) { m_bytes[kHandleWriteDepth] = v; }
    uint8_t read_depth() const { return m_bytes[kHandleReadDepth]; }
    void set_read_depth(uint8_t v) { m_bytes[kHandleReadDepth] = v; }
    void set_selected_index(uint16_t v) { put_u16(m_bytes, kHandleSelectedIndex, v); }

private:
    std::span<uint8_t> m_bytes;
};

} // namespace cardfile
