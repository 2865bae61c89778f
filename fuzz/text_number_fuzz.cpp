// Fuzz target: the routine libraries' readers of numbers typed into texts, and the rounding of what they
// read. The first two bytes choose the separators and the rounding places, the rest is the text.
#include "routines/std/baslib.h"
#include "routines/std/number_reading.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const char separator_pairs[][2] = { { ',', '.' }, { '.', ',' }, { ' ', ',' }, { ',', ',' }, { '\'', '.' } };
    const auto& pair = separator_pairs[data[0] % 5];
    baslib::Separators separators { pair[0], pair[1] };
    auto places = static_cast<int16_t>(static_cast<int8_t>(data[1]));
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    for (int16_t position = 0; position <= 81; position += 7) {
        (void)baslib::read_32767(text.c_str(), position, separators);
        (void)baslib::read_2_billion(text.c_str(), position, separators);
        double d = baslib::read_decimal(text.c_str(), position, separators);
        double before = d;
        ROUND_A_NUMBER(&d, places, 0);
        // Rounding moves a finite value by at most one unit of the last place kept.
        if (std::isfinite(before) && std::fabs(before) < 1e15 && places >= 0 && places < 10
            && std::fabs(d - before) > std::pow(10.0, -places) + 1e-9 * std::fabs(before))
            __builtin_trap();
    }
    return 0;
}
