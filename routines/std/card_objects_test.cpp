/*
 * Tests find_card_object on a card built in a registered block. It covers name matching without
 * regard to case or trailing blanks, the kind checks, the record and variable pointers returned,
 * and following an unknown card.
 */
#include "platform/kernel/segments.h"
#include "routines/std/card_objects.h"
#include "runtime/designs/design_builder.h"
#include "runtime/tavlib.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CardObjects, FoundByNameWithoutCaseOrTrailingBlanks)
{
    cards::DesignBuilder builder("Game");
    builder.add_number(5, "Draws");
    size_t name = builder.add_text("GameName", 20);
    builder.add_number_list(5, "Numbers", 10, cards::ListForm::Inline);
    void* card = builder.build_in_block();
    ASSERT_NE(card, nullptr);
    auto* bytes = static_cast<uint8_t*>(card);

    // "GAMENAME   " matches because trailing blanks are dropped. "Game Name" fails because its
    // inner blank makes the trimmed lengths differ.
    const struct {
        const char* name;
        uint8_t kind;
        baslib::ObjectLookup status;
    } cases[] = {
        { "gamename", 0, baslib::ObjectLookup::Found },
        { "GAMENAME   ", 7, baslib::ObjectLookup::Found },
        { "Game Name", 0, baslib::ObjectLookup::NoSuchObject },
        { "Game", 0, baslib::ObjectLookup::NoSuchObject }, // the card's own record is no object
        { "Draws", 7, baslib::ObjectLookup::WrongType },
        { "numbers", 5, baslib::ObjectLookup::IsList },
    };
    for (const auto& c : cases)
        EXPECT_EQ(baslib::find_card_object(card, c.name, c.kind).status, c.status) << c.name;
    baslib::CardObject found = baslib::find_card_object(card, "GameName");
    EXPECT_EQ(found.record, bytes + cards::DesignBuilder::object_offset(name));
    uint16_t data
        = static_cast<uint16_t>(bytes[cards::design::kDataOffset] | bytes[cards::design::kDataOffset + 1] << 8);
    EXPECT_EQ(found.variable, bytes + data + builder.variable_offset(name));

    // An unknown card is followed to the card it stands for; one that stands for none fails with 3.
    auto* unknown = static_cast<uint8_t*>(TAVALLOC(cards::design::kUnknownCardSize));
    ASSERT_NE(unknown, nullptr);
    // Sets the unknown-card flag in the high byte of the flags word; with no target stored yet,
    // the lookup must report NoCard.
    unknown[cards::design::kFlags + 1] = 0x10;
    EXPECT_EQ(baslib::find_card_object(unknown, "Draws").status, baslib::ObjectLookup::NoCard);
    FarPtr far = kernel::far_of(card);
    // Stores the card's far pointer as the target, which card_of reads as two words, low word
    // first; the lookup then reports the built card.
    memcpy(unknown + cards::design::kUnknownTarget, &far, 4);
    EXPECT_EQ(baslib::find_card_object(unknown, "draws").card, bytes);
    TAVDEALLOC(unknown);
    TAVDEALLOC(card);
}
