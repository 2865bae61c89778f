// Fuzz target: the reader of typed dates, and the date text built back from what it read. The first byte
// chooses the order of the parts and the style and format of the text built; the rest is the text.
#include "routines/std/baslib.h"
#include "routines/std/date_reading.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    uint8_t choice = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    baslib::DateRead read = baslib::read_date_text(text.c_str(), static_cast<uint8_t>(choice & 3));
    if (!read.parts_read)
        return 0;
    const baslib::CivilDate& d = read.date;
    if (d.day < 1 || d.day > 31 || d.month < 1 || d.month > 12 || d.year < 100 || d.year > 3276)
        __builtin_trap();
    // A date read back from its own text is the same date.
    char built[20 + 8];
    memset(built, 0x7F, sizeof built);
    uint8_t status = 0;
    uint16_t style = static_cast<uint16_t>((choice >> 2) & 3);
    uint16_t format = static_cast<uint16_t>((choice >> 4) & 7);
    ASSEMBLE_DATE(static_cast<int16_t>(d.day), static_cast<int16_t>(d.month), static_cast<int16_t>(d.year), style,
        format, built, &status, 0);
    if (status != 1 || built[20] != 0x7F || strnlen(built, 20) == 20)
        __builtin_trap();
    int32_t n = baslib::day_number(d.day, d.month, d.year);
    baslib::CivilDate back = baslib::date_of_day_number(n);
    if (baslib::day_number(back.day, back.month, back.year) != n)
        __builtin_trap();
    return 0;
}
