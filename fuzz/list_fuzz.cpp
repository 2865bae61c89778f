// Feeds arbitrary bytes to the readers of texts and lists: as a typed text to STRING2NUMBER and
// VAR2STRING, as a number's bytes to VAR2STRING with any format word, and as a list block (header and
// items as a cardfile or another program may have left them) to the list readers and changes.
#include "runtime/tavlib.h"
#include "runtime/values/lists.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace tav;

namespace {

constexpr uint8_t kNumberTypes[] = { 4, 5, 6 };

void texts_and_numbers(const uint8_t* data, size_t size)
{
    // A text ends with a zero byte; its tab marks are whole, so two more zeros follow.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.append(3, '\0');
    for (uint8_t type : kNumberTypes) {
        uint8_t value[8] = {};
        STRING2NUMBER(type, value, text.c_str());
        char out[96];
        VAR2STRING(type, static_cast<uint16_t>(size * 257u), value, sizeof out, out);
    }
    char copy[40];
    VAR2STRING(7, 0, text.data(), sizeof copy, copy);

    if (size >= 10) {
        uint16_t format = static_cast<uint16_t>(data[8] | (data[9] << 8));
        for (uint8_t type : kNumberTypes) {
            char out[128];
            VAR2STRING(type, format, data, static_cast<uint16_t>(1 + data[0] % 127), out);
        }
    }
}

void list_block(const uint8_t* data, size_t size)
{
    if (size < 6)
        return;
    uint8_t type = static_cast<uint8_t>(4 + data[0] % 4);
    uint16_t capacity = static_cast<uint16_t>(data[1] | (data[2] << 8));
    uint16_t item = static_cast<uint16_t>(data[3] % 64);
    uint8_t operation = data[4];
    data += 5;
    size -= 5;

    auto* block = static_cast<uint8_t*>(TAVALLOC(static_cast<uint32_t>(size + 1)));
    if (!block)
        return;
    std::memcpy(block, data, size);
    uint16_t header_word = make_type_word(type, StorageKind::Header);

    uint16_t current = 0, count = 0;
    GET_LIST_INFO(block, &current, &count);
    ListView view = resolve_list(header_word, capacity, block);
    for (uint16_t i = 0; i < 8; ++i) {
        auto bytes = view.item_bytes(static_cast<uint16_t>(item + i));
        char out[300];
        if (type == 7 && !bytes.empty()) {
            std::string text(bytes.begin(), bytes.end());
            text.append(3, '\0');
            VAR2STRING(7, 0, text.data(), sizeof out, out);
        } else if (bytes.size() == number_width(type)) {
            VAR2STRING(type, 0x10, bytes.data(), sizeof out, out);
        }
    }
    GET_LIST_DATA_PTR(header_word, capacity, block, item);

    const char value[] = "replaced\t\x01\x02 text\0\0\0";
    switch (operation % 5) {
    case 0: INSERT_LIST_ITEM(header_word, capacity, block, item); break;
    case 1: DELETE_LIST_ITEM(header_word, capacity, block, item); break;
    case 2: REPLACE_LIST_VAR(value, header_word, capacity, block, item); break;
    case 3: GET_LIST_VARDATA_PTR(header_word, capacity, block, item); break;
    case 4: {
        // Copied into a detached list of its own, which then is read back.
        auto* cell = static_cast<uint8_t*>(TAVALLOC(list_format::kCellSize));
        uint16_t cell_word = make_type_word(type, StorageKind::Cell);
        uint16_t room = static_cast<uint16_t>(operation);
        SET_LIST_PARAM(cell_word, room, cell, header_word, capacity, block);
        resolve_list(cell_word, room, cell).item_bytes(item);
        free_detached_list(cell);
        TAVDEALLOC(cell);
        break;
    }
    }
    view.item_offset(item);
    TAVDEALLOC(block);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1)
        texts_and_numbers(data + 1, size - 1);
    else
        list_block(data + 1, size - 1);
    return 0;
}
