/*
 * Keeps the typed pairs in a fixed ring of 64 slots, with m_first the oldest slot and m_count the
 * number waiting.
 */
#include "shell/key_queue.h"

namespace shell {

bool KeyQueue::push(uint16_t character, uint16_t scan_code)
{
    if (m_count == kCapacity)
        return false;
    // The next free slot wraps around: with m_first at 60 and 5 pairs waiting, the pair goes into
    // slot 1.
    m_pairs[(m_first + m_count) % kCapacity] = (static_cast<uint32_t>(scan_code) << 16) | character;
    ++m_count;
    return true;
}

uint32_t KeyQueue::take()
{
    if (m_count == 0)
        return 0;
    uint32_t pair = m_pairs[m_first];
    m_first = (m_first + 1) % kCapacity;
    --m_count;
    return pair;
}

KeyQueue& key_queue()
{
    static KeyQueue queue;
    return queue;
}

} // namespace shell
