// Text routines: copying part of a text over another, comparing, searching, case changes and single
// characters. Positions are 1-based; every write stays inside the output text's capacity.
#include "routines/std/baslib.h"
#include "routines/std/library_frame.h"

#include <cstring>

namespace {

constexpr uint8_t kByteMode = 2; // compare and search byte for byte; other modes ignore letter case

uint8_t upper_ascii(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }
uint8_t lower_ascii(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// The destination's length within its capacity; an output text that holds no terminator is cut, so
// that everything after works on a terminated text.
size_t terminated_length(uint16_t capacity, char* text)
{
    size_t n = strnlen(text, capacity);
    // strnlen stops at the capacity, so finding no zero inside it means the text fills every
    // place; its last place becomes the terminator, e.g. capacity 6 and six letters give length 5.
    if (n == capacity) {
        n = capacity - 1u;
        text[n] = 0;
    }
    return n;
}

// Statuses: 3 for a bad source position, 4 for a bad destination position, 2 when the capacity or
// the end of the source cuts the copy, and 1 for a full copy. A count of 0 or below copies nothing
// and gives 1.
uint8_t copy_text(const char* source, int16_t source_position, uint16_t capacity, char* destination,
    int16_t destination_position, int16_t count)
{
    // The source needs at least source_position characters before its terminator, and strnlen
    // bounded by the position scans no further; "abc" at position 4 gives 3 < 4, so status 3.
    if (source == nullptr || source_position < 1
        || strnlen(source, static_cast<size_t>(source_position)) < static_cast<size_t>(source_position))
        return 3;
    // The destination position must leave a place for the terminator: with capacity 6, position 6
    // is refused.
    if (destination == nullptr || destination_position < 1 || destination_position >= capacity)
        return 4;
    auto start = static_cast<size_t>(destination_position - 1);
    size_t length = terminated_length(capacity, destination);
    // A destination shorter than the start is padded with blanks so the copy leaves no gap: "ab"
    // copied to at position 5 becomes "ab  " first.
    if (length < start) {
        memset(destination + length, ' ', start - length);
        destination[start] = 0;
    }
    uint8_t status = 1;
    int32_t wanted = count;
    // The count is cut so the last copied character lands at capacity - 2. With capacity 6,
    // position 3 and count 5, wanted becomes 3, filling indexes 2 to 4 and leaving index 5 for the
    // terminator.
    if (destination_position + wanted > capacity) {
        wanted = capacity - destination_position;
        status = 2;
    }
    const char* from = source + (source_position - 1);
    for (int32_t k = 0; k < wanted; ++k) {
        // When the source runs out the result is 2 even if the count was not reached; the
        // characters already copied stay.
        if (from[k] == 0)
            return 2;
        size_t at = start + static_cast<size_t>(k);
        // A new terminator is written only when the copy overwrites the old one; otherwise the
        // rest of the destination is kept, as "12345678" becomes "12he5678".
        bool was_end = destination[at] == 0;
        destination[at] = from[k];
        if (was_end)
            destination[at + 1] = 0;
    }
    return status;
}

// Where a comparison enters a text: position 0 (or below) at the first character, a position past the
// end at the terminator.
const uint8_t* entry_point(const char* text, int16_t position)
{
    size_t length = strlen(text);
    size_t index = position < 1 ? 0 : static_cast<size_t>(position - 1);
    return reinterpret_cast<const uint8_t*>(text) + (index > length ? length : index);
}

// At most `count` pairs are compared from the entry points, and two terminators at once end the
// comparison as equal. `difference` gets the 1-based position in `a` of the first mismatch, or 0.
// Statuses: 1 equal, 2 `a` ends first, 3 `b` ends first, 4 `a` smaller, 5 `a` larger.
uint8_t compare_text(const char* a, int16_t position_a, const char* b, int16_t position_b, int16_t count, uint8_t mode,
    int16_t* difference)
{
    const uint8_t* pa = entry_point(a, position_a);
    const uint8_t* pb = entry_point(b, position_b);
    for (int32_t k = 0; k < count; ++k) {
        uint8_t ca = pa[k];
        uint8_t cb = pb[k];
        if (ca == 0 && cb == 0)
            break;
        // Terminators are never folded, so an ending still shows as 0. In byte mode "Apple"
        // against "apple" compares 'A' (65) with 'a' (97) and gives 4 at position 1.
        if (mode != kByteMode && ca != 0 && cb != 0) {
            ca = upper_ascii(ca);
            cb = upper_ascii(cb);
        }
        if (ca == cb)
            continue;
        // The position counts from the start of `a`, entry offset included: "xabc" entered at 2
        // with a mismatch on the first pair gives 2.
        baslib::store_number(difference, static_cast<int32_t>(pa + k - reinterpret_cast<const uint8_t*>(a)) + 1);
        if (ca == 0)
            return 2;
        if (cb == 0)
            return 3;
        return ca < cb ? 4 : 5;
    }
    baslib::store_number(difference, 0);
    return 1;
}

// A character of the searched text matches a character of the sought one: equal, or (outside byte
// mode) the same letter in the other case.
bool matches(uint8_t searched, uint8_t sought, uint8_t mode)
{
    if (searched == sought)
        return true;
    if (mode == kByteMode)
        return false;
    if (searched >= 'A' && searched <= 'Z')
        return sought == searched + 32;
    if (searched >= 'a' && searched <= 'z')
        return sought == searched - 32;
    return false;
}

// A start below 1 returns 3 and leaves `position` untouched; an empty sought text or a start past
// the end gives 2 and position 0.
uint8_t find_text(const char* searched, int16_t start, const char* sought, uint8_t mode, int16_t* position)
{
    if (start < 1)
        return 3;
    size_t length = strlen(searched);
    size_t sought_length = strlen(sought);
    if (sought_length == 0 || static_cast<size_t>(start) > length) {
        baslib::store_number(position, 0);
        return 2;
    }
    auto s = reinterpret_cast<const uint8_t*>(searched);
    auto t = reinterpret_cast<const uint8_t*>(sought);
    // Each start is tried in turn while the sought text still fits: "lo" in "Hello" from start 1
    // matches at index 3, stored as 4.
    for (size_t at = static_cast<size_t>(start - 1); at + sought_length <= length; ++at) {
        size_t k = 0;
        while (k < sought_length && matches(s[at + k], t[k], mode))
            ++k;
        if (k == sought_length) {
            baslib::store_number(position, static_cast<int32_t>(at + 1));
            return 1;
        }
    }
    baslib::store_number(position, 0);
    return 2;
}

void convert_case(const char* source, uint16_t capacity, char* destination, uint8_t (*convert)(uint8_t))
{
    if (destination == nullptr || capacity == 0)
        return;
    // At most capacity - 1 characters are converted, so the terminator always fits; a null source
    // gives an empty text. With capacity 4, "abc-xyz-def" gives "ABC".
    size_t n = source ? strnlen(source, capacity - 1u) : 0;
    for (size_t i = 0; i < n; ++i)
        destination[i] = static_cast<char>(convert(static_cast<uint8_t>(source[i])));
    destination[n] = 0;
}

} // namespace

extern "C" {

void COPY_TEXT_FROM_TEXT(const char* source, int16_t source_position, uint16_t capacity, char* destination,
    int16_t destination_position, int16_t count, uint8_t* status, HWND)
{
    baslib::store_status(
        status, copy_text(source, source_position, capacity, destination, destination_position, count));
}

void COMPARE_TEXT_TO_TEXT(const char* a, int16_t position_a, const char* b, int16_t position_b, int16_t count,
    uint16_t mode, int16_t* difference, uint8_t* status, HWND)
{
    // With a null text, neither the status nor the difference is stored.
    if (a == nullptr || b == nullptr)
        return;
    baslib::store_status(
        status, compare_text(a, position_a, b, position_b, count, static_cast<uint8_t>(mode), difference));
}

void FIND_TEXT_IN_TEXT(
    const char* searched, int16_t start, const char* sought, uint16_t mode, uint8_t* status, int16_t* position, HWND)
{
    if (searched == nullptr || sought == nullptr)
        return;
    baslib::store_status(status, find_text(searched, start, sought, static_cast<uint8_t>(mode), position));
}

void GET_TEXT_OBJECT_LENGTH(const char* text, int16_t* length, HWND)
{
    // The length is bounded at 32767 so it fits the 16-bit result.
    baslib::store_number(length, static_cast<int32_t>(baslib::bounded_length(text, 32767)));
}

void CONVERT_TO_UPPER_CASE(const char* source, uint16_t capacity, char* destination, HWND)
{
    convert_case(source, capacity, destination, upper_ascii);
}

void CONVERT_TO_LOWER_CASE(const char* source, uint16_t capacity, char* destination, HWND)
{
    convert_case(source, capacity, destination, lower_ascii);
}

void PUT_ASCII_INTO_TEXT(uint16_t capacity, char* text, int16_t position, uint16_t code, HWND)
{
    // The position must leave the last place for a terminator. Storing 0 shortens the text, and
    // storing past the terminator leaves the visible text as it was.
    if (text != nullptr && position >= 1 && position < capacity)
        text[position - 1] = static_cast<char>(code & 0xFF);
}

void GET_CHARACTER_S_VALUE(uint16_t capacity, char* text, int16_t position, int16_t* code, HWND)
{
    // Unlike the put, the position may equal the capacity. The byte is read unsigned, so 0xE9
    // gives 233 and not a negative number.
    if (text == nullptr || position < 1 || position > capacity)
        baslib::store_number(code, 0);
    else
        baslib::store_number(code, static_cast<uint8_t>(text[position - 1]));
}

} // extern "C"
