/*
 * Works out the byte widths of object variables and list data from an object record's kind, flags,
 * declared length and list capacity, and hands the full variable width to the library's
 * object_variable_width.
 */
#include "runtime/designs/variable_layout.h"

#include "runtime/designs/design_reader.h"
#include "runtime/values/value_types.h"

#include <algorithm>

namespace cards {

uint16_t scalar_width(uint8_t kind)
{
    switch (kind) {
    case design::kNumber32767: return 2;
    case design::kPicture:
    case design::kNumber2Billion: return 4;
    case design::kDecimal:
    case design::kFurtherField:
    case design::kPlainObject9:
    case design::kPlainObject10: return 8;
    case design::kCheckBoxGroup: return 1;
    case design::kCardLink: return 88;
    default: return 0;
    }
}

uint16_t list_item_width(uint8_t kind) { return kind == design::kText ? 1 : tav::number_width(kind); }

uint32_t list_data_room(const ObjectRecord& object)
{
    // A text list declared as 300 bytes gets 300. A number list of 50 two-byte items gets 100.
    // Either is then cut to kMaxListData.
    uint32_t room = object.kind() == design::kText
        ? object.declared_length()
        : static_cast<uint32_t>(object.list_capacity()) * list_item_width(object.kind());
    return std::min(room, kMaxListData);
}

uint16_t list_capacity_word(const ObjectRecord& object)
{
    return object.kind() == design::kText ? object.declared_length() : object.list_capacity();
}

uint32_t variable_width(const ObjectRecord& object)
{
    if (!object.has_variable())
        return 0;
    // The record's fields are copied into the library's description, so one routine sizes every
    // variable.
    tav::ObjectVariable v;
    v.type = object.kind();
    v.is_list = object.is_list();
    v.detached = object.is_detached_list();
    v.declared_length = object.declared_length();
    v.list_capacity = object.list_capacity();
    v.box_count = object.boxes_in_group();
    v.check_boxes = object.flags() & design::kCheckBoxes;
    return tav::object_variable_width(v);
}

} // namespace cards
