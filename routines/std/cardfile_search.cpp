// Finding a card by example: FIND_A_CARD and FIND_CARD_USING_LIST. The program fills a card with the
// values sought; the search walks the cardfile from the current card, reading the records straight from
// the record area in large pieces and testing each against the criteria taken from the example. No card
// is retrieved on the way, so the current card stays current and the program's card keeps showing the
// example.
#include "routines/std/baslib.h"
#include "routines/std/library_frame.h"
#include "routines/std/record_scan.h"

#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/le_bytes.h"
#include "runtime/designs/design_reader.h"
#include "runtime/designs/variable_layout.h"
#include "runtime/tavlib.h"
#include "runtime/values/list_format.h"
#include "runtime/values/lists.h"

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

namespace baslib {
namespace {

namespace lf = tav::list_format;
namespace dz = cards::design;

// Status values of the search routines.
constexpr uint8_t kFound = 1;
constexpr uint8_t kNotFound = 2;
constexpr uint8_t kNoCriteria = 4;

constexpr uint16_t kAfterCurrent = 0x0001;
constexpr uint16_t kCaseSensitive = 0x0002;
constexpr uint16_t kEveryCriterion = 0x0004;
constexpr uint16_t kWholeText = 0x0008;
constexpr uint16_t kTextBegins = 0x0010;
constexpr uint16_t kBackwards = 0x0020;
constexpr uint16_t kUsingList = 0x8000;

// Waiting messages are dispatched after this many cards, so that windows stay responsive without the
// queue being looked at for every card.
constexpr uint32_t kCardsBetweenDrains = 512;
// How many cards ahead of the one tested the next record is asked for.
constexpr int64_t kPrefetchDistance = 8;
// The lock the search holds while it reads: the current card's entry, which no change can pass.
constexpr uint16_t kReadLock = 0;

struct Criterion {
    uint8_t type = 0;
    bool list = false;
    bool bits = false;          // a check box group stored as bits
    std::string name;           // the object's name, to find it in the record design
    std::vector<uint8_t> value; // scalar bytes over the type's width, or a text's characters
    std::string sought;         // a text's characters up to its first line end, letters folded
    // Where the record design keeps the value in a record.
    uint32_t offset = 0;
    uint32_t width = 0;
    bool detached = false;
    uint32_t room = 0; // a list's header and data bytes
};

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

// List items are numbered from 1.
// The list that a list object holds in a card: the header inline in the data area, or a detached
// list's block. A detached list without a block has no list at all.
std::optional<tav::ListView> list_of(const cards::CardDesign& card, const cards::ObjectRecord& object)
{
    if (object.is_detached_list()) {
        auto cell = card.list_cell(object);
        if (cell.empty())
            return std::nullopt;
        uint8_t* block = tav::cell_block(cell.data());
        if (!block)
            return std::nullopt;
        return tav::list_view_at(object.kind(), lf::kMaxDataBytes, block);
    }
    auto variable = card.variable(object);
    if (variable.size() < lf::kHeaderSize)
        return std::nullopt;
    return tav::list_view_at(object.kind(), static_cast<uint32_t>(variable.size() - lf::kHeaderSize), variable.data());
}

bool is_bits_group(const cards::ObjectRecord& object)
{
    return object.kind() == dz::kCheckBoxGroup && (object.flags() & dz::kCheckBoxes);
}

std::vector<uint8_t> text_value(std::span<const uint8_t> bytes)
{
    std::string_view text = cards::bounded_text(bytes);
    return { text.begin(), text.end() };
}

// The example value of an object: a scalar's bytes, a text's characters, or a list's first item.
// Empty when the object holds no value at all (a detached list without a block).
std::optional<Criterion> example_value(const cards::CardDesign& card, const cards::ObjectRecord& object)
{
    Criterion c;
    c.type = object.kind();
    c.list = object.is_list();
    c.bits = is_bits_group(object);
    c.name = upper(object.name());
    if (c.list) {
        auto list = list_of(card, object);
        if (!list)
            return std::nullopt;
        auto item = list->item_bytes(1);
        c.value.assign(item.begin(), item.end());
        if (c.type == dz::kText)
            c.value = text_value(c.value);
        return c;
    }
    auto variable = card.variable(object);
    if (c.type == dz::kText)
        c.value = text_value(variable);
    else
        c.value.assign(variable.begin(), variable.end());
    return c;
}

// An example value that FIND_A_CARD does not take as a criterion.
bool is_empty_example(const Criterion& c)
{
    if (c.type == dz::kText)
        return c.value.empty() || c.value[0] <= 13;
    for (uint8_t b : c.value)
        if (b != 0)
            return false;
    return true;
}

// A single text shown with an edit mask counts as empty when each of its non-blank characters stands
// where the mask has a fixed character: the user typed nothing into it.
bool shows_only_its_mask(
    const cards::CardDesign& card, const cards::ObjectRecord& object, const std::vector<uint8_t>& text)
{
    namespace iv = dz::initial_value_binding;
    if (object.kind() != dz::kText || object.is_list() || !(object.flags() & dz::kInitialValue))
        return false;
    auto binding = card.binding_at(object.extra_offset());
    if (!binding || binding->length() <= iv::kTemplate)
        return false;
    std::span<const uint8_t> mask = binding->span().subspan(iv::kTemplate);
    size_t m = 0;
    for (uint8_t c : text) {
        bool fixed = m < mask.size() && mask[m] == iv::kFixedMarker && m + 1 < mask.size() && mask[m + 1] != 0;
        bool in_mask = m < mask.size() && mask[m] != 0;
        if (c != ' ' && !fixed)
            return false;
        if (in_mask)
            m += fixed ? 2 : 1;
    }
    return true;
}

// The names of a text list's items (separated by line ends), upper case, without trailing blanks.
std::vector<std::string> listed_names(const uint8_t* header)
{
    std::vector<std::string> names;
    if (!header)
        return names;
    auto list = tav::list_view_at(dz::kText, lf::kMaxDataBytes, const_cast<uint8_t*>(header));
    for (uint16_t i = 0; i < list.count(); ++i) {
        std::string name = upper(cards::bounded_text(list.item_bytes(static_cast<uint16_t>(i + 1))));
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

uint8_t fold(uint8_t c, uint16_t options)
{
    if (!(options & kCaseSensitive) && c >= 'a' && c <= 'z')
        return static_cast<uint8_t>(c - 32);
    return c;
}

// The example text as it is sought: up to its first line end, letters folded unless case counts.
std::string sought_text(const std::vector<uint8_t>& example, uint16_t options)
{
    std::string sought;
    for (uint8_t c : example) {
        if (c == 0 || c == lf::kLineFeed || c == lf::kCarriageReturn)
            break;
        sought.push_back(static_cast<char>(fold(c, options)));
    }
    return sought;
}

// A card's text against the example text. Control characters of the card's text are skipped, so the
// line ends inside a text list do not count. `seen` is the caller's buffer, kept from card to card.
bool text_matches(std::span<const uint8_t> card_text, const std::string& sought, uint16_t options, std::string& seen)
{
    if (options & (kWholeText | kTextBegins)) {
        // Compared as the card's text is read: most cards differ within their first characters.
        size_t matched = 0;
        for (uint8_t c : card_text) {
            if (c == 0)
                break;
            if (c < 32)
                continue;
            if (matched == sought.size())
                return !(options & kWholeText);
            if (static_cast<char>(fold(c, options)) != sought[matched])
                return false;
            ++matched;
        }
        return matched == sought.size();
    }
    seen.clear();
    for (uint8_t c : card_text) {
        if (c == 0)
            break;
        if (c < 32)
            continue;
        seen.push_back(static_cast<char>(fold(c, options)));
    }
    return seen.find(sought) != std::string::npos;
}

bool value_matches(const Criterion& c, std::span<const uint8_t> value, uint16_t options, std::string& seen)
{
    if (c.type == dz::kText)
        return text_matches(value, c.sought, options, seen);
    if (c.bits)
        return !value.empty() && !c.value.empty() && (value[0] & c.value[0] & 0x7F) != 0;
    return value.size() == c.value.size() && std::memcmp(value.data(), c.value.data(), value.size()) == 0;
}

// The object of the record design that a criterion stands for, by type and name.
std::optional<cards::ObjectRecord> record_object(const cards::CardDesign& design, const Criterion& c)
{
    auto objects = design.objects();
    for (size_t i = 1; i < objects.size(); ++i)
        if (objects[i].kind() == c.type && objects[i].is_list() == c.list && upper(objects[i].name()) == c.name)
            return objects[i];
    return std::nullopt;
}

// Where the record design keeps an object's value: its place in the record, and for a list its room.
void place_in_record(const cards::CardDesign& design, const cards::ObjectRecord& object, Criterion& c)
{
    auto variable = design.variable(object);
    c.offset = static_cast<uint32_t>(variable.data() - design.data_area().data());
    c.width = static_cast<uint32_t>(variable.size());
    c.detached = object.is_detached_list();
    c.room = lf::kHeaderSize + cards::list_data_room(object);
}

// A criterion against a stored card: its record, and the stored lists its detached lists name. For a
// list each item is tried, and any one may match.
bool criterion_matches(
    StoredCards& stored, std::span<const uint8_t> record, const Criterion& c, uint16_t options, std::string& seen)
{
    if (c.width == 0 || uint64_t { c.offset } + c.width > record.size())
        return false;
    auto variable = record.subspan(c.offset, c.width);
    if (!c.list)
        return value_matches(c, variable, options, seen);
    std::span<const uint8_t> header = c.detached ? stored.stored_list(variable, c.room) : variable;
    if (header.size() < lf::kHeaderSize)
        return false;
    // The view only reads; the bytes are the scan's own copy or piece.
    auto list = tav::list_view_at(
        c.type, static_cast<uint32_t>(header.size() - lf::kHeaderSize), const_cast<uint8_t*>(header.data()));
    for (uint16_t i = 0; i < list.count(); ++i)
        if (value_matches(c, list.item_bytes(static_cast<uint16_t>(i + 1)), options, seen))
            return true;
    return false;
}

struct Search {
    void* handle = nullptr;
    uint16_t options = 0;
    std::vector<Criterion> criteria;

    bool card_matches(StoredCards& stored, std::span<const uint8_t> record, std::string& seen) const
    {
        bool every = options & kEveryCriterion;
        for (const Criterion& c : criteria) {
            bool hit = criterion_matches(stored, record, c, options, seen);
            if (hit && !every)
                return true;
            if (!hit && every)
                return false;
        }
        return every;
    }
};

// Walks the cards from the start position, reading the records in bulk under the read lock, which
// keeps every other user from changing the cardfile meanwhile. Returns the status and, when found, the
// position.
uint8_t walk(const Search& search, const cards::CardDesign& design, uint32_t* found)
{
    cardfile::HandleView h(search.handle);
    auto stored = StoredCards::of(h, cardfile::record_length(design));
    if (!stored)
        return kNoCriteria;
    uint32_t count = stored->count();
    bool backwards = search.options & kBackwards;
    int64_t p = h.position();
    auto step = [&] { p += backwards ? -1 : 1; };
    if (search.options & kAfterCurrent)
        step();
    std::string seen;
    // Without detached lists among the criteria nothing else is read while a record is tested.
    bool in_place
        = std::none_of(search.criteria.begin(), search.criteria.end(), [](const Criterion& c) { return c.detached; });
    for (uint32_t walked = 1;; ++walked) {
        if (p < 0 || p >= count)
            return kNotFound;
        int64_t ahead = p + (backwards ? -kPrefetchDistance : kPrefetchDistance);
        if (ahead >= 0 && ahead < count)
            stored->prefetch(static_cast<uint32_t>(ahead));
        auto record
            = in_place ? stored->record_in_place(static_cast<uint32_t>(p)) : stored->record(static_cast<uint32_t>(p));
        if (record.empty())
            return kNoCriteria;
        if (search.card_matches(*stored, record, seen)) {
            *found = static_cast<uint32_t>(p);
            return kFound;
        }
        if (walked % kCardsBetweenDrains == 0)
            drain_message_queue();
        step();
    }
}

// The criteria of the example card, each placed in the record design. Empty when there is none.
std::vector<Criterion> criteria_of(
    const cards::CardDesign& example, const cards::CardDesign& design, const uint8_t* names_list, uint16_t options)
{
    std::vector<Criterion> criteria;
    std::vector<std::string> names = listed_names(names_list);
    auto objects = example.objects();
    for (size_t i = 1; i < objects.size(); ++i) {
        uint8_t kind = objects[i].kind();
        if (kind < dz::kPicture || kind > dz::kCardLink || !objects[i].has_variable())
            continue;
        auto criterion = example_value(example, objects[i]);
        if (!criterion)
            continue;
        if (options & kUsingList) {
            if (std::find(names.begin(), names.end(), upper(objects[i].name())) == names.end())
                continue;
        } else if (is_empty_example(*criterion) || shows_only_its_mask(example, objects[i], criterion->value)) {
            continue;
        }
        auto in_record = record_object(design, *criterion);
        if (!in_record)
            continue;
        place_in_record(design, *in_record, *criterion);
        criterion->sought = sought_text(criterion->value, options);
        criteria.push_back(std::move(*criterion));
    }
    return criteria;
}

void find_card(void* handle, void* card, const uint8_t* names_list, uint16_t options, int32_t* number, uint8_t* status)
{
    auto example = cards::CardDesign::resolve(card);
    if (!example || example->is_unknown() || handle == nullptr || CHECK_CARDFILE_HANDLE(handle, 0) != 0) {
        store_status(status, kNoCriteria);
        return;
    }
    cardfile::HandleView h(handle);
    auto design = cardfile::record_design(h);
    if (!design) {
        store_status(status, kNoCriteria);
        return;
    }
    Search search;
    search.handle = handle;
    search.options = options;
    search.criteria = criteria_of(*example, *design, names_list, options);
    if (search.criteria.empty()) {
        store_status(status, kNoCriteria);
        return;
    }
    if (!LOCK_CARDFILE_HANDLE(handle, kReadLock)) {
        store_status(status, kNoCriteria);
        return;
    }
    uint32_t found = 0;
    uint8_t result = walk(search, *design, &found);
    UNLOCK_CARDFILE_HANDLE(handle, kReadLock);
    if (result == kFound && number)
        *number = static_cast<int32_t>(found + 1);
    store_status(status, result);
}

} // namespace
} // namespace baslib

using namespace baslib;

extern "C" {

void FIND_A_CARD(void* handle, void* card, int16_t options, int32_t* number, uint8_t* status, HWND)
{
    find_card(handle, card, nullptr, static_cast<uint16_t>(options) & ~kUsingList, number, status);
}

void FIND_CARD_USING_LIST(
    void* handle, void* card, const uint8_t* names, int16_t options, int32_t* number, uint8_t* status, HWND)
{
    find_card(handle, card, names, static_cast<uint16_t>(options) | kUsingList, number, status);
}

} // extern "C"
