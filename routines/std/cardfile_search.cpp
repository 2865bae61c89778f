// Finding a card by example: FIND_A_CARD and FIND_CARD_USING_LIST. The program fills a card with the
// values sought; the search walks the cardfile from the current card, retrieving each card into the
// record design and testing it against the criteria taken from the example. Afterwards the card that
// was current is current again and the program's card shows the example once more.
#include "routines/std/baslib.h"
#include "routines/std/cardfile_maintenance.h"
#include "routines/std/library_frame.h"

#include "platform/kernel/segments.h"
#include "runtime/cardfile/handle_format.h"
#include "runtime/cardfile/le_bytes.h"
#include "runtime/designs/design_reader.h"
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

// A retrieval refused because another user holds the card is tried again this many times in all.
constexpr int kLockedAttempts = 16;
// Waiting messages are dispatched after this many cards, so that windows stay responsive without the
// queue being looked at for every card.
constexpr uint32_t kCardsBetweenDrains = 64;

constexpr uint8_t kLockedByOther = 9;
constexpr uint8_t kNoCardThere = 4;

struct Criterion {
    uint8_t type = 0;
    bool list = false;
    bool bits = false;          // a check box group stored as bits
    std::string name;           // the object's name, to find it in the record design
    std::vector<uint8_t> value; // scalar bytes over the type's width, or a text's characters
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

// A card's text against an example text. Control characters of the card's text are skipped, so the
// line ends inside a text list do not count; the example ends at its first line end.
bool text_matches(std::span<const uint8_t> card_text, const std::vector<uint8_t>& example, uint16_t options)
{
    std::string seen;
    for (uint8_t c : card_text) {
        if (c == 0)
            break;
        if (c < 32)
            continue;
        seen.push_back(static_cast<char>(fold(c, options)));
    }
    std::string sought;
    for (uint8_t c : example) {
        if (c == 0 || c == lf::kLineFeed || c == lf::kCarriageReturn)
            break;
        sought.push_back(static_cast<char>(fold(c, options)));
    }
    if (options & kWholeText)
        return seen == sought;
    if (options & kTextBegins)
        return seen.compare(0, sought.size(), sought) == 0 && seen.size() >= sought.size();
    return seen.find(sought) != std::string::npos;
}

bool value_matches(const Criterion& c, std::span<const uint8_t> value, uint16_t options)
{
    if (c.type == dz::kText)
        return text_matches(value, c.value, options);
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

bool criterion_matches(
    const cards::CardDesign& design, const cards::ObjectRecord& object, const Criterion& c, uint16_t options)
{
    if (!c.list)
        return value_matches(c, design.variable(object), options);
    auto list = list_of(design, object);
    if (!list)
        return false;
    for (uint16_t i = 0; i < list->count(); ++i)
        if (value_matches(c, list->item_bytes(static_cast<uint16_t>(i + 1)), options))
            return true;
    return false;
}

struct Search {
    void* handle = nullptr;
    uint16_t options = 0;
    std::vector<Criterion> criteria;
    std::vector<cards::ObjectRecord> objects; // the record design's object of each criterion

    bool card_matches(const cards::CardDesign& design) const
    {
        bool every = options & kEveryCriterion;
        for (size_t i = 0; i < criteria.size(); ++i) {
            bool hit = criterion_matches(design, objects[i], criteria[i], options);
            if (hit && !every)
                return true;
            if (!hit && every)
                return false;
        }
        return every;
    }
};

// The example card's values, kept while the search retrieves cards into the same descriptor: the
// data area, and each detached list's header and data.
struct SavedExample {
    std::vector<uint8_t> data;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> lists; // variable offset, list bytes

    static SavedExample of(const cards::CardDesign& card)
    {
        SavedExample saved;
        auto area = card.data_area();
        saved.data.assign(area.begin(), area.end());
        auto objects = card.objects();
        for (size_t i = 1; i < objects.size(); ++i) {
            if (!objects[i].is_detached_list())
                continue;
            auto list = list_of(card, objects[i]);
            if (!list)
                continue;
            uint32_t bytes = lf::kHeaderSize + list->used() + 1;
            saved.lists.emplace_back(
                objects[i].variable_offset(), std::vector<uint8_t>(list->header(), list->header() + bytes));
        }
        return saved;
    }

    // Puts the values back. Detached cells keep the blocks they have now; only the lists' contents
    // return, so a block allocated during the search is not lost.
    void restore(const cards::CardDesign& card) const
    {
        auto area = card.data_area();
        std::vector<uint8_t> cells(area.begin(), area.end());
        std::memcpy(area.data(), data.data(), std::min(area.size(), data.size()));
        auto objects = card.objects();
        for (size_t i = 1; i < objects.size(); ++i) {
            if (!objects[i].is_detached_list())
                continue;
            uint16_t at = objects[i].variable_offset();
            if (size_t { at } + lf::kCellSize > cells.size())
                continue;
            std::memcpy(area.data() + at, cells.data() + at, lf::kCellSize);
            uint8_t* block = tav::cell_block(area.data() + at);
            if (!block)
                continue;
            const std::vector<uint8_t>* saved = nullptr;
            for (auto& [offset, bytes] : lists)
                if (offset == at)
                    saved = &bytes;
            uint16_t capacity = cardfile::get_u16({ block, lf::kHeaderSize }, lf::kCapacity);
            if (saved) {
                std::memcpy(block + lf::kCapacity + 2, saved->data() + lf::kCapacity + 2, 2);
                std::memcpy(block, saved->data(), lf::kCapacity);
                std::memcpy(block + lf::kHeaderSize, saved->data() + lf::kHeaderSize, saved->size() - lf::kHeaderSize);
            } else {
                std::memset(block, 0, lf::kHeaderSize + 2);
            }
            cardfile::put_u16({ block, lf::kHeaderSize }, lf::kCapacity, capacity);
        }
    }
};

uint32_t position_of(void* handle) { return handle_u32(handle, cardfile::kHandlePosition); }

void go_to(void* handle, uint32_t position)
{
    uint32_t reported = 0;
    uint8_t status = 0;
    GOTO_CARDFILE_CARD(5, handle, position + 1, &reported, &status);
}

// Retrieves the card at the position, trying again while another user holds it.
uint8_t retrieve(void* handle)
{
    uint8_t status = 0;
    for (int attempt = 0; attempt < kLockedAttempts; ++attempt) {
        RETRIEVE_CARD(handle, &status);
        if (status != kLockedByOther)
            return status;
    }
    return status;
}

// Walks the cards from the start position. Returns the status and, when found, the position.
uint8_t walk(const Search& search, const cards::CardDesign& design, uint32_t* found)
{
    void* handle = search.handle;
    uint32_t count = handle_u32(handle, cardfile::kHandleCardCount);
    bool backwards = search.options & kBackwards;
    int64_t p = position_of(handle);
    auto step = [&] { p += backwards ? -1 : 1; };
    if (search.options & kAfterCurrent)
        step();
    for (uint32_t seen = 0;; ++seen) {
        if (p < 0 || p >= count)
            return kNotFound;
        go_to(handle, static_cast<uint32_t>(p));
        uint8_t status = retrieve(handle);
        if (status == kNoCardThere)
            return kNotFound;
        if (status != 1)
            return kNoCriteria;
        if (seen % kCardsBetweenDrains == 0)
            drain_message_queue();
        if (search.card_matches(design)) {
            *found = static_cast<uint32_t>(p);
            return kFound;
        }
        step();
    }
}

void find_card(void* handle, void* card, const uint8_t* names_list, uint16_t options, int32_t* number, uint8_t* status)
{
    auto example = cards::CardDesign::resolve(card);
    if (!example || example->is_unknown() || handle == nullptr || CHECK_CARDFILE_HANDLE(handle, 0) != 0) {
        store_status(status, kNoCriteria);
        return;
    }
    auto design = cards::CardDesign::of(kernel::near_of(handle_u32(handle, cardfile::kHandleDesign)));
    if (!design) {
        store_status(status, kNoCriteria);
        return;
    }
    uint32_t remembered = position_of(handle);

    Search search;
    search.handle = handle;
    search.options = options;
    std::vector<std::string> names = listed_names(names_list);
    auto objects = example->objects();
    for (size_t i = 1; i < objects.size(); ++i) {
        uint8_t kind = objects[i].kind();
        if (kind < dz::kPicture || kind > dz::kCardLink || !objects[i].has_variable())
            continue;
        auto criterion = example_value(*example, objects[i]);
        if (!criterion)
            continue;
        if (options & kUsingList) {
            if (std::find(names.begin(), names.end(), upper(objects[i].name())) == names.end())
                continue;
        } else if (is_empty_example(*criterion)) {
            continue;
        }
        auto in_record = record_object(*design, *criterion);
        if (!in_record)
            continue;
        search.criteria.push_back(std::move(*criterion));
        search.objects.push_back(*in_record);
    }
    if (search.criteria.empty()) {
        store_status(status, kNoCriteria);
        return;
    }
    SavedExample saved = SavedExample::of(*example);
    uint32_t found = 0;
    uint8_t result = walk(search, *design, &found);

    go_to(handle, remembered);
    uint8_t ignored = 0;
    if (remembered < handle_u32(handle, cardfile::kHandleCardCount))
        RETRIEVE_CARD(handle, &ignored);
    saved.restore(*example);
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
