#include "runtime/cards/card_records.h"

#include "runtime/designs/coding.h"
#include "runtime/designs/object_variables.h"
#include "runtime/designs/variable_layout.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <cstring>

namespace tav {

namespace {

using cards::Binding;
using cards::CardDesign;
using cards::ObjectRecord;
namespace iv = cards::design::initial_value_binding;

// A single text's template: the characters the user sees at first, without the bytes 8 that mark the
// fixed ones, cut to what the variable holds with its zero.
void apply_text_template(std::span<uint8_t> variable, const Binding& binding)
{
    if (variable.empty() || binding.length() <= iv::kTemplate)
        return;
    std::span<const uint8_t> source = binding.span().subspan(iv::kTemplate);
    size_t out = 0;
    for (size_t i = 0; i < source.size() && source[i] != 0 && out + 1 < variable.size(); ++i) {
        if (source[i] == iv::kFixedMarker) {
            if (++i == source.size() || source[i] == 0)
                break;
        }
        variable[out++] = source[i];
    }
    variable[out] = 0;
}

// A text list's initial items: m bytes of item data (the last of them the final zero), where m is
// the smaller of the items the binding carries and the list's declared length.
void apply_list_items(std::span<uint8_t> list, const ObjectRecord& object, const Binding& binding)
{
    if (binding.length() <= iv::kListItems || list.size() < cards::kListHeaderSize)
        return;
    uint32_t m = std::min<uint32_t>(static_cast<uint32_t>(binding.length() - iv::kListItems), object.declared_length());
    m = std::min<uint32_t>(m, static_cast<uint32_t>(list.size() - cards::kListHeaderSize));
    if (m == 0)
        return;
    uint8_t* header = list.data();
    cards::put_u16(header + cards::list_header::kUsedBytes, static_cast<uint16_t>(m));
    cards::put_u16(header + cards::list_header::kCount, cards::get_u16(binding.bytes() + iv::kListCount));
    std::memcpy(header + cards::kListHeaderSize, binding.bytes() + iv::kListItems, m - 1);
    header[cards::kListHeaderSize + m - 1] = 0;
}

} // namespace

void clear_card(const CardDesign& design)
{
    std::vector<ObjectRecord> objects = design.objects();

    for (const ObjectRecord& object : objects) {
        if (!object.has_variable() || !object.is_list())
            continue;
        // FIXME: a text list whose object allows embedded objects (option 0x0800) has them released
        // here (CLEAR_CARD_LIST_OLE), before a detached list's block is freed, once embedded objects exist.
        if (object.is_detached_list())
            cards::release_list_block(design.list_cell(object), design.base());
    }

    std::span<uint8_t> area = design.data_area();
    std::fill(area.begin(), area.end(), uint8_t { 0 });

    for (const ObjectRecord& object : objects) {
        if (!object.has_variable())
            continue;
        std::span<uint8_t> variable = design.variable(object);
        if (variable.empty())
            continue;
        bool inline_list = object.is_list() && !object.is_detached_list();
        if (inline_list)
            cards::put_u16(variable, cards::list_header::kCapacity, cards::list_capacity_word(object));
        if (object.kind() != cards::design::kText || !(object.flags() & cards::design::kInitialValue))
            continue;
        // The initial value is found through the object's extra offset whatever the binding's type.
        std::optional<Binding> binding = design.binding_at(object.extra_offset());
        if (!binding)
            continue;
        if (!object.is_list())
            apply_text_template(variable, *binding);
        else if (inline_list)
            apply_list_items(variable, object, *binding);
    }
}

} // namespace tav

extern "C" {

void DO_CLEAR_CARD(void* card)
{
    if (std::optional<cards::CardDesign> design = cards::CardDesign::resolve(card))
        tav::clear_card(*design);
}

// The blocks a clear frees are those the card owns; a block shared with another card's list is left
// to that card, so that its list stays readable.
void CLEAR_CARD_VAR(void* card) { DO_CLEAR_CARD(card); }

} // extern "C"
