// The exported list routines that address, insert, delete and replace items.
#include "runtime/tavlib.h"
#include "runtime/values/lists.h"

using namespace tav;
using namespace tav::list_format;

extern "C" {

void GET_LIST_INFO(const void* header, uint16_t* current, uint16_t* count)
{
    // A null header reports a current item of 0 and a count of 0.
    uint16_t index = 0;
    uint16_t n = 0;
    if (auto* h = static_cast<const uint8_t*>(header)) {
        index = get_u16(h + kCurrentIndex);
        n = get_u16(h + kCount);
    }
    // Only an index below the count becomes 1-based; an index at or past the count is passed
    // through as it is.
    if (current)
        *current = index < n ? static_cast<uint16_t>(index + 1) : index;
    if (count)
        *count = n;
}

int16_t INSERT_LIST_ITEM(uint16_t type_word, uint16_t capacity, void* list, uint16_t item)
{
    // Resolving with the default CellUse::Allocate gives a detached list its block here, so the
    // first insert into it can succeed.
    return resolve_list(type_word, capacity, list).insert_item(item) ? 1 : 0;
}

int16_t DELETE_LIST_ITEM(uint16_t type_word, uint16_t capacity, void* list, uint16_t item)
{
    return resolve_list(type_word, capacity, list).remove_item(item) ? 1 : 0;
}

int16_t REPLACE_LIST_VAR(const void* value, uint16_t type_word, uint16_t capacity, void* list, uint16_t item)
{
    return resolve_list(type_word, capacity, list).replace_item(item, static_cast<const uint8_t*>(value)) ? 1 : 0;
}

void* GET_LIST_DATA_PTR(uint16_t type_word, uint16_t capacity, void* list, uint16_t item)
{
    ListView view = resolve_list(type_word, capacity, list);
    // Nothing is padded here: for an item beyond the count, the pointer is at the end of the data,
    // which is the used bytes for numbers or the final zero of a text list.
    return view.data() + view.item_offset(item == 0 ? 1 : item);
}

void* GET_LIST_VARDATA_PTR(uint16_t type_word, uint16_t capacity, void* list, uint16_t item)
{
    ListView view = resolve_list(type_word, capacity, list);
    if (item == 0)
        item = 1;
    // The result of padding is ignored; if padding fails, item_offset still gives the end of the
    // data.
    view.pad_to(item);
    return view.data() + view.item_offset(item);
}

} // extern "C"
