// Card designs from outside: a cardfile carries the design of its cards, and the run time reads,
// clears and copies cards of that design. The input is taken as a stored design with its data area,
// loaded as a cardfile loads one; every reader must refuse or bound what does not fit, and clearing
// and copying must stay inside the blocks they were given.
#include "fuzz/stored_design.h"
#include "platform/kernel/segments.h"
#include "runtime/cards/design_matching.h"
#include "runtime/designs/coding.h"
#include "runtime/designs/design_builder.h"
#include "runtime/designs/design_reader.h"
#include "runtime/designs/variable_layout.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace cards;

// A design of the program's own, to copy to and from by names.
void* program_card()
{
    static void* card = [] {
        DesignBuilder b("Program");
        b.add_number(design::kNumber2Billion, "A");
        b.add_text("B", 20);
        b.add_number_list(design::kNumber32767, "C", 8, ListForm::Inline);
        b.add_number_list(design::kNumber32767, "D", 30, ListForm::Detached);
        b.add_text_list("E", 40, ListForm::Detached);
        b.add_check_boxes("F", { "1", "2", "3", "4", "5", "6", "7", "8", "9" }, BoxKind::CheckBoxes, 3);
        b.add_card_link("G", "Link");
        return b.build_in_block();
    }();
    return card;
}

void read_everything(void* card)
{
    std::optional<CardDesign> d = CardDesign::of(card);
    if (!d)
        return;
    volatile size_t sink = 0;
    sink = sink + d->name().size() + d->arrangement_holds();
    for (const ObjectRecord& object : d->objects()) {
        sink = sink + object.name().size() + d->variable(object).size();
        sink = sink + (LC_GET_DESC_BOUND(0x011E, card, object.bytes()) != nullptr);
        if (auto* v = static_cast<uint8_t*>(LC_CARD_GET_DATA_PTR(card, object.bytes())))
            sink = sink + v[0];
        if (object.kind() == design::kText && (object.flags() & design::kInitialValue))
            sink = sink + (d->binding_at(object.extra_offset()).has_value());
    }
    for (const Binding& b : d->bindings())
        sink = sink + b.type() + b.target();
    for (const DisplayEntry& e : d->display_entries()) {
        sink = sink + e.text().size() + e.label().size() + e.box_labels().size();
        if (auto r = e.rect())
            sink = sink + static_cast<size_t>(r->height);
    }
    uint16_t w = 0, h = 0;
    GET_CARD_DIM(card, &w, &h);
    sink = sink + w + h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < design::kHeaderSize)
        return 0;
    void* card = stored_design::load(data, size);
    void* twin = stored_design::load(data, size);
    if (!card || !twin) {
        TAVDEALLOC(card);
        TAVDEALLOC(twin);
        return 0;
    }

    read_everything(card);
    DO_CLEAR_CARD(card);
    read_everything(card);

    // Copies by arrangement (a card of the same design) and by names (the program's design).
    COPY_CARD_TO_CARD(twin, card);
    COPY_CARD_TO_CARD(program_card(), card);
    COPY_CARD_TO_CARD(card, program_card());
    if (std::optional<CardDesign> d = CardDesign::of(card)) {
        if (std::optional<CardDesign> p = CardDesign::of(program_card()))
            tav::write_name_mapping(*d, tav::match_designs(*d, *p));
    }

    // A list card holding copies of the card.
    auto* list = static_cast<uint8_t*>(TAVALLOC(17));
    if (list) {
        ASSIGN_CARD_TO_CARD(0, list, 1, 0x10, card, 0);
        ASSIGN_CARD_TO_CARD(0, list, 3, 0x10, twin, 0);
        INSERT_LISTCARD_PTR(list, 1);
        ASSIGN_CARD_TO_CARD(0x10, twin, 0, 0, list, 2);
        read_everything(GET_LISTCARD_PTR(list, 4));
        uint16_t first = 0, count = 0;
        GET_LISTCARD_INFO(list, &first, &count);
        for (uint16_t n = count; n > 0; --n)
            DELETE_LISTCARD_PTR(list, n);
        TAVDEALLOC(list);
    }

    DO_CLEAR_CARD(program_card());
    DO_CLEAR_CARD(twin);
    DO_CLEAR_CARD(card);
    TAVDEALLOC(twin);
    TAVDEALLOC(card);
    return 0;
}
