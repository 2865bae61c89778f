// GENERATE_A_RANDOM_NUMBER: a linear congruential generator on the half-modulus 10000, started from the
// BIOS clock count and started again after every 50 draws. Its state is the library's, shared by all callers.
#include "platform/kernel/clock.h"
#include "routines/std/baslib.h"
#include "routines/std/library_frame.h"

namespace {

constexpr uint32_t kHalfModulus = 10000;
constexpr uint32_t kMultiplierHigh = 3141; // 31415821 split by the half-modulus
constexpr uint32_t kMultiplierLow = 5821;
constexpr uint8_t kDrawsPerStart = 50;
// A generator that kept drawing values above the accepted range would never return; after this many
// redraws the last draw is folded into the range instead.
constexpr uint32_t kMostRedraws = 65536;

// One draw: the new start replaces the old, and the raw value scaled to 0 .. scale - 1 is returned.
uint16_t draw(baslib::LibraryData& data, uint16_t scale)
{
    uint32_t p1 = data.random_state / kHalfModulus;
    uint32_t p0 = data.random_state % kHalfModulus;
    uint32_t t = ((p0 * kMultiplierHigh + p1 * kMultiplierLow) / kHalfModulus) * kHalfModulus + p0 * kMultiplierLow;
    uint32_t u = (t & 0xFFFF0000u) | ((t + 1) & 0xFFFFu);
    data.random_state = static_cast<uint16_t>(u & 0xFFFF);
    ++data.draw_count;
    auto high = static_cast<uint16_t>(u / kHalfModulus);
    return static_cast<uint16_t>((static_cast<uint32_t>(high) * scale) / kHalfModulus);
}

} // namespace

extern "C" void GENERATE_A_RANDOM_NUMBER(int16_t maximum, int16_t* number, HWND)
{
    auto& data = baslib::library_data();
    if (data.random_state == 0 || data.draw_count >= kDrawsPerStart) {
        data.random_state = static_cast<uint16_t>(kernel::bios_tick_count() & 0xFFFF);
        data.draw_count = 0;
    }
    auto top = static_cast<uint16_t>(maximum);
    auto scale = static_cast<uint16_t>(2u * top + top / 2u);
    uint32_t mirror = 2u * top + 1u;
    uint32_t r = 0;
    for (uint32_t attempt = 0;; ++attempt) {
        r = draw(data, scale);
        if (r <= top)
            break;
        if (r <= mirror) {
            r = mirror - r;
            break;
        }
        if (attempt == kMostRedraws) {
            r %= top + 1u;
            break;
        }
    }
    baslib::store_number(number, static_cast<int32_t>(r));
}
