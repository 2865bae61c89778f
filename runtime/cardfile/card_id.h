// Card IDs: eight bytes that identify a card in its cardfile, made from the clock, the card count and
// the adding user's handle, so that two users adding at the same moment still get different IDs.
#pragma once

#include <cstdint>
#include <span>

namespace cardfile {

// The moment an ID is made, as the DOS date and time services report it.
struct IdMoment {
    uint16_t year = 1980;
    uint8_t month = 1;
    uint8_t day = 1;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t hundredths = 0;
};

// The ID's time word: minutes in bits 10-15, hours in bits 5-9, seconds / 2 in bits 0-4. Minutes sit
// above hours, unlike the DOS time format.
uint16_t id_time_word(uint8_t hour, uint8_t minute, uint8_t second);
// The DOS date: (year - 1980) in bits 9-15, month in bits 5-8, day in bits 0-4.
uint16_t id_date_word(uint16_t year, uint8_t month, uint8_t day);

// Makes the next card ID in the handle's next-ID field: bytes 2-7 from the moment and the card count,
// then the mix word, the two's complement of the sum of the handle's first 56 words taken with the
// previous mix word still in place.
// REQUIRES: handle is the 120-byte cardfile handle.
void make_next_card_id(std::span<uint8_t> handle, const IdMoment& now, uint32_t card_count);

// The moment from the platform's clock.
IdMoment id_moment_now();

} // namespace cardfile
