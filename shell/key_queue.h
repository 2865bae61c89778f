// The key queue: the characters typed into the program's windows, each with the keyboard scan code of
// its key, kept until the run time's key reader takes them (oldest first). It holds 64 pairs; a pair
// typed while 64 wait is dropped, so keys typed far ahead of a long run never push out the first ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace shell {

class KeyQueue {
public:
    static constexpr size_t kCapacity = 64;

    // False when the queue is full and the pair was dropped.
    bool push(uint16_t character, uint16_t scan_code);
    // The oldest pair, character code in the low word and scan code in the high word; 0 when empty.
    uint32_t take();
    size_t size() const { return m_count; }
    void clear() { m_count = m_first = 0; }

private:
    std::array<uint32_t, kCapacity> m_pairs {};
    size_t m_first = 0;
    size_t m_count = 0;
};

// The program's one key queue, filled by the character messages of all its windows.
KeyQueue& key_queue();

// The scan code of a key message: bits 16 to 23 of its long parameter.
constexpr uint16_t scan_code_of(int32_t key_data)
{
    return static_cast<uint16_t>((static_cast<uint32_t>(key_data) >> 16) & 0xFFu);
}

} // namespace shell
