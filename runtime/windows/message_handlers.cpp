// The per-window tables of message handlers through which the routine libraries hook a window's
// messages (window word 8; the program dispatches them and frees the table with the window), and the
// callback with which closing a cardfile takes its cards out of the windows that show them.
//
// Table: word number of entries; word last timer number issued; then 12-byte entries in the order of
// installation: word message; word first value; word third value (timers: the issued number); word
// second value; far pointer handler procedure.
#include "platform/kernel/segments.h"
#include "platform/user/messages.h"
#include "platform/user/user.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_input.h"

#include <algorithm>
#include <cstring>
#include <string_view>

using namespace windows;
using cards::get_u16;
using cards::get_u32;
using cards::put_u16;
using cards::put_u32;

namespace {

constexpr size_t kCount = 0x00;
constexpr size_t kLastTimer = 0x02;
constexpr size_t kEntries = 0x04;
constexpr size_t kEntrySize = 12;
constexpr size_t kMessage = 0x00;
constexpr size_t kFirst = 0x02;
constexpr size_t kThird = 0x04;
constexpr size_t kSecond = 0x06;
constexpr size_t kProcedure = 0x08;
constexpr uint32_t kStartSize = 256;

// A view over the table in the window's word 8; every entry it reaches lies inside its block.
struct Table {
    uint8_t* bytes = nullptr;
    uint16_t count() const { return get_u16(bytes + kCount); }
    uint8_t* entry(size_t k) const { return bytes + kEntries + kEntrySize * k; }
};

Table table_of(HWND window)
{
    auto far = static_cast<uint32_t>(GetWindowLong(window, kHandlerTableWord));
    auto* bytes = far ? kernel::near_as<uint8_t>(far) : nullptr;
    if (!bytes || kernel::bytes_after(far) < kEntries)
        return {};
    Table t { bytes };
    if (kEntries + kEntrySize * size_t { t.count() } > kernel::bytes_after(far))
        return {};
    return t;
}

// The number the next timer of the table gets: one more than the last, or after a wrap the smallest
// number that no timer entry uses.
uint16_t issue_timer_number(Table t)
{
    auto next = static_cast<uint16_t>(get_u16(t.bytes + kLastTimer) + 1);
    if (next != 0) {
        put_u16(t.bytes + kLastTimer, next);
        return next;
    }
    put_u16(t.bytes + kLastTimer, 0xFFFF);
    for (uint16_t candidate = 1; candidate != 0; ++candidate) {
        bool used = false;
        for (size_t k = 0; k < t.count() && !used; ++k)
            used = get_u16(t.entry(k) + kMessage) == WM_TIMER && get_u16(t.entry(k) + kThird) == candidate;
        if (!used)
            return candidate;
    }
    return 0;
}

bool values_match(const uint8_t* e, uint16_t first, uint16_t second, uint16_t third)
{
    return get_u16(e + kFirst) == first && get_u16(e + kSecond) == second && get_u16(e + kThird) == third;
}

// A table with room for one more entry, made or grown as needed; empty when memory cannot be had or
// the table would pass 64 KB.
Table table_with_room(HWND window)
{
    Table t = table_of(window);
    if (!t.bytes) {
        auto* block = static_cast<uint8_t*>(TAVALLOC(kStartSize));
        if (!block)
            return {};
        std::memset(block, 0, kStartSize);
        SetWindowLong(window, kHandlerTableWord, static_cast<LPARAM>(kernel::far_of(block)));
        t = Table { block };
    }
    auto needed = static_cast<uint32_t>(kEntries + kEntrySize * (size_t { t.count() } + 1));
    if (needed > 0xFFFF)
        return {};
    if (needed > TAVMEMSIZE(t.bytes)) {
        auto* grown = static_cast<uint8_t*>(TAVREALLOC(t.bytes, needed));
        if (!grown || TAVMEMSIZE(grown) < needed)
            return {};
        SetWindowLong(window, kHandlerTableWord, static_cast<LPARAM>(kernel::far_of(grown)));
        t = Table { grown };
    }
    return t;
}

} // namespace

extern "C" {

int16_t ACTIVATE_EVENT_MSG(
    HWND window, uint16_t message, uint16_t first, uint16_t second, uint16_t third, uint32_t procedure)
{
    // A window that is gone has no word 8 to keep a table in: a table made for it would be lost, and
    // the handler never called.
    if (message == 0 || !IsWindow(window))
        return 0;
    Table t = table_with_room(window);
    if (!t.bytes)
        return 0;
    uint8_t* e = nullptr;
    if (message == WM_TIMER) {
        third = issue_timer_number(t);
        if (third == 0 || !SetTimer(window, third, first, nullptr))
            return 0;
    } else {
        for (size_t k = 0; k < t.count() && !e; ++k) {
            uint8_t* candidate = t.entry(k);
            if (get_u16(candidate + kMessage) != message)
                continue;
            if (message != WM_KEYDOWN || values_match(candidate, first, second, third))
                e = candidate;
        }
    }
    if (!e) {
        e = t.entry(t.count());
        put_u16(t.bytes + kCount, static_cast<uint16_t>(t.count() + 1));
    }
    put_u16(e + kMessage, message);
    put_u16(e + kFirst, first);
    put_u16(e + kThird, third);
    put_u16(e + kSecond, second);
    put_u32(e + kProcedure, procedure);
    return 1;
}

int16_t DEACTIVATE_EVENT_MSG(
    HWND window, uint16_t message, uint16_t first, uint16_t second, uint16_t third, uint32_t procedure)
{
    if (message == 0 || !IsWindow(window))
        return 0;
    Table t = table_of(window);
    if (!t.bytes || t.count() == 0)
        return 0;
    size_t found = t.count();
    for (size_t k = 0; k < t.count() && found == t.count(); ++k) {
        const uint8_t* e = t.entry(k);
        if (get_u16(e + kMessage) != message)
            continue;
        if (message == WM_TIMER && get_u32(e + kProcedure) != procedure)
            continue;
        if (message == WM_KEYDOWN && !values_match(e, first, second, third))
            continue;
        found = k;
    }
    if (found == t.count())
        return 0;
    if (message == WM_TIMER) {
        uint16_t number = get_u16(t.entry(found) + kThird);
        KillTimer(window, number);
        if (number == get_u16(t.bytes + kLastTimer)) {
            uint16_t greatest = 0;
            for (size_t k = 0; k < t.count(); ++k) {
                if (k != found && get_u16(t.entry(k) + kMessage) == WM_TIMER)
                    greatest = std::max(greatest, get_u16(t.entry(k) + kThird));
            }
            put_u16(t.bytes + kLastTimer, greatest);
        }
    }
    std::memmove(t.entry(found), t.entry(found + 1), kEntrySize * (t.count() - found - 1));
    put_u16(t.bytes + kCount, static_cast<uint16_t>(t.count() - 1));
    return 1;
}

BOOL DES_ACT_CBACK(HWND window, LPARAM card)
{
    char name[16] {};
    GetClassName(window, name, sizeof name);
    std::string_view prefix = std::string_view(name).substr(0, 5);
    if (prefix != "TavCW" && prefix != "TavMW")
        return 1;
    void* descriptor = kernel::near_of(static_cast<uint32_t>(card));
    if (!DEACTIVATECARD(1, descriptor, window))
        EnumChildWindows(window, DES_ACT_CBACK, card);
    return 1;
}

} // extern "C"
