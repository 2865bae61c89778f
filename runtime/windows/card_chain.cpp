/*
 * Keeps a doubly linked chain of card instances and display-object blocks, with the far pointer of
 * its head in window word 0. Each element is a TAVALLOC block: a header holding the links, the
 * first identifier, the card and the cardfile, followed by a table of per-control entries.
 * chain_of walks the next links into a vector, and every lookup, append and unlink starts from
 * that walk, so the links must stay consistent. Controls are found by window handle or by
 * identifier, and each entry names its object by offset in the card design. Cardfile handles are
 * kept as far pointers, with 0 and 0xFFFFFFFF kept as they are.
 */
#include "runtime/windows/card_chain.h"

#include "platform/ascii.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/designs/coding.h"
#include "runtime/tavlib.h"

namespace windows {

using namespace instance_format;

std::optional<ChainElement> ChainElement::at(uint32_t far)
{
    // Both 0 and 0xFFFFFFFF mean no element, and a block too small for the header is refused, so
    // later header reads stay inside it.
    if (far == 0 || far == 0xFFFFFFFF || kernel::bytes_after(far) < kHeaderSize)
        return std::nullopt;
    return ChainElement(kernel::near_as<uint8_t>(far));
}

uint32_t ChainElement::far() const { return kernel::far_of(m_bytes); }
uint16_t ChainElement::word(size_t offset) const { return cards::get_u16(m_bytes + offset); }
void ChainElement::set_word(size_t offset, uint16_t value) const { cards::put_u16(m_bytes + offset, value); }
uint32_t ChainElement::dword(size_t offset) const { return cards::get_u32(m_bytes + offset); }
void ChainElement::set_dword(size_t offset, uint32_t value) const { cards::put_u32(m_bytes + offset, value); }

uint16_t ChainElement::entry_count() const
{
    uint32_t room = kernel::bytes_after(far());
    // The stored count is clamped by the room in the block: if the block has room for 2.5 entries
    // and the word says 5, fits is 2 and 2 is returned.
    uint32_t fits = room > kHeaderSize ? static_cast<uint32_t>((room - kHeaderSize) / kEntrySize) : 0;
    uint16_t n = word(kEntryCount);
    return static_cast<uint16_t>(n < fits ? n : fits);
}

void* ChainElement::card() const
{
    uint32_t far_card = card_far();
    return far_card == kNoCard ? nullptr : kernel::near_of(far_card);
}

namespace {

uint32_t head_of(HWND window) { return static_cast<uint32_t>(GetWindowLong(window, 0)); }
void set_head(HWND window, uint32_t far) { SetWindowLong(window, 0, static_cast<LPARAM>(far)); }

} // namespace

std::vector<ChainElement> chain_of(HWND window)
{
    std::vector<ChainElement> out;
    if (!IsWindow(window))
        return out;
    // A chain never holds more elements than there are identifiers; a longer walk is a loop.
    constexpr size_t kMostElements = 0xC000;
    // The walk ends at a next link of 0, at an element whose block cannot hold a header, or at the
    // cap.
    for (uint32_t far = head_of(window); far && out.size() < kMostElements;) {
        auto element = ChainElement::at(far);
        if (!element)
            break;
        out.push_back(*element);
        far = element->dword(kNext);
    }
    return out;
}

std::optional<ChainElement> find_instance(HWND window, const void* card)
{
    uint32_t key = kernel::far_of(card);
    // A null card gives key 0 and returns at once, so it never matches an element whose card word
    // is 0.
    if (!key)
        return std::nullopt;
    for (const ChainElement& e : chain_of(window))
        if (!e.is_display_block() && e.card_far() == key)
            return e;
    return std::nullopt;
}

void append_element(HWND window, ChainElement element)
{
    std::vector<ChainElement> chain = chain_of(window);
    // The new element becomes the tail, so its next link is cleared whatever the block held.
    element.set_dword(kNext, 0);
    if (chain.empty()) {
        element.set_dword(kPrevious, 0);
        set_head(window, element.far());
        return;
    }
    element.set_dword(kPrevious, chain.back().far());
    chain.back().set_dword(kNext, element.far());
}

std::optional<ChainElement> append_instance(HWND window, void* card, uint16_t entries)
{
    // TAVALLOC zero-fills the block, so header words not set below, such as the cardfile and
    // inactivity, start at 0.
    auto* block = static_cast<uint8_t*>(TAVALLOC(static_cast<uint32_t>(kHeaderSize + kEntrySize * entries)));
    if (!block)
        return std::nullopt;
    ChainElement instance(block);
    std::vector<ChainElement> chain = chain_of(window);
    // The identifiers follow those of the last card instance, a display-object block between them
    // being passed over.
    uint32_t first = kFirstIdentifier;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it->is_display_block())
            continue;
        // Uses the stored count, not the clamped one. For example, a last instance with first_id
        // 100 and 5 entries gives a new first identifier of 106, which leaves one identifier
        // unused between the two ranges.
        first = it->first_id() + static_cast<uint32_t>(it->word(kEntryCount)) + 1;
        break;
    }
    // The identifier is stored as 16 bits, so a first value past 0xFFFF wraps.
    instance.set_word(kFirstId, static_cast<uint16_t>(first));
    instance.set_word(kEntryCount, entries);
    instance.set_dword(kCard, kernel::far_of(card));
    append_element(window, instance);
    return instance;
}

void unlink_element(HWND window, ChainElement element)
{
    auto previous = ChainElement::at(element.dword(kPrevious));
    auto next = ChainElement::at(element.dword(kNext));
    if (previous)
        previous->set_dword(kNext, element.dword(kNext));
    else if (head_of(window) == element.far())
        set_head(window, element.dword(kNext));
    if (next)
        next->set_dword(kPrevious, previous ? previous->far() : 0);
    // The block is freed only after the neighbours are rewritten, because its own link words are
    // read above.
    TAVDEALLOC(element.bytes());
}

// The element's own previous and next words still name its neighbours, so only their links to it
// and the head need the new address.
void relink_element(HWND window, ChainElement element)
{
    auto previous = ChainElement::at(element.dword(kPrevious));
    auto next = ChainElement::at(element.dword(kNext));
    if (previous)
        previous->set_dword(kNext, element.far());
    else
        set_head(window, element.far());
    if (next)
        next->set_dword(kPrevious, element.far());
}

HWND card_window_of(HWND control)
{
    HWND parent = GetParent(control);
    char name[16] {};
    // Only the first 5 characters of the class name are compared, and without regard to case.
    if (parent && GetClassName(parent, name, sizeof name) >= 5
        && ascii::equal_ignoring_case(std::string_view(name, 5), "TavEW"))
        return GetParent(parent);
    return parent;
}

std::optional<cards::CardDesign> card_of(void* card)
{
    if (!card)
        return std::nullopt;
    return cards::CardDesign::resolve(card);
}

namespace {

std::optional<LocatedControl> located(HWND card_window, const ChainElement& instance, size_t k)
{
    uint8_t* entry = instance.entry(k);
    auto card = cards::CardDesign::of(instance.card());
    if (!card)
        return std::nullopt;
    // A missing design or an entry whose object offset resolves to no object gives an empty result
    // instead of a partial one.
    auto object = card->object_at_offset(cards::get_u16(entry + kEntryObject));
    if (!object)
        return std::nullopt;
    return LocatedControl { card_window, instance, entry, *card, *object, cards::get_u16(entry + kEntryBox) };
}

} // namespace

std::optional<LocatedControl> locate_control(HWND control)
{
    if (!control)
        return std::nullopt;
    HWND card_window = card_window_of(control);
    for (const ChainElement& e : chain_of(card_window)) {
        if (e.is_display_block())
            continue;
        // The count is measured against the block once: this runs for every message of a control.
        const size_t count = e.entry_count();
        for (size_t k = 0; k < count; ++k)
            if (cards::get_u16(e.entry(k) + kEntryWindow) == control)
                return located(card_window, e, k);
    }
    return std::nullopt;
}

std::optional<LocatedControl> locate_identifier(HWND card_window, uint16_t id)
{
    for (const ChainElement& e : chain_of(card_window)) {
        if (e.is_display_block())
            continue;
        // The range test uses the stored count, so an identifier that is in range but past what
        // the block holds stops the search empty at 621 instead of trying later instances.
        if (id >= e.first_id() && id < static_cast<uint32_t>(e.first_id()) + e.word(kEntryCount)) {
            size_t k = id - e.first_id();
            if (k >= e.entry_count())
                return std::nullopt;
            return located(card_window, e, k);
        }
    }
    return std::nullopt;
}

uint32_t cardfile_word(uintptr_t handle)
{
    if (handle == 0)
        return 0;
    // Both all-ones forms map to the 0xFFFFFFFF word, so the marker survives the conversion;
    // cardfile_pointer turns both markers back into null.
    if (handle == UINTPTR_MAX || handle == 0xFFFFFFFFu)
        return 0xFFFFFFFF;
    return kernel::far_of(reinterpret_cast<void*>(handle));
}

void* cardfile_pointer(uint32_t word)
{
    if (word == 0 || word == 0xFFFFFFFF)
        return nullptr;
    return kernel::near_of(word);
}

} // namespace windows
