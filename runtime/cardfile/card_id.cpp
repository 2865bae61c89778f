#include "runtime/cardfile/card_id.h"

#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/handle_format.h"
#include "runtime/cardfile/le_bytes.h"

namespace cardfile {

uint16_t id_time_word(uint8_t hour, uint8_t minute, uint8_t second)
{
    return static_cast<uint16_t>((minute << 10) | ((hour & 0x1F) << 5) | ((second / 2) & 0x1F));
}

uint16_t id_date_word(uint16_t year, uint8_t month, uint8_t day)
{
    return static_cast<uint16_t>((((year - 1980) & 0x7F) << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}

void make_next_card_id(std::span<uint8_t> handle, const IdMoment& now, uint32_t card_count)
{
    std::span<uint8_t> id = handle.subspan(kHandleNextId, kCardIdSize);
    put_u8(id, kIdHundredths, static_cast<uint8_t>(((now.second & 1) << 7) | (now.hundredths & 0x7F)));
    put_u8(id, kIdCountByte, static_cast<uint8_t>(card_count));
    put_u16(id, kIdTime, id_time_word(now.hour, now.minute, now.second));
    put_u16(id, kIdDate, id_date_word(now.year, now.month, now.day));
    uint16_t sum = 0;
    for (uint32_t w = 0; w < kIdSumWords; ++w)
        sum = static_cast<uint16_t>(sum + get_u16(handle, 2 * w));
    put_u16(id, kIdMix, static_cast<uint16_t>(-sum));
}

} // namespace cardfile

#include "platform/kernel/clock.h"

namespace cardfile {

IdMoment id_moment_now()
{
    kernel::LocalTime t = kernel::clock().local_time();
    IdMoment m;
    m.year = t.year;
    m.month = t.month;
    m.day = t.day;
    m.hour = t.hour;
    m.minute = t.minute;
    m.second = t.second;
    m.hundredths = static_cast<uint8_t>(t.millisecond / 10);
    return m;
}

} // namespace cardfile
