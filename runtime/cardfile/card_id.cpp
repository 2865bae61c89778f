#include "runtime/cardfile/card_id.h"

#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/handle_format.h"
#include "runtime/cardfile/le_bytes.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace cardfile {

uint16_t id_time_word(uint8_t hour, uint8_t minute, uint8_t second)
{
    return static_cast<uint16_t>((minute << 10) | ((hour & 0x1F) << 5) | ((second / 2) & 0x1F));
}

uint16_t id_date_word(uint16_t year, uint8_t month, uint8_t day)
{
    return static_cast<uint16_t>((((year - 1980) & 0x7F) << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}

namespace {

// The IDs this process has made within the current hundredth of a second. The clock, the count and
// the handle's contents were enough to tell IDs apart while adding a card took longer than a
// hundredth; now hundreds of cards are added within one, and a handle that adds and deletes in turn
// comes back to the same count and the same handle words, so the same ID would be made again and a
// later go-to by ID would reach (and replace or delete) the wrong card. An ID already made in the
// same moment has its mix word moved on until it is new; every other ID is made exactly as before.
class IdsOfTheMoment {
public:
    // Whether the ID was free (and now is taken).
    bool take(std::span<const uint8_t> id)
    {
        uint64_t whole = 0;
        std::memcpy(&whole, id.data(), sizeof whole);
        uint64_t moment = whole & ~(0xFFFFull | (0xFFull << 24)); // all but the mix word and count byte
        if (moment != m_moment) {
            m_moment = moment;
            m_ids.clear();
        }
        return m_ids.insert(whole).second;
    }

private:
    uint64_t m_moment = 0;
    std::unordered_set<uint64_t> m_ids;
};

std::mutex g_ids_lock;
IdsOfTheMoment g_ids;

} // namespace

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
    std::lock_guard<std::mutex> guard(g_ids_lock);
    for (uint32_t tries = 0; !g_ids.take(id) && tries < 0x10000; ++tries)
        put_u16(id, kIdMix, static_cast<uint16_t>(get_u16(id, kIdMix) + 1));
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
