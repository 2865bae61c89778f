/*
 * Decides how the variables of a card of one design reach a card of another. First it tries an
 * identical arrangement, comparing position by position only the objects that hold a variable. If
 * that fails, it pairs each stored object with the first object of the other design that has the
 * same form and a case-insensitive equal name. The pairs are recorded with the smaller width.
 * write_name_mapping then writes those pairs into the stored design's records.
 */
#include "runtime/cards/design_matching.h"

#include "platform/ascii.h"
#include "runtime/designs/variable_layout.h"

#include <algorithm>

namespace tav {

namespace {

using cards::CardDesign;
using cards::ObjectRecord;

// Card records and push buttons hold no variable and take no part in matching.
bool takes_part(const ObjectRecord& object) { return object.has_variable(); }

// Names and widths are not compared here, only the type and the two list bits.
bool same_form(const ObjectRecord& a, const ObjectRecord& b)
{
    return a.kind() == b.kind() && a.is_list() == b.is_list() && a.is_detached_list() == b.is_detached_list();
}

std::vector<ObjectRecord> participants(const CardDesign& design)
{
    std::vector<ObjectRecord> list = design.objects();
    std::erase_if(list, [](const ObjectRecord& o) { return !takes_part(o); });
    return list;
}

// Push buttons and card records are removed before the walk, so they may sit anywhere without
// breaking an identical arrangement.
bool identical_arrangement(const CardDesign& stored, const CardDesign& other)
{
    if (stored.data_area().size() != other.data_area().size())
        return false;
    std::vector<ObjectRecord> a = participants(stored);
    std::vector<ObjectRecord> b = participants(other);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!same_form(a[i], b[i]) || a[i].variable_offset() != b[i].variable_offset())
            return false;
    }
    return true;
}

} // namespace

DesignMapping match_designs(const CardDesign& stored, const CardDesign& other)
{
    DesignMapping mapping;
    // An identical arrangement returns with an empty variables list, because the caller copies the
    // whole data area.
    if (identical_arrangement(stored, other)) {
        mapping.match = DesignMatch::Identical;
        return mapping;
    }
    // A partner is never removed from the candidates, so two stored objects with the same name and
    // form would both map to the same object.
    std::vector<ObjectRecord> candidates = participants(other);
    for (const ObjectRecord& object : participants(stored)) {
        auto partner = std::find_if(candidates.begin(), candidates.end(), [&](const ObjectRecord& c) {
            return same_form(object, c) && ascii::equal_ignoring_case(object.name(), c.name());
        });
        if (partner == candidates.end())
            continue;
        // A check box group copies all of its bytes: one per eight check boxes.
        uint32_t bytes = std::min(cards::variable_width(object), cards::variable_width(*partner));
        // The width is the smaller of the two, clamped to fit the 16-bit field. For example, texts
        // of 20 and 30 give 20.
        mapping.variables.push_back({ object.design_offset(), partner->design_offset(), partner->variable_offset(),
            static_cast<uint16_t>(std::min<uint32_t>(bytes, 0xFFFF)) });
    }
    mapping.match = mapping.variables.empty() ? DesignMatch::Nothing : DesignMatch::Names;
    return mapping;
}

void write_name_mapping(const CardDesign& stored, const DesignMapping& mapping)
{
    // Entries are found by the stored object's design offset. Objects without a variable keep
    // their words untouched, and participants without an entry get three zeros.
    for (ObjectRecord object : stored.objects()) {
        if (!takes_part(object))
            continue;
        auto found = std::find_if(mapping.variables.begin(), mapping.variables.end(),
            [&](const MappedVariable& v) { return v.stored_object == object.design_offset(); });
        if (found == mapping.variables.end())
            object.set_name_mapping(0, 0, 0);
        else
            object.set_name_mapping(found->other_object, found->other_variable, found->bytes);
    }
}

} // namespace tav
