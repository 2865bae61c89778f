// Structures that the window manager passes in lParam (creation records, rectangles, positions, texts)
// must be reachable by far pointer, so they are taken from one registered scratch segment, as a stack:
// messages nest, and each block is given back when its message has returned.
#include "platform/kernel/segments.h"
#include "platform/user/window_internal.h"

#include <cstring>

namespace user {

namespace {

constexpr size_t kScratchSize = 0xFFF0;

struct Scratch {
    std::unique_ptr<uint8_t[]> bytes;
    uint16_t selector = 0;
    size_t top = 0;
};

Scratch& scratch()
{
    static Scratch s;
    if (!s.selector) {
        s.bytes = std::make_unique<uint8_t[]>(kScratchSize);
        s.selector = kernel::add_segment(s.bytes.get(), kScratchSize);
    }
    return s;
}

} // namespace

MessageBlock::MessageBlock(size_t size) : m_size((size + 7) & ~size_t(7))
{
    Scratch& s = scratch();
    if (s.selector && s.top + m_size <= kScratchSize) {
        m_data = s.bytes.get() + s.top;
        s.top += m_size;
    } else {
        // Deep nesting or a large text: a segment of its own.
        m_own = std::make_unique<uint8_t[]>(m_size ? m_size : 1);
        m_own_selector = kernel::add_segment(m_own.get(), static_cast<uint32_t>(m_size));
        m_data = m_own.get();
    }
    std::memset(m_data, 0, m_size);
}

MessageBlock::~MessageBlock()
{
    if (m_own) {
        if (m_own_selector)
            kernel::remove_segment(m_own_selector);
        return;
    }
    scratch().top -= m_size;
}

LPARAM MessageBlock::far() const { return static_cast<LPARAM>(kernel::far_of(m_data)); }

} // namespace user
