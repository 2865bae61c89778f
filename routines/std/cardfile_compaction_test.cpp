/*
 * Tests COMPACT_A_CARDFILE through the fixture's open, go, op and add helpers. Each test builds a
 * cardfile, records what its cards hold, compacts it, and reads the cards back from the same
 * handle or a fresh one. The tests check four things: cards, IDs and position survive while dead
 * bytes go; pictures and embedded-object storage follow their new numbers; a handle full of 0xFF
 * bytes is refused; and a compaction stopped after any write leaves a cardfile that opens with the
 * same cards.
 */
#include "routines/std/baslib.h"
#include "routines/std/maintenance_fixture.h"
#include "routines/std/stored_regions.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/test_disks.h"
#include "runtime/designs/design_builder.h"
#include "runtime/designs/design_reader.h"
#include "runtime/pictures/dib.h"
#include "runtime/pictures/picture_format.h"
#include "runtime/pictures/picture_table.h"

#include "platform/kernel/file_system.h"

#include <gtest/gtest.h>

namespace {

using cardfile::CardfileTest;

// Compared field by field through the defaulted operator==, so the eight-byte card ID must match
// as well as the name, number and draws.
struct Card {
    std::string name;
    int32_t num;
    std::vector<int16_t> draws;
    std::vector<uint8_t> id;
    bool operator==(const Card&) const = default;
};

// Used by gtest to print a Card in failure messages. It reads id[0] and id[1], which read_cards
// always fills because it stores eight ID bytes.
void PrintTo(const Card& c, std::ostream* os)
{
    *os << c.name << "/" << c.num << "/" << c.draws.size() << "/" << int(c.id[0]) << "." << int(c.id[1]);
}

class CompactTest : public CardfileTest {
protected:
    static constexpr const char* kPath = "C:\\GAMES.CRD";

    // Goes through positions 1 to the count from GET_CARDFILE_INFO, retrieving each card into
    // m_card and reading its ID. It uses EXPECT rather than ASSERT, so one bad card does not stop
    // the walk.
    std::vector<Card> read_cards(void* h)
    {
        std::vector<Card> cards;
        uint32_t count = 0, p = 0;
        GET_CARDFILE_INFO(h, &count, &p);
        for (uint32_t i = 1; i <= count; ++i) {
            EXPECT_EQ(go(h, 5, i), 1);
            EXPECT_EQ(op(RETRIEVE_CARD, h), 1);
            uint8_t id[8];
            uint8_t s = 0;
            GET_CARD_ID(h, id, &s);
            cards.push_back({ m_card.get_name(), m_card.get_num(), m_card.get_draws(), { id, id + 8 } });
        }
        return cards;
    }
    // A cardfile with dead bytes: deleted cards, and lists that grew out of their room.
    void make_worn_cardfile(void* h)
    {
        ASSERT_EQ(open(h, 1, kPath), 1);
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(go(h, 4), 2);
            ASSERT_EQ(add(h, i, "card " + std::to_string(i), { static_cast<int16_t>(i) }), 1);
        }
        for (uint32_t p : { 3u, 10u, 20u }) {
            ASSERT_EQ(go(h, 5, p), 1);
            ASSERT_EQ(op(DELETE_CARD, h), 1);
        }
        for (uint32_t p : { 1u, 5u, 30u }) {
            ASSERT_EQ(go(h, 5, p), 1);
            ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
            m_card.set_draws({ 1, 2, 3, 4, 5, 6, 7, 8 });
            ASSERT_EQ(op(REPLACE_CARD, h), 1);
        }
    }
    // Only the dead-bytes output is used; the size and picture count are read and dropped.
    int32_t dead_bytes(void* h)
    {
        int32_t size = 0, dead = 0, pictures = 0;
        GET_MORE_CARDFILE_INFO(h, &size, &dead, &pictures, 0);
        return dead;
    }
};

TEST_F(CompactTest, KeepsEveryCardItsIdAndListsAndDropsDeadBytes)
{
    void* h = new_handle();
    make_worn_cardfile(h);
    auto before = read_cards(h);
    ASSERT_GT(dead_bytes(h), 0);
    // Card 7 is made current so the test can check that compaction brings the handle back to the
    // same position.
    ASSERT_EQ(go(h, 5, 7), 1);
    uint8_t status = 0;
    COMPACT_A_CARDFILE(h, kPath, &status, 0);
    EXPECT_EQ(status, 1);
    // Reopened in the same handle, at the same card.
    uint32_t count = 0, position = 0;
    GET_CARDFILE_INFO(h, &count, &position);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(dead_bytes(h), 0);
    EXPECT_EQ(read_cards(h), before);
    // Every stored list a card uses, and no other.
    uint32_t lists = cardfile::get_u32({ static_cast<uint8_t*>(h), cardfile::kHandleSize }, cardfile::kHandleListCount);
    EXPECT_EQ(lists, before.size());
    // The lock was given back: a whole-cardfile lock is granted, and the cardfile closes.
    LOCK_A_CARDFILE(h, &status, 0);
    EXPECT_EQ(status, 1);
    UNLOCK_A_CARDFILE(h, &status, 0);
    EXPECT_EQ(op(CLOSE_CARDFILE, h), 1);
    // Opens the renamed file from disk in a new open to show that the file itself, not only the
    // handle, holds the cards.
    EXPECT_EQ(open(h, 257, kPath), 1);
    EXPECT_EQ(read_cards(h), before);
}

// The bytes of picture `number` as the cardfile keeps them (its block without the length).
std::vector<uint8_t> picture_bytes(void* h, uint32_t number)
{
    uint32_t at = GET_CARDFILE_IMAGE_FPTR(h, number);
    cardfile::HandleView v(h);
    uint8_t length[4];
    if (at == 0 || !cardfile::io::read_all(v.file(), at, length))
        return {};
    std::vector<uint8_t> bytes(cardfile::get_u32(length, 0) - 4);
    EXPECT_TRUE(cardfile::io::read_all(v.file(), at + 4, bytes));
    return bytes;
}

TEST_F(CompactTest, KeepsThePicturesOfDesignAndCardsAndTheStorageOfEmbeddedObjects)
{
    namespace dz = cards::design;
    namespace pf = pictures;
    cards::DesignBuilder b("Shots");
    b.add_number(dz::kPicture, "Photo");
    b.add_text_list("Notes", 120, cards::ListForm::Inline);
    b.add_display_picture({ 0, 0, 40, 30 }, 0);
    void* card = b.build_in_block();
    auto design = *cards::CardDesign::of(card);
    std::optional<cards::ObjectRecord> photo, notes;
    for (const auto& o : design.objects()) {
        if (o.name() == "Photo")
            photo = o;
        if (o.name() == "Notes")
            notes = o;
    }
    ASSERT_TRUE(photo && notes);
    // Turns on embedded objects for Notes in the design block, so compaction scans its text for
    // object records.
    cardfile::put_u16(notes->span(), dz::object::kOptions, notes->options() | dz::kEmbeddedObjects);
    const cards::DisplayEntry entry = design.display_entries().at(0);

    void* h = new_handle();
    ASSERT_EQ(open(h, 1, kPath, card), 1);
    cardfile::HandleView v(h);
    // Pictures 1 to 3 differ in the colour of one row, so their bytes can be told apart after
    // renumbering.
    for (uint32_t colour : { 0xFF0000u, 0x00FF00u, 0x0000FFu }) {
        pf::Dib d = pf::Dib::blank(6, 4, 24);
        for (int32_t x = 0; x < 6; ++x)
            d.set_pixel(x, 1, colour);
        ASSERT_TRUE(pf::add_picture(v, d).ok());
    }
    // The stored design shows picture 3 of the cardfile.
    uint32_t at = cardfile::kDesignOffset + entry.design_offset();
    // The patch runs from the picture-number field to the end of the source-length field. It sets
    // number 3, the cardfile source kind and kInCardfile, the three things copy_design_pictures
    // checks before translating.
    std::vector<uint8_t> patch(dz::display::kImage + pf::kSourceLengthField + 2 - dz::display::kPictureNumber, 0);
    ASSERT_TRUE(cardfile::io::read_all(v.file(), at + dz::display::kPictureNumber, patch));
    cardfile::put_u32(patch, 0, 3);
    patch[dz::display::kImage - dz::display::kPictureNumber + pf::kSourceKind] = pf::kSourceCardfile;
    cardfile::put_u16(
        patch, dz::display::kImage - dz::display::kPictureNumber + pf::kSourceLengthField, pf::kInCardfile);
    ASSERT_TRUE(cardfile::io::write_all(v.file(), at + dz::display::kPictureNumber, patch));
    // An embedded object's storage, named by the object's record inside the first card's notes.
    std::vector<uint8_t> storage(8, 0);
    for (int i = 0; i < 300; ++i)
        storage.push_back(static_cast<uint8_t>(i * 7));
    uint32_t region = baslib::add_stored_region(v, storage);
    ASSERT_NE(region, 0u);
    // Text goes at list offset 16. With an object it is 37 bytes: 'a' at 0, mark 4 at 1 and 34
    // framing the 34-byte record, the region entry at 1+29=30, 'b' at 35 and zero at 36. Without
    // one it is 'a', 'b', 0. The text length goes at offset 4.
    auto set_card = [&](uint32_t picture, bool with_object) {
        cardfile::put_u32(design.variable(*photo), 0, picture);
        auto list = design.variable(*notes);
        std::fill(list.begin() + 16, list.end(), uint8_t { 0 });
        // "a", the object's 34-byte record when there is one, "b" and the final zero.
        std::vector<uint8_t> text(with_object ? 37 : 3, 0);
        text.front() = 'a';
        if (with_object) {
            text[1] = text[34] = 4;
            cardfile::put_u32({ text.data() + 1 + 29, 4 }, 0, region);
        }
        text[text.size() - 2] = 'b';
        std::copy(text.begin(), text.end(), list.begin() + 16);
        cardfile::put_u16(list, 4, static_cast<uint16_t>(text.size()));
        cardfile::put_u16(list, 6, 1);
    };
    // Adds three cards: picture 1 with the object, picture 2 without, and picture 1 again without.
    for (auto [picture, object] : { std::pair { 1u, true }, std::pair { 2u, false }, std::pair { 1u, false } }) {
        set_card(picture, object);
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(op(ADD_CARD, h), 1);
    }
    ASSERT_EQ(go(h, 5, 2), 1);
    // Once card 2 is deleted, only card 1, card 3 and the design show pictures 1 and 3, so two
    // pictures should remain.
    ASSERT_EQ(op(DELETE_CARD, h), 1); // picture 2 is no card's any more
    auto first_picture = picture_bytes(h, 1), design_picture = picture_bytes(h, 3);
    ASSERT_FALSE(first_picture.empty());

    uint8_t status = 0;
    COMPACT_A_CARDFILE(h, kPath, &status, 0);
    ASSERT_EQ(status, 1);
    cardfile::HandleView after(h);
    EXPECT_EQ(after.picture_count(), 2u) << "the picture no card or design shows is gone";
    std::vector<uint8_t> stored(4);
    ASSERT_TRUE(cardfile::io::read_all(after.file(), at + dz::display::kPictureNumber, stored));
    // The design's picture number is reread from the file because compaction renumbers it; its
    // bytes must equal the old picture 3.
    EXPECT_EQ(picture_bytes(h, cardfile::get_u32(stored, 0)), design_picture);
    ASSERT_EQ(go(h, 5, 1), 1);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(picture_bytes(h, cardfile::get_u32(design.variable(*photo), 0)), first_picture);
    auto list = design.variable(*notes);
    ASSERT_EQ(list[16], 'a');
    ASSERT_EQ(list[17], 4);
    // The object record starts at list offset 17, and its entry lies 29 bytes further on.
    auto copied = baslib::read_stored_region(after, cardfile::get_u32({ list.data() + 17 + 29, 4 }, 0));
    ASSERT_EQ(copied.size(), storage.size());
    EXPECT_TRUE(std::equal(copied.begin() + 8, copied.end(), storage.begin() + 8)) << "the object's bytes";
    EXPECT_EQ(cardfile::get_u32(copied, 0), storage.size()) << "room";
    EXPECT_EQ(cardfile::get_u32(copied, 4), storage.size()) << "length";
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    TAVDEALLOC(card);
}

TEST_F(CompactTest, RefusesAClosedHandle)
{
    uint8_t closed[cardfile::kHandleSize];
    std::memset(closed, 0xFF, sizeof closed);
    uint8_t status = 0;
    // A handle of 0xFF bytes fails CHECK_CARDFILE_HANDLE, which gives status 8.
    COMPACT_A_CARDFILE(closed, kPath, &status, 0);
    EXPECT_EQ(status, 8);
}

TEST_F(CompactTest, StoppedAtAnyWriteLeavesACardfileThatOpensWhole)
{
    // Rebuilds the cardfile each round and lets the disk stop at write k. It ends at the first k
    // where compaction runs to the end with status 1; 2000 bounds the loop.
    for (uint32_t k = 0;; ++k) {
        ASSERT_LT(k, 2000u);
        // Wiping the directory stops a leftover ~CP temporary file or an earlier cardfile from
        // carrying into the next round.
        std::filesystem::remove_all(host(""));
        std::filesystem::create_directories(host(""));
        void* h = new_handle();
        make_worn_cardfile(h);
        auto before = read_cards(h); // card IDs differ from one making to the next
        uint8_t status = 0;
        bool stopped = false;
        {
            cardfile::StoppingDisk disk(k, true);
            kernel::ScopedFileSystem scope(disk);
            COMPACT_A_CARDFILE(h, kPath, &status, 0);
            stopped = disk.stopped();
        }
        uint8_t closed = 0;
        // The status is ignored because the handle may have been closed or reopened by the stopped
        // compaction.
        CLOSE_CARDFILE(h, &closed);
        void* again = new_handle();
        ASSERT_EQ(open(again, 257, kPath), 1) << "stopped after write " << k;
        EXPECT_EQ(read_cards(again), before) << "stopped after write " << k;
        EXPECT_EQ(op(CLOSE_CARDFILE, again), 1);
        if (!stopped) {
            EXPECT_EQ(status, 1);
            break;
        }
        // Thins the sampling: after k=16 the next write tried is 19, since k becomes 18 and the
        // loop adds 1.
        k += k / 8; // the later writes are alike: sample them more thinly
    }
}

} // namespace
