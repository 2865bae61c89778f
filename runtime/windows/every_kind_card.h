// A card with one object of every kind (and display texts and a display picture), in rows: the card
// that the display's screenshot, its benchmark and its fuzz target start from. `copies` repeats the
// rows further down, 13 objects each. The card lives in a block of the run time's memory (TAVDEALLOC
// frees it); null when there is no memory.
#pragma once

#include "runtime/designs/coding.h"
#include "runtime/designs/design_builder.h"
#include "runtime/tavlib.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace windows {

inline void* every_kind_card(int copies = 1)
{
    using namespace cards;
    using Object = DesignBuilder::Object;
    DesignBuilder d("Every");
    // Each copy gets a band 200 high starting at y 10 + 200 × c, and the card adds 20. For
    // example, copies = 2 gives height 420, with the second band at y 210.
    d.set_card_size(600, static_cast<uint16_t>(200 * copies + 20));
    // Records an object whose add call takes no position, so its rectangle can be written into its
    // record after the card is built.
    struct Later {
        size_t index;
        int16_t x, y;
        uint16_t w, h;
    };
    std::vector<Later> places;
    std::vector<size_t> number_lists, text_lists, links;
    for (int c = 0; c < copies; ++c) {
        auto y0 = static_cast<int16_t>(10 + 200 * c);
        // The copy number is appended to every name to keep names distinct across copies, such as
        // "Amount0" and "Amount1".
        std::string n = std::to_string(c);
        // at reads y0 and n by reference and is only called within the iteration that sets them.
        auto at = [&](uint8_t kind, const char* name, int16_t x, int dy, uint16_t w, uint16_t h) {
            Object o;
            o.kind = kind, o.name = name + n, o.x = x, o.y = static_cast<int16_t>(y0 + dy), o.width = w, o.height = h;
            return o;
        };
        d.add_display_text({ 10, static_cast<int16_t>(y0 + 3), 110, 16 }, "Amount, count:");
        Object amount = at(design::kNumber2Billion, "Amount", 120, 0, 90, 22);
        amount.kind_word = design::kFormat2 | (2 << 8);
        d.add_object(amount);
        d.add_object(at(design::kNumber32767, "Count", 220, 0, 50, 22));
        Object rate = at(design::kDecimal, "Rate", 284, 0, 70, 16);
        rate.kind_word = 3 << 8;
        rate.flags = design::kFramed;
        d.add_object(rate);
        Object name = at(design::kText, "Name", 370, 0, 120, 22);
        name.kind_word = 20;
        d.add_object(name);
        d.add_object(at(design::kFurtherField, "Further", 500, 0, 80, 22));
        d.add_object(at(design::kPlainObject9, "Plain", 0, 0, 0, 0));

        Object draws = at(design::kNumber32767, "Draws", 10, 35, 80, 90);
        draws.flags = design::kListVariable;
        draws.options = design::kShownAsList | design::kVerticalScroll;
        draws.capacity = 10;
        // Indices of list objects are kept so that their variables can be filled once the card
        // exists.
        number_lists.push_back(d.add_object(draws));
        Object games = at(design::kText, "Games", 100, 35, 110, 90);
        games.flags = design::kListVariable | design::kFramed;
        games.options = design::kShownAsList;
        games.kind_word = 80;
        text_lists.push_back(d.add_object(games));
        Object pick = at(design::kNumber32767, "Pick", 220, 35, 90, 100);
        pick.flags = design::kListVariable;
        pick.options = design::kDropDown | design::kShownAsList;
        pick.capacity = 10;
        number_lists.push_back(d.add_object(pick));

        places.push_back({ d.add_check_boxes("Bonus" + n, { "Bonus", "Extra", "Joker" }, BoxKind::CheckBoxes), 330,
            static_cast<int16_t>(y0 + 35), 90, 18 });
        places.push_back({ d.add_check_boxes("Game" + n, { "Pick 5", "Pick 6" }, BoxKind::RadioButtons, 2), 330,
            static_cast<int16_t>(y0 + 105), 80, 18 });
        size_t link = d.add_card_link("Next" + n, "&Next card");
        links.push_back(link);
        places.push_back({ link, 10, static_cast<int16_t>(y0 + 140), 100, 26 });
        places.push_back({ d.add_push_button("Ok" + n, "&OK", 0), 120, static_cast<int16_t>(y0 + 140), 80, 26 });
        d.add_object(at(design::kPicture, "Logo", 500, 35, 80, 60));
        d.add_display_picture({ 500, static_cast<int16_t>(y0 + 110), 80, 40 }, 0);
        d.add_display_text({ 230, static_cast<int16_t>(y0 + 145), 90, 36 }, std::string("Two lines:\n\rsecond"));
    }
    // The whole card is built into one runtime block. Null means no memory, and nothing is
    // patched.
    auto* card = static_cast<uint8_t*>(d.build_in_block());
    if (!card)
        return nullptr;
    // Variables are found from the data area, whose offset is the word at kDataOffset, plus each
    // record's kVariable word.
    uint8_t* data = card + get_u16(card + design::kDataOffset);
    for (const Later& p : places) {
        uint8_t* record = card + design::object_offset(p.index);
        put_u16(record + design::object::kX, static_cast<uint16_t>(p.x));
        put_u16(record + design::object::kY, static_cast<uint16_t>(p.y));
        put_u16(record + design::object::kWidth, p.w);
        put_u16(record + design::object::kHeight, p.h);
        // After a check-box group is placed, the first byte of its variable is set to 1. Push
        // buttons also get the framed flag.
        if (record[design::object::kKind] == design::kCheckBoxGroup)
            data[get_u16(record + design::object::kVariable)] = 1;
        if (record[design::object::kKind] == design::kPushButton)
            record[design::object::kFlags] |= design::kFramed;
    }
    for (size_t index : number_lists) {
        uint8_t* list = data + get_u16(card + design::object_offset(index) + design::object::kVariable);
        // Each number list receives items 1 to 6 with the values 7, 14, …, 42.
        for (int16_t k = 1; k <= 6; ++k) {
            auto v = static_cast<int16_t>(k * 7);
            REPLACE_LIST_VAR(&v, 0x0205, 10, list, static_cast<uint16_t>(k));
        }
    }
    for (size_t index : text_lists) {
        uint8_t* list = data + get_u16(card + design::object_offset(index) + design::object::kVariable);
        const char* items[] = { "Lotto 6/49", "Euro 5/50", "Pick 3" };
        // Each text list receives the three strings as items 1 to 3, with 80 passed as the length,
        // the same as games.kind_word.
        for (uint16_t k = 0; k < 3; ++k)
            REPLACE_LIST_VAR(items[k], 0x0207, 80, list, static_cast<uint16_t>(k + 1));
    }
    for (size_t index : links) {
        // Every card link gets the same identifier bytes and the text "Next".
        const uint8_t id[8] = { 1, 0, 0, 0, 2, 0, 0, 0 };
        SET_CARD_LINK(data + get_u16(card + design::object_offset(index) + design::object::kVariable), id, "Next");
    }
    int32_t amount = 1234567;
    // Starting values go into the variables of the records at indices 1 and 4. The string is
    // copied with its terminating zero, 7 bytes in all.
    std::memcpy(data + get_u16(card + design::object_offset(1) + design::object::kVariable), &amount, 4);
    std::memcpy(data + get_u16(card + design::object_offset(4) + design::object::kVariable), "Dravik", 7);
    return card;
}

} // namespace windows
