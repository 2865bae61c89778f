/*
 * Finds a window's handler table through its window word and walks the entries, staying inside the
 * table's memory block. Dispatch calls the handler of the first entry for a message. Key handling
 * calls every matching key handler. Destruction kills the table's timers before freeing the block.
 * Every walk goes through for_each_entry, whose visitor returns false to stop.
 */
#include "shell/handler_table.h"

#include "platform/coding.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/tavlib.h"
#include "shell/window_data_format.h"

#include <span>

namespace shell {

namespace {

namespace table = handler_table;

// The table's bytes, bounded by its block, so a count that a damaged table claims never reads past it.
std::span<const uint8_t> table_of(HWND hwnd)
{
    auto* block = kernel::near_as<uint8_t>(static_cast<FarPtr>(GetWindowLong(hwnd, window_data::kHandlerTable)));
    if (!block)
        return {};
    uint32_t size = TAVMEMSIZE(block);
    // A block smaller than the 4-byte header gives an empty span, which every walk treats as no
    // table.
    return size >= table::kEntries ? std::span<const uint8_t>(block, size) : std::span<const uint8_t> {};
}

// Fields follow their table offsets 2, 4 and 6, which is why third comes before second.
struct Entry {
    uint16_t message;
    uint16_t first;
    uint16_t third;
    uint16_t second;
    FarPtr handler;
};

template<typename Visit>
void for_each_entry(std::span<const uint8_t> bytes, Visit visit)
{
    if (bytes.empty())
        return;
    // The count is clamped to the whole entries the block holds: a 30-byte block fits (30 - 4) /
    // 12 = 2 entries, whatever the count word says.
    size_t fits = (bytes.size() - table::kEntries) / table::kEntrySize;
    size_t count = std::min<size_t>(coding::get_u16(bytes, table::kCount), fits);
    for (size_t i = 0; i < count; ++i) {
        size_t at = table::kEntries + i * table::kEntrySize;
        Entry entry { coding::get_u16(bytes, at + table::kMessage), coding::get_u16(bytes, at + table::kFirst),
            coding::get_u16(bytes, at + table::kThird), coding::get_u16(bytes, at + table::kSecond),
            coding::get_u32(bytes, at + table::kHandler) };
        if (!visit(entry))
            return;
    }
}

MessageHandler* handler_of(const Entry& entry)
{
    if (selector_of(entry.handler) == table::kSkipSelector)
        return nullptr;
    return kernel::proc_of<MessageHandler>(entry.handler);
}

bool is_letter_key(WPARAM key) { return key >= 'A' && key <= 'Z'; }

bool key_matches(const Entry& entry, WPARAM key)
{
    // A non-zero high end makes the entry a character range from third to second inclusive, with
    // no check of Control or Shift.
    if (entry.second != 0)
        return key >= entry.third && key <= entry.second;
    if (entry.first != key)
        return false;
    // GetKeyState is negative while the key is down. Control must match the entry's flag exactly,
    // so Ctrl+A does not match an entry for plain A.
    bool control = GetKeyState(VK_CONTROL) < 0;
    if (control != ((entry.third & MK_CONTROL) != 0))
        return false;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    // Shift is ignored for A to Z: an entry for 'A' with MK_CONTROL matches both Ctrl+A and
    // Ctrl+Shift+A.
    return is_letter_key(key) || shift == ((entry.third & MK_SHIFT) != 0);
}

} // namespace

bool dispatch_to_handler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    bool handled = false;
    for_each_entry(table_of(hwnd), [&](const Entry& entry) {
        // Timer entries are told apart by the timer number in the third value, compared with
        // wParam.
        if (entry.message != message || (message == WM_TIMER && entry.third != wParam))
            return true;
        if (MessageHandler* handler = handler_of(entry)) {
            result = handler(hwnd, message, wParam, lParam);
            handled = true;
        }
        // The walk stops at the first matching entry even when its handler is skipped, so a later
        // entry for the same message is never tried and the message counts as unhandled.
        return false;
    });
    return handled;
}

void run_key_handlers(HWND hwnd, UINT message, WPARAM key, LPARAM key_data)
{
    for_each_entry(table_of(hwnd), [&](const Entry& entry) {
        if (entry.message == message && key_matches(entry, key))
            if (MessageHandler* handler = handler_of(entry))
                handler(hwnd, message, key, key_data);
        return true;
    });
}

void free_handler_table(HWND hwnd)
{
    std::span<const uint8_t> bytes = table_of(hwnd);
    for_each_entry(bytes, [&](const Entry& entry) {
        if (entry.message == WM_TIMER)
            KillTimer(hwnd, entry.third);
        return true;
    });
    if (!bytes.empty())
        TAVDEALLOC(const_cast<uint8_t*>(bytes.data()));
    // The word is cleared even when no table was found.
    SetWindowLong(hwnd, window_data::kHandlerTable, 0);
}

} // namespace shell
