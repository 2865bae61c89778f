// What the audio library's disk driver wrote while the speaker sounded, read back for tests: the
// stretch between the first and the last sample that is not silent, its length, its pitch counted from
// the square wave's sign changes, and the silence after it.
#pragma once

#include "platform/media/sound.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace media {

struct RecordedTone {
    std::vector<int16_t> samples;
    size_t first = 0; // first sample of the tone
    size_t last = 0;  // one past its last sample
    double hz = 0;
    double seconds = 0;
    size_t silence_after = 0;
};

inline RecordedTone read_recorded_tone(const std::string& file)
{
    RecordedTone t;
    std::ifstream in(file, std::ios::binary);
    int16_t s = 0;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s))
        t.samples.push_back(s);
    while (t.first < t.samples.size() && t.samples[t.first] == 0)
        ++t.first;
    t.last = t.samples.size();
    while (t.last > t.first && t.samples[t.last - 1] == 0)
        --t.last;
    t.silence_after = t.samples.size() - t.last;
    if (t.last <= t.first + 1)
        return t;
    int changes = 0;
    for (size_t i = t.first + 1; i < t.last; ++i)
        if ((t.samples[i] > 0) != (t.samples[i - 1] > 0))
            ++changes;
    t.seconds = static_cast<double>(t.last - t.first) / kSampleRate;
    t.hz = changes / 2.0 / t.seconds;
    return t;
}

} // namespace media
