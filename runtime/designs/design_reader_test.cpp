/*
 * Tests for the card descriptor readers and the runtime routines built on them. Each test
 * assembles a design with DesignBuilder and reads it through CardDesign in one of two ways: from
 * an allocated block through of(), which needs a registered block, or from a plain byte vector
 * through over(). Damage cases edit single header or list fields and then check which parts the
 * readers still hand out. Later tests call LC_CARD_GET_DATA_PTR, ALLOC_CARDDESC_LIST,
 * LC_GET_DESC_BOUND and GET_CARD_DIM with raw pointers to records inside a block card, and then
 * check the line-unit conversions and the variable widths that the data-area layout relies on.
 */
#include "runtime/designs/coding.h"
#include "runtime/designs/design_builder.h"
#include "runtime/designs/design_reader.h"
#include "runtime/designs/line_units.h"
#include "runtime/designs/variable_layout.h"
#include "runtime/tavlib.h"

#include "platform/kernel/segments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using namespace cards;

// A design in a block of its own, freed at the end of the test.
class BlockCard {
public:
    // The destructor frees the block with TAVDEALLOC, so copying is deleted: two copies would free
    // the same block twice.
    explicit BlockCard(const DesignBuilder& builder) : m_card(static_cast<uint8_t*>(builder.build_in_block())) { }
    // Copying raw bytes into a block of exactly their size lets a test damage a design and still
    // have of() bound it by a real block.
    explicit BlockCard(const std::vector<uint8_t>& bytes)
        : m_card(static_cast<uint8_t*>(TAVALLOC(static_cast<uint32_t>(bytes.size()))))
    {
        std::memcpy(m_card, bytes.data(), bytes.size());
    }
    ~BlockCard() { TAVDEALLOC(m_card); }
    BlockCard(const BlockCard&) = delete;
    BlockCard& operator=(const BlockCard&) = delete;

    uint8_t* get() const { return m_card; }
    // A raw pointer to record `index`, for routines that take a record address rather than an
    // ObjectRecord.
    uint8_t* object(size_t index) const { return m_card + design::object_offset(index); }
    // Dereferences of() unchecked, so only cards known to be readable go through here; tests that
    // expect refusal call of() themselves.
    CardDesign design() const { return *CardDesign::of(m_card); }

private:
    uint8_t* m_card;
};

// A card of every part: fields, lists, a check box group, a link, a push button, bindings and texts.
DesignBuilder sample_builder(size_t* amount = nullptr, size_t* boxes = nullptr, size_t* button = nullptr)
{
    // The add_* calls return record indexes, and index 0 is the card record. So the six objects
    // here are records 1 to 6, and objects() returns seven.
    DesignBuilder b("Sample");
    b.set_card_size(300, 200);
    size_t a = b.add_number(design::kNumber2Billion, "Amount", design::kRightAligned, 2);
    b.add_text("Title", 31);
    b.add_number_list(design::kNumber32767, "Draws", 10, ListForm::Inline);
    size_t g = b.add_check_boxes("Days", { "Mo", "Tu", "We" }, BoxKind::CheckBoxes, 3);
    b.add_card_link("Next", "&Next card");
    size_t p = b.add_push_button("Ok", "OK");
    // The three bindings are added in the order the test expects to read them back: the event
    // binding on Amount, the font binding on the button, then the display text's font binding.
    b.add_event_binding(a, design::event_binding::kOnChange, "AMOUNTPROC");
    b.add_font_binding(p, FontPlace::Cardfile);
    size_t hello = b.add_display_text({ 10, 20, 100, 16 }, "Hello");
    b.add_display_font_binding(hello, FontPlace::Resource, 0x1234);
    if (amount)
        *amount = a;
    if (boxes)
        *boxes = g;
    if (button)
        *button = p;
    return b;
}

TEST(CardDesignReader, ReadsBackWhatTheBuilderAssembled)
{
    size_t amount = 0, boxes = 0, button = 0;
    BlockCard card(sample_builder(&amount, &boxes, &button));
    CardDesign d = card.design();

    EXPECT_TRUE(d.arrangement_holds());
    EXPECT_EQ(d.name(), "Sample");
    EXPECT_EQ(d.object_count(), 7);
    // The check box group, the link and the push button each get a label entry, and "Hello" is the
    // fourth entry. All four follow the seven counted records.
    EXPECT_EQ(d.entry_count(), 7 + 4) << "three object labels and one display text";
    EXPECT_EQ(d.binding_offset(), design::object_offset(7));
    EXPECT_TRUE(d.flags() & design::kDesignMark);
    EXPECT_EQ(d.card_width(), 300);
    EXPECT_EQ(d.card_height(), 200);

    std::vector<ObjectRecord> objects = d.objects();
    ASSERT_EQ(objects.size(), 7u);
    EXPECT_EQ(objects[0].kind(), design::kCardRecord);
    EXPECT_EQ(objects[amount].name(), "Amount");
    EXPECT_EQ(objects[amount].kind_word(), 0x0201);

    // Variables follow each other in record order; the push button keeps its close code instead.
    EXPECT_EQ(objects[1].variable_offset(), 0);
    // Worked layout: Amount takes 4 bytes, Title 31, Draws an inline list of 10 two-byte numbers
    // with a 16-byte head (36), Days 1 and the link 88, for a data area of 160 bytes.
    EXPECT_EQ(objects[2].variable_offset(), 4);
    EXPECT_EQ(objects[3].variable_offset(), 4 + 31);
    EXPECT_EQ(objects[4].variable_offset(), 4 + 31 + 16 + 20);
    EXPECT_EQ(objects[5].variable_offset(), 4 + 31 + 16 + 20 + 1);
    EXPECT_EQ(objects[button].variable_offset(), 1);
    EXPECT_EQ(d.data_area().size(), 4u + 31 + 36 + 1 + 88);
    // An inline list keeps its head at the start of its own variable, so the capacity is read
    // straight from the data area.
    EXPECT_EQ(get_u16(d.variable(objects[3]), list_header::kCapacity), 10) << "inline lists carry their capacity";

    std::vector<Binding> bindings = d.bindings();
    ASSERT_EQ(bindings.size(), 3u);
    EXPECT_EQ(bindings[0].type(), design::kEventBinding);
    EXPECT_EQ(bindings[0].target(), objects[amount].design_offset());
    // bounded_text stops at the first zero, so the rest of the binding's bytes do not end up in
    // the name.
    EXPECT_EQ(bounded_text(bindings[0].span().subspan(design::event_binding::kProcName)), "AMOUNTPROC");
    EXPECT_EQ(bindings[1].length(), design::font_binding::kLength);
    EXPECT_TRUE(objects[button].options() & design::kFontBound);

    std::vector<DisplayEntry> entries = d.display_entries();
    ASSERT_EQ(entries.size(), 4u);
    // An object's extra offset counts from the start of the display list, which is what
    // display_entry_at expects.
    std::optional<DisplayEntry> labels = d.display_entry_at(objects[boxes].extra_offset());
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->flags(), design::kCheckBoxLabels);
    EXPECT_EQ(labels->box_labels(), (std::vector<std::string_view> { "Mo", "Tu", "We" }));
    std::optional<DisplayEntry> ok = d.display_entry_at(objects[button].extra_offset());
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->label(), "OK");
    EXPECT_TRUE(ok->is_object_extra());
    // Entries 0 to 2 are labels referred to from records; only the display text stands on its own
    // and is painted.
    EXPECT_FALSE(entries[3].is_object_extra());
    EXPECT_EQ(entries[3].text(), "Hello");
    EXPECT_EQ(entries[3].rect()->y, 20);
    EXPECT_TRUE(entries[3].flags() & design::kFontBoundEntry);
    // A display entry's binding uses the entry's design offset as its target, in the same way that
    // object bindings use a record's offset.
    EXPECT_EQ(bindings[2].target(), entries[3].design_offset()) << "a display text's own font";
    EXPECT_EQ(get_u16(bindings[2].bytes() + design::font_binding::kResourceRecord), 0x1234);
}

TEST(CardDesignReader, CardWithoutDisplayEntriesHasItsDataRightAfterTheBindingEndMark)
{
    // One number and the card record give two records. With no bindings, the binding list is only
    // its two-byte end mark, and with no entries the display list has no length, so the data area
    // starts right after the end mark.
    DesignBuilder b("Bare");
    b.add_number(design::kNumber32767, "N");
    BlockCard card(b);
    CardDesign d = card.design();
    EXPECT_TRUE(d.arrangement_holds());
    EXPECT_EQ(d.entry_count(), d.object_count()) << "nothing to paint";
    EXPECT_TRUE(d.display_entries().empty());
    EXPECT_EQ(d.binding_offset(), design::object_offset(2));
    EXPECT_EQ(get_u16(card.get() + d.binding_offset()), design::kBindingListEnd);
    EXPECT_EQ(d.display_offset(), d.binding_offset() + 2);
    EXPECT_EQ(d.data_offset(), d.display_offset());
}

// Each case damages one field of a good design; the readers must hand out only what still fits.
TEST(CardDesignReader, RefusesPartsThatDoNotFitTheDesign)
{
    // The reference view gives the offsets of the first binding and the first entry, so each
    // damage lambda can change exactly one length word (at offset 2 of each head).
    std::vector<uint8_t> good = sample_builder().build();
    const CardDesign reference = *CardDesign::over(good);
    const uint16_t first_binding = reference.binding_offset();
    const uint16_t first_entry = reference.display_offset();

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        size_t objects, bindings, entries;
    };
    // Expected counts per case: a binding of length 0 or one too long ends the binding walk at
    // once, but entries are still found through the display offset. An entry count below the
    // object count leaves no entries. A data offset inside the records leaves only the card record
    // and cuts off both lists.
    std::vector<Case> cases = {
        { "object count beyond the design", [](auto& b) { b[design::kObjectCount] = 200; }, 7, 3, 0 },
        { "binding of length 0", [&](auto& b) { put_u16(b.data() + first_binding + 2, 0); }, 7, 0, 4 },
        { "binding running into the data area", [&](auto& b) { put_u16(b.data() + first_binding + 2, 0xF000); }, 7, 0,
            4 },
        { "display entry past the data offset", [&](auto& b) { put_u16(b.data() + first_entry + 2, 0x4000); }, 7, 3,
            0 },
        { "display entry shorter than its head", [&](auto& b) { put_u16(b.data() + first_entry + 2, 3); }, 7, 3, 0 },
        { "entry count below object count", [](auto& b) { b[design::kEntryCount] = 2; }, 7, 3, 0 },
        { "data offset inside the object records", [](auto& b) { put_u16(b.data() + design::kDataOffset, 0x70); }, 1, 0,
            0 },
        { "binding offset past the end", [](auto& b) { put_u16(b.data() + design::kBindingOffset, 0xFFF0); }, 7, 0, 4 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::optional<CardDesign> d = CardDesign::over(bytes);
        // The header itself stays readable in every case, so over() still succeeds; only the parts
        // that no longer fit disappear.
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d->objects().size(), c.objects) << c.what;
        EXPECT_EQ(d->bindings().size(), c.bindings) << c.what;
        EXPECT_EQ(d->display_entries().size(), c.entries) << c.what;
        EXPECT_FALSE(d->arrangement_holds()) << c.what;
    }
}

TEST(CardDesignReader, BoundsTheDescriptorByItsBlockAndItsTotalSize)
{
    std::vector<uint8_t> bytes = sample_builder().build();
    const uint16_t total = static_cast<uint16_t>(bytes.size());

    // A total size larger than the block is cut to the block.
    put_u16(bytes.data() + design::kTotalSize, 0xFFFF);
    BlockCard card(bytes);
    CardDesign d = card.design();
    // The block may be larger than the bytes asked for, so the extent is checked against
    // TAVMEMSIZE and the true size rather than compared for equality.
    EXPECT_LE(d.size(), TAVMEMSIZE(card.get()));
    EXPECT_GE(d.size(), total);

    // A data offset beyond the end leaves no data area, and no variable is handed out.
    put_u16(card.get() + design::kDataOffset, 0xFFF0);
    d = card.design();
    EXPECT_TRUE(d.data_area().empty());
    for (const ObjectRecord& o : d.objects())
        EXPECT_TRUE(d.variable(o).empty());

    // A block that cannot hold a card header is no card; neither is memory outside any block.
    void* tiny = TAVALLOC(16);
    EXPECT_FALSE(CardDesign::of(tiny));
    TAVDEALLOC(tiny);
    // Stack memory lies in no registered block, so of() refuses it whatever it holds.
    uint8_t stack[64] = {};
    EXPECT_FALSE(CardDesign::of(stack));
    // The block is large enough, but the total-size word alone now says the card cannot hold its
    // own header.
    put_u16(card.get() + design::kTotalSize, 0x10);
    EXPECT_FALSE(CardDesign::of(card.get())) << "a total size below the header";
}

TEST(CardDesignReader, UnknownCardsAreFollowedAndLoopsEnd)
{
    BlockCard real(sample_builder());
    // Both unknown cards are minimal blocks. Only their flags, total size and data offset are set
    // before the targets are written.
    auto* a = static_cast<uint8_t*>(TAVALLOC(design::kUnknownCardSize));
    auto* b = static_cast<uint8_t*>(TAVALLOC(design::kUnknownCardSize));
    for (uint8_t* u : { a, b }) {
        put_u16(u + design::kFlags, design::kUnknownCard);
        put_u16(u + design::kTotalSize, design::kUnknownCardSize);
        put_u16(u + design::kDataOffset, design::kUnknownTarget);
    }
    EXPECT_FALSE(CardDesign::resolve(a)) << "an unknown card without a card";
    // follow() still returns the unknown card itself as the last card of its chain, while
    // resolve() refuses because no real card was reached.
    EXPECT_EQ(CardDesign::follow(a)->base(), a);

    // Targets are stored as far pointers made with far_of, giving the chain a to b to the real
    // card.
    put_u32(a + design::kUnknownTarget, kernel::far_of(b));
    put_u32(b + design::kUnknownTarget, kernel::far_of(real.get()));
    EXPECT_EQ(CardDesign::resolve(a)->base(), real.get()) << "a chain of unknown cards";

    // Now a and b name each other; resolve() must detect the loop and return empty instead of
    // walking forever.
    put_u32(b + design::kUnknownTarget, kernel::far_of(a));
    EXPECT_FALSE(CardDesign::resolve(a)) << "unknown cards naming each other";
    TAVDEALLOC(a);
    TAVDEALLOC(b);
}

TEST(CardDesignRoutines, DataPointerOfFieldsAndDetachedLists)
{
    DesignBuilder b("Lists");
    size_t number = b.add_number(design::kDecimal, "Rate");
    size_t inline_list = b.add_number_list(design::kNumber2Billion, "Inline", 5, ListForm::Inline);
    size_t detached = b.add_number_list(design::kNumber32767, "Draws", 2500, ListForm::Detached);
    size_t texts = b.add_text_list("Notes", 400, ListForm::Detached);
    BlockCard card(b);
    // Expected addresses are computed from the builder's variable offsets added to the data-area
    // start, independently of the reader.
    uint8_t* data = card.get() + card.design().data_offset();

    EXPECT_EQ(LC_CARD_GET_DATA_PTR(card.get(), card.object(number)), data + b.variable_offset(number));
    EXPECT_EQ(LC_CARD_GET_DATA_PTR(card.get(), card.object(inline_list)), data + b.variable_offset(inline_list));

    // A detached list gets its block on first use, sized by its capacity, and keeps it.
    uint8_t* cell = data + b.variable_offset(detached);
    // The first call on a detached list allocates its block, sets kCellHasBlock in the cell and
    // stores the block's far pointer there. The block holds a 16-byte head plus 2 bytes for each
    // of the 2500 numbers.
    auto* block = static_cast<uint8_t*>(LC_CARD_GET_DATA_PTR(card.get(), card.object(detached)));
    ASSERT_NE(block, nullptr);
    EXPECT_NE(block, cell);
    EXPECT_EQ(get_u16(cell + list_cell::kFlags) & kCellHasBlock, kCellHasBlock);
    EXPECT_EQ(kernel::near_of(get_u32(cell + list_cell::kBlock)), block);
    EXPECT_EQ(get_u16(block + list_header::kCapacity), 2500);
    EXPECT_GE(TAVMEMSIZE(block), 16u + 2 * 2500);
    EXPECT_EQ(LC_CARD_GET_DATA_PTR(card.get(), card.object(detached)), block);

    // ALLOC_CARDDESC_LIST hands the same block out, and gives other objects their cell back.
    EXPECT_EQ(ALLOC_CARDDESC_LIST(card.object(detached), cell), block);
    uint8_t* number_var = data + b.variable_offset(number);
    EXPECT_EQ(ALLOC_CARDDESC_LIST(card.object(number), number_var), number_var);
    auto* text_block = static_cast<uint8_t*>(ALLOC_CARDDESC_LIST(card.object(texts), data + b.variable_offset(texts)));
    ASSERT_NE(text_block, nullptr);
    // For a text list, the capacity in the head is the byte count 400, not a count of entries.
    EXPECT_EQ(get_u16(text_block + list_header::kCapacity), 400) << "text lists count bytes";

    // An object whose variable lies beyond the data area has no variable in this card.
    put_u16(card.object(number) + design::object::kVariable, 0xFF00);
    // 0xFF00 lies past the data area, so the routine returns null instead of an address outside
    // the card.
    EXPECT_EQ(LC_CARD_GET_DATA_PTR(card.get(), card.object(number)), nullptr);
    // The card's destructor frees only the card block, so the list blocks handed out above are
    // freed here.
    TAVDEALLOC(block);
    TAVDEALLOC(text_block);
}

TEST(CardDesignRoutines, DetachedListWhoseCellOverlapsAnotherVariableGetsNoBlock)
{
    DesignBuilder b("Overlap");
    size_t number = b.add_number(design::kNumber2Billion, "Number");
    // A variable offset of 2 puts the list's cell inside bytes 0 to 3, which belong to the Number
    // variable.
    DesignBuilder::Object list { .kind = design::kNumber32767,
        .flags = design::kListVariable,
        .options = design::kDetachedList,
        .name = "List",
        .capacity = 10,
        .variable_offset = 2 };
    size_t detached = b.add_object(list);
    BlockCard card(b);
    uint8_t* data = card.get() + card.design().data_offset();

    // The number's bytes would otherwise be taken for the cell's flags and block pointer.
    put_u32(data, 0x00010001);
    // list_cell refuses the overlapping cell, so no block is read from or written to through the
    // number's bytes. The number itself is still handed out.
    EXPECT_EQ(LC_CARD_GET_DATA_PTR(card.get(), card.object(detached)), nullptr);
    EXPECT_EQ(LC_CARD_GET_DATA_PTR(card.get(), card.object(number)), data);
}

TEST(CardDesignRoutines, BindingLookupByOneOrTwoTypes)
{
    size_t amount = 0, boxes = 0, button = 0;
    DesignBuilder b = sample_builder(&amount, &boxes, &button);
    // This appends a fourth binding, an event binding on the push button, after the three from
    // sample_builder.
    b.add_event_binding(button, 0, "OKPROC");
    BlockCard card(b);
    std::vector<Binding> bindings = card.design().bindings();
    ASSERT_EQ(bindings.size(), 4u);

    EXPECT_EQ(LC_GET_DESC_BOUND(design::kEventBinding, card.get(), card.object(amount)), bindings[0].bytes());
    EXPECT_EQ(LC_GET_DESC_BOUND(design::kFontBinding, card.get(), card.object(button)), bindings[1].bytes());
    EXPECT_EQ(LC_GET_DESC_BOUND(design::kEventBinding, card.get(), card.object(button)), bindings[3].bytes());
    uint8_t* hello = card.get() + card.design().display_entries()[3].design_offset();
    EXPECT_EQ(LC_GET_DESC_BOUND(design::kFontBinding, card.get(), hello), bindings[2].bytes()) << "a display entry";
    // Two types in one word find the first binding of either type.
    EXPECT_EQ(
        LC_GET_DESC_BOUND(design::kEventBindingAlt | (design::kFontBinding << 8), card.get(), card.object(button)),
        bindings[1].bytes());
    // Amount has only a kEventBinding, so asking for the other event type finds nothing; the check
    // box group has no binding at all.
    EXPECT_EQ(LC_GET_DESC_BOUND(design::kEventBindingAlt, card.get(), card.object(amount)), nullptr);
    EXPECT_EQ(LC_GET_DESC_BOUND(design::kFontBinding, card.get(), card.object(boxes)), nullptr);

    BlockCard other(sample_builder());
    // This record pointer lies in another card's block, so it matches no record offset of `card`,
    // even though the same offset exists there.
    EXPECT_EQ(LC_GET_DESC_BOUND(design::kEventBinding, card.get(), other.object(amount)), nullptr)
        << "an object of another card";
}

TEST(CardDesignRoutines, CardDimensionsConvertLineUnitHeights)
{
    DesignBuilder pixels("Pixels");
    pixels.set_card_size(320, 400);
    DesignBuilder units("Units");
    units.set_flags(design::kLineUnits).set_card_size(320, 400);
    BlockCard a(pixels), b(units);

    uint16_t w = 0, h = 0;
    GET_CARD_DIM(a.get(), &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 400);
    GET_CARD_DIM(b.get(), &w, &h);
    EXPECT_EQ(w, 320) << "horizontal values are always pixels";
    // Only the height is converted because the design carries kLineUnits. 400 becomes 42, as in
    // the LineUnits cases below.
    EXPECT_EQ(h, 42) << "400 line units with the 16-pixel system font";

    uint8_t stack[64] = {};
    // Bytes that are no card give zero for both dimensions.
    GET_CARD_DIM(stack, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(LineUnits, ConvertCardSizesAndPositions)
{
    struct Case {
        uint16_t value, font_height, size_pixels;
        int16_t position_pixels;
    } cases[] = {
        { 400, 16, 42, 44 }, // (400 / 154) * 16 + (400 mod 154) / 9 = 32 + 10; 400 / 9
        { 154, 16, 16, 17 }, // one line; an object at y = 154 sits 17 pixels down
        { 0, 16, 0, 0 },
        { 153, 16, 17, 17 },    // the remainder in a partial line rounds through the divisor
        { 308, 20, 40, 44 },    // divisor 154 / 20 = 7
        { 154, 200, 200, 154 }, // a font taller than a line: the divisor stays 1
        { 65535, 16, 6809, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(card_size_to_pixels(c.value, c.font_height), c.size_pixels) << c.value << " at " << c.font_height;
        if (c.value <= 0x7FFF) {
            EXPECT_EQ(position_to_pixels(static_cast<int16_t>(c.value), c.font_height), c.position_pixels) << c.value;
        }
    }
    // A negative position converts to the negated pixel value of its positive counterpart.
    EXPECT_EQ(position_to_pixels(-154, 16), -17);
}

TEST(VariableLayout, WidthsOfVariablesInTheDataArea)
{
    DesignBuilder b("Widths");
    size_t nine = b.add_check_boxes("Nine", { "1", "2", "3", "4", "5", "6", "7", "8", "9" }, BoxKind::CheckBoxes, 3);
    size_t eight = b.add_check_boxes("Eight", { "1", "2", "3", "4", "5", "6", "7", "8" }, BoxKind::CheckBoxes, 3);
    size_t radio
        = b.add_check_boxes("Radio", { "1", "2", "3", "4", "5", "6", "7", "8", "9" }, BoxKind::RadioButtons, 3);
    size_t one = b.add_check_boxes("One", { "Only" }, BoxKind::RadioButtons);
    size_t link = b.add_card_link("Link", "Link");
    size_t text = b.add_text("Text", 12);
    size_t decimals = b.add_number_list(design::kDecimal, "Decimals", 4, ListForm::Inline);
    size_t texts = b.add_text_list("Texts", 100, ListForm::Inline);
    size_t detached = b.add_text_list("Detached", 100, ListForm::Detached);
    size_t further = b.add_object({ .kind = design::kFurtherField, .name = "Further" });
    size_t huge = b.add_number_list(design::kDecimal, "Huge", 0xFFFF, ListForm::Detached);
    std::vector<uint8_t> bytes = b.build();
    CardDesign d = *CardDesign::over(bytes);

    struct Case {
        size_t object;
        uint32_t width;
    } cases[] = { { nine, 2 }, { eight, 1 }, { radio, 1 }, { one, 1 }, { link, 88 }, { text, 12 },
        { decimals, 16 + 32 }, { texts, 116 }, { detached, 10 }, { further, 8 }, { huge, 10 } };
    for (const Case& c : cases)
        EXPECT_EQ(variable_width(*d.object(c.object)), c.width) << d.object(c.object)->name();
    // A capacity of 0xFFFF decimals would exceed one segment, so the room for list data is capped
    // at kMaxListData.
    EXPECT_EQ(list_data_room(*d.object(huge)), kMaxListData) << "a list stays within one segment";
}

} // namespace
