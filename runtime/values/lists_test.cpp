/*
 * Tests the run time's list variables: limits on data size, inserting, deleting and replacing
 * items, reading position info and item pointers, resizing lists held by reference, copying one
 * list into another, and keeping readers inside their block. The ListVariable helper allocates a
 * list in one of three storage forms and wraps the upper-case entry points. Tests can then call
 * those entry points by item number and read back the count, header words and data bytes. Other
 * tests build headers, cells or references by hand in TAVALLOC memory. Several tests also check
 * block ownership: which calls free or resize a block, and which leave a shared block where it is.
 */
#include "runtime/tavlib.h"
#include "runtime/values/lists.h"

#include "platform/kernel/global_memory.h"
#include "platform/kernel/segments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tav;
using namespace tav::list_format;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies every character, embedded zeros included, as long as the string was built with an
// explicit length such as std::string("ab\0", 3).
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A list variable in one of the three storage forms, in registered memory as the run time keeps it.
class ListVariable {
public:
    // The variable is allocated in the form the entry points expect for that kind. Header and
    // Reference lists are ready at once; a Cell list gets its block later.
    ListVariable(StorageKind kind, uint8_t type, uint16_t capacity) : m_kind(kind), m_type(type), m_capacity(capacity)
    {
        switch (kind) {
        // The block holds the header plus the largest data the type and capacity allow. The
        // capacity word has to be written here, because no entry point sets it for an inline
        // header.
        case StorageKind::Header: {
            uint32_t max = max_data_bytes(type_word(), capacity);
            m_variable = static_cast<uint8_t*>(TAVALLOC(kHeaderSize + max));
            put_u16(m_variable + kCapacity, capacity);
            break;
        }
        // The cell starts without a block; an entry point that allocates makes one on first use,
        // as the placeholder test shows.
        case StorageKind::Cell: m_variable = static_cast<uint8_t*>(TAVALLOC(kCellSize)); break;
        // The element type must be stored before SET_LIST_SIZE, because the block size is worked
        // out from it. Mode 0 either gives the full capacity or gives up; the obtained count is
        // not looked at here.
        case StorageKind::Reference: {
            m_variable = static_cast<uint8_t*>(TAVALLOC(kReferenceSize));
            m_variable[kReferenceType] = type;
            uint16_t obtained = 0;
            SET_LIST_SIZE(m_variable, capacity, 0, &obtained);
            break;
        }
        }
    }
    // The block is released first, while the variable that records it still exists. Header lists
    // have nothing extra to release, because their data lives in m_variable itself.
    ~ListVariable()
    {
        if (m_kind == StorageKind::Cell)
            free_detached_list(m_variable);
        if (m_kind == StorageKind::Reference)
            SET_LIST_SIZE(m_variable, 0, 0, nullptr);
        TAVDEALLOC(m_variable);
    }
    // Copying is disabled so that two objects never release the same block.
    ListVariable(const ListVariable&) = delete;
    ListVariable& operator=(const ListVariable&) = delete;

    uint16_t type_word() const { return make_type_word(m_type, m_kind); }
    uint16_t capacity() const { return m_capacity; }
    uint8_t* variable() const { return m_variable; }
    // The default use is Allocate, so reading a Cell list through the helper can create its block.
    // The sharing test passes CellUse::Read for a list that may have no block.
    ListView view(CellUse use = CellUse::Allocate) const
    {
        return resolve_list(type_word(), m_capacity, m_variable, use);
    }
    uint16_t count() const { return view().count(); }
    // offset is one of the list_format header offsets, such as kCount or kCurrentIndex, counted
    // from the start of the header.
    uint16_t word(uint16_t offset) const { return get_u16(view().header() + offset); }
    // Covers only the used bytes. For text this includes the final zero, which is why the text
    // tests expect it.
    Bytes data() const
    {
        ListView v = view();
        return Bytes(v.data(), v.data() + v.used());
    }

    // The entry points return 1 when the list changed and 0 when nothing was done; the helpers
    // turn that into a bool.
    bool insert(uint16_t item) { return INSERT_LIST_ITEM(type_word(), m_capacity, m_variable, item) == 1; }
    bool remove(uint16_t item) { return DELETE_LIST_ITEM(type_word(), m_capacity, m_variable, item) == 1; }
    bool replace(uint16_t item, const void* value)
    {
        return REPLACE_LIST_VAR(value, type_word(), m_capacity, m_variable, item) == 1;
    }
    // The three zero bytes end the value. If the value ends in a tab byte, they also give the
    // two-byte word read after a tab something to read. The run time stops the stored text at its
    // first control byte.
    bool replace_text(uint16_t item, const std::string& text)
    {
        std::string padded = text + std::string(3, '\0');
        return replace(item, padded.data());
    }
    // The item's bytes without its line-break terminator, so "ab" comes back as "ab".
    std::string text(uint16_t item) const
    {
        auto span = view().item_bytes(item);
        return std::string(span.begin(), span.end());
    }
    // The indices are zero-based item positions. settle_positions recomputes the matching offset
    // words, so tests can check them afterwards.
    void set_positions(uint16_t current, uint16_t top) const
    {
        put_u16(view().header() + kCurrentIndex, current);
        put_u16(view().header() + kTopIndex, top);
        view().settle_positions();
    }

private:
    StorageKind m_kind;
    uint8_t m_type;
    // The same capacity is passed to every entry point; it is not reread from the header.
    uint16_t m_capacity;
    // Owned by this object and freed in the destructor.
    uint8_t* m_variable = nullptr;
};

// Every form, used by tests that must behave alike whatever the storage.
constexpr StorageKind kAllKinds[] = { StorageKind::Reference, StorageKind::Cell, StorageKind::Header };
// The numeric element types whose width number_width gives. The tests' expected data is that width
// times the item count.
constexpr uint8_t kNumberTypes[] = { type_code::kBillion, type_code::k32767, type_code::kDecimal };

// Only used to label failure messages.
std::string kind_name(StorageKind kind)
{
    return kind == StorageKind::Reference ? "reference" : kind == StorageKind::Cell ? "cell" : "header";
}

} // namespace

// The expected value is the element width times the capacity, capped so the 16-byte header and the
// data fit in 64 KB. For example, 2-byte items times 32760 is 65520, and 16 + 65520 is exactly
// 65536. Past that the result is 65519. Per item, references use 80 bytes for type 7 and cells use
// 1. A type with no list element gives 0.
TEST(ListSize, MaximumDataBytesFollowTypeStorageAndThe64KLimit)
{
    struct Case {
        uint8_t type;
        StorageKind kind;
        uint16_t capacity;
        uint32_t expected;
    };
    const Case cases[] = {
        { 4, StorageKind::Header, 10, 40 },
        { 5, StorageKind::Cell, 10, 20 },
        { 6, StorageKind::Reference, 10, 80 },
        { 7, StorageKind::Reference, 10, 800 },
        { 7, StorageKind::Cell, 10, 10 },
        { 7, StorageKind::Header, 300, 300 },
        { 5, StorageKind::Header, 32760, 65520 }, // 16 + 65520 is exactly 64 KB
        { 5, StorageKind::Header, 32761, 65519 }, // one more does not fit
        { 6, StorageKind::Header, 9000, 65519 },
        { 7, StorageKind::Reference, 1000, 65519 },
        { 11, StorageKind::Header, 10, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(max_data_bytes(make_type_word(c.type, c.kind), c.capacity), c.expected)
            << int(c.type) << " " << kind_name(c.kind) << " " << c.capacity;
}

// Inserting at item 5 of an empty list pads with zero items up to item 5. For a Cell list the
// capacity word comes from the block made on first use.
TEST(ListInsert, Item5IntoAnEmptyNumberListGivesFiveZeroItemsInEveryForm)
{
    for (StorageKind kind : kAllKinds) {
        for (uint8_t type : kNumberTypes) {
            ListVariable list(kind, type, 10);
            ASSERT_TRUE(list.insert(5)) << kind_name(kind) << " type " << int(type);
            EXPECT_EQ(list.count(), 5);
            EXPECT_EQ(list.data(), Bytes(5u * number_width(type), 0));
            EXPECT_EQ(list.word(kCapacity), 10) << "the capacity word is set when the block is made";
        }
    }
}

// An empty first text item is stored as its 10 13 terminator followed by the list's final zero, so
// used bytes is 3 and not 2.
TEST(ListInsert, FirstTextItemIsLineFeedCarriageReturnAndAZero)
{
    for (StorageKind kind : kAllKinds) {
        ListVariable list(kind, type_code::kText, 100);
        ASSERT_TRUE(list.insert(1)) << kind_name(kind);
        EXPECT_EQ(list.data(), (Bytes { 10, 13, 0 }));
        EXPECT_EQ(list.word(kUsedBytes), 3);
        EXPECT_EQ(list.count(), 1);
    }
}

// Replacing item count + 1 appends, so this loop builds the list 11, 22, 33 of little-endian
// 2-byte items.
TEST(ListInsert, InsertingInsideShiftsAndBeyondTheEndPads)
{
    ListVariable numbers(StorageKind::Header, type_code::k32767, 10);
    for (int16_t v : { int16_t { 11 }, int16_t { 22 }, int16_t { 33 } }) {
        uint16_t item = static_cast<uint16_t>(numbers.count() + 1);
        ASSERT_TRUE(numbers.replace(item, &v));
    }
    // A new zero item goes in at position 2 and the later items move up by 2 bytes.
    ASSERT_TRUE(numbers.insert(2));
    EXPECT_EQ(numbers.data(), (Bytes { 11, 0, 0, 0, 22, 0, 33, 0 }));
    ASSERT_TRUE(numbers.insert(0)) << "item 0 counts as 1";
    EXPECT_EQ(numbers.count(), 5);
    EXPECT_EQ(numbers.data()[0], 0);

    ListVariable texts(StorageKind::Header, type_code::kText, 100);
    // "ab" is the only item, so it is stored without a terminator: just "ab" and the final zero.
    ASSERT_TRUE(texts.replace_text(1, "ab"));
    EXPECT_EQ(texts.data(), bytes_of(std::string("ab\0", 3))) << "a replaced last item has no terminator";
    // Inserting past the count first terminates "ab", then adds the empty item 2 with its
    // terminator and the empty, unterminated item 3.
    ASSERT_TRUE(texts.insert(3));
    EXPECT_EQ(texts.data(), bytes_of(std::string("ab\n\r\n\r\0", 7)));
    EXPECT_EQ(texts.count(), 3);
    ASSERT_TRUE(texts.insert(1));
    EXPECT_EQ(texts.data(), bytes_of(std::string("\n\rab\n\r\n\r\0", 9)));
    EXPECT_EQ(texts.text(2), "ab");
}

// The insert fails unless the new count fits within the capacity argument and the new bytes fit
// within the data room.
TEST(ListInsert, PastTheCapacityOrTheDataSizeChangesNothing)
{
    ListVariable numbers(StorageKind::Header, type_code::kBillion, 4);
    EXPECT_FALSE(numbers.insert(5)) << "beyond the capacity word";
    ASSERT_TRUE(numbers.insert(4));
    EXPECT_FALSE(numbers.insert(1)) << "a fifth item does not fit";
    EXPECT_EQ(numbers.count(), 4);

    ListVariable texts(StorageKind::Header, type_code::kText, 6);
    // 10 13 10 13 0 is five bytes. One more empty item would add 10 13 and make 7, which is over
    // the capacity of 6.
    ASSERT_TRUE(texts.insert(2)); // 10 13 10 13 0
    EXPECT_FALSE(texts.insert(1)) << "two more bytes would make 7";
    EXPECT_EQ(texts.data(), (Bytes { 10, 13, 10, 13, 0 }));

    // A capacity argument larger than the block the list lives in never lets data past the block.
    auto* header = static_cast<uint8_t*>(TAVALLOC(kHeaderSize + 8));
    put_u16(header + kCapacity, 1000);
    uint16_t tw = make_type_word(type_code::k32767, StorageKind::Header);
    // The room is read back from the block, because TAVMEMSIZE can report more than was asked for.
    // With 2-byte items, exactly room / 2 items fit.
    uint32_t block_room = TAVMEMSIZE(header) - kHeaderSize;
    EXPECT_EQ(INSERT_LIST_ITEM(tw, 1000, header, static_cast<uint16_t>(block_room / 2 + 1)), 0);
    EXPECT_EQ(INSERT_LIST_ITEM(tw, 1000, header, static_cast<uint16_t>(block_room / 2)), 1);
    TAVDEALLOC(header);
}

// Deleting removes an item together with its terminator. The list always keeps its final zero, and
// a remaining last item keeps its terminator.
TEST(ListDelete, RemovesItemsAndLeavesTheFinalZero)
{
    ListVariable texts(StorageKind::Cell, type_code::kText, 100);
    texts.replace_text(1, "one");
    texts.replace_text(2, "two");
    texts.replace_text(3, "three");
    EXPECT_EQ(texts.data(), bytes_of(std::string("one\n\rtwo\n\rthree\0", 16)));
    ASSERT_TRUE(texts.remove(2));
    EXPECT_EQ(texts.data(), bytes_of(std::string("one\n\rthree\0", 11)));
    ASSERT_TRUE(texts.remove(2)) << "the unterminated last item";
    EXPECT_EQ(texts.data(), bytes_of(std::string("one\n\r\0", 6)));
    ASSERT_TRUE(texts.remove(1)) << "a terminated last item";
    // With every item gone only the final zero remains, and the count is 0.
    EXPECT_EQ(texts.data(), Bytes { 0 });
    EXPECT_EQ(texts.count(), 0);
    ASSERT_TRUE(texts.insert(1)) << "an emptied list takes items again without a second zero";
    EXPECT_EQ(texts.data(), (Bytes { 10, 13, 0 }));

    // Unlike insert, remove does not treat 0 as item 1; 0 and any item past the count return 0 and
    // change nothing.
    for (uint16_t bad : { uint16_t { 0 }, uint16_t { 2 }, uint16_t { 100 } })
        EXPECT_FALSE(texts.remove(bad)) << bad;
    EXPECT_EQ(texts.count(), 1);
}

// Current and top are zero-based indices with matching byte offsets. After a delete the index is
// clamped below the count, and the offset is recomputed for the item now at that index.
TEST(ListDelete, ClampsCurrentAndTopItemsAndKeepsTheirOffsetsOnTheirItems)
{
    ListVariable texts(StorageKind::Header, type_code::kText, 100);
    for (uint16_t i = 1; i <= 4; ++i)
        texts.replace_text(i, std::string(i, 'x'));
    // x / xx / xxx / xxxx: item k starts at offset sum of (j + 2) for j < k.
    texts.set_positions(3, 1);
    // Index 3 is the fourth item. It starts after "x", "xx" and "xxx", each followed by its 2-byte
    // terminator: 3 + 4 + 5 = 12.
    EXPECT_EQ(texts.word(kCurrentOffset), 1 + 2 + 2 + 2 + 3 + 2);
    EXPECT_EQ(texts.word(kTopOffset), 3);

    ASSERT_TRUE(texts.remove(1));
    EXPECT_EQ(texts.word(kCurrentIndex), 2) << "the current index is no longer below the count";
    // With "x" gone, index 2 is "xxxx", which follows "xx" and "xxx": 4 + 5 = 9.
    EXPECT_EQ(texts.word(kCurrentOffset), 2 + 2 + 3 + 2);
    EXPECT_EQ(texts.word(kTopIndex), 1);
    // Index 1 is now "xxx", right after the 4 bytes of "xx" and its terminator.
    EXPECT_EQ(texts.word(kTopOffset), 4) << "the top offset follows its index after the items moved";

    texts.remove(1);
    texts.remove(1);
    texts.remove(1);
    EXPECT_EQ(texts.count(), 0);
    // An emptied list resets both positions, indices and offsets alike, to 0.
    for (uint16_t field : { kCurrentIndex, kCurrentOffset, kTopIndex, kTopOffset })
        EXPECT_EQ(texts.word(field), 0) << field;

    // With 8-byte items, removing item 3 leaves a count of 2. Index 2 clamps to 1, whose offset is
    // 1 × 8.
    ListVariable numbers(StorageKind::Reference, type_code::kDecimal, 10);
    numbers.insert(3);
    numbers.set_positions(2, 2);
    numbers.remove(3);
    EXPECT_EQ(numbers.word(kCurrentIndex), 1);
    EXPECT_EQ(numbers.word(kCurrentOffset), 8);
}

// current is the index plus one when the index is below the count; otherwise it is the index
// unchanged. So {3, 3} gives 3 and {7, 3} gives 7. A null header gives 0 and 0. The 99 starting
// values show that both outputs are written.
TEST(ListInfo, CurrentIsIndexPlusOneOnlyWhileBelowTheCount)
{
    struct Case {
        uint16_t index, count, current;
    };
    for (Case c : { Case { 3, 3, 3 }, Case { 0, 3, 1 }, Case { 2, 3, 3 }, Case { 0, 0, 0 }, Case { 7, 3, 7 } }) {
        uint8_t header[kHeaderSize] = {};
        put_u16(header + kCurrentIndex, c.index);
        put_u16(header + kCount, c.count);
        uint16_t current = 99, count = 99;
        GET_LIST_INFO(header, &current, &count);
        EXPECT_EQ(current, c.current) << c.index << "/" << c.count;
        EXPECT_EQ(count, c.count);
    }
    uint16_t current = 99, count = 99;
    GET_LIST_INFO(nullptr, &current, &count);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(count, 0);
}

// Items 1 and 3 are placed around item 2 so that each case also shows the replacement changes only
// item 2. A line break or the 4 control byte ends the value. A lone 13 is kept and ends it. A tab
// keeps the next two bytes, even when they are zero or control bytes.
TEST(ListReplace, TextValuesStopAtTheirFirstControlByteButKeepTabMarks)
{
    struct Case {
        const char* name;
        std::string value;
        std::string stored; // item 2's characters
    };
    const Case cases[] = {
        { "line break", std::string("abc\n\rdef"), "abc" },
        { "tab mark",
            std::string("a\t\x0A\x0D"
                        "b",
                5),
            std::string("a\t\x0A\x0D"
                        "b",
                5) },
        { "tab mark word with a zero", std::string("a\t\0\x01z", 5), std::string("a\t\0\x01z", 5) },
        { "soft break", std::string("abc\rdef"), "abc\r" },
        { "embedded object mark", std::string("ab\x04xyz"), "ab" },
        { "empty", std::string(), "" },
    };
    for (const Case& c : cases) {
        ListVariable texts(StorageKind::Header, type_code::kText, 100);
        texts.replace_text(1, "first");
        texts.replace_text(3, "third");
        ASSERT_TRUE(texts.replace_text(2, c.value)) << c.name;
        EXPECT_EQ(texts.count(), 3) << c.name;
        EXPECT_EQ(texts.text(2), c.stored) << c.name;
        EXPECT_EQ(texts.text(3), "third") << c.name << ": the following item is intact";
    }
}

// The room for an item is the capacity minus every other byte the list still needs. Text is cut at
// the last character that fits, and a tab mark is only taken whole.
TEST(ListReplace, TextIsCutToWhatFitsWithoutSplittingATabMark)
{
    ListVariable texts(StorageKind::Header, type_code::kText, 12);
    texts.replace_text(1, "ab");
    texts.replace_text(2, "cd"); // ab 10 13 cd 0: 7 bytes
    ASSERT_TRUE(texts.replace_text(1, "0123456789"));
    // Of the 12 bytes, "cd" takes 2, the final zero 1 and item 1's terminator 2, which leaves 7
    // for item 1.
    EXPECT_EQ(texts.text(1), "0123456") << "12 - (cd, zero, terminator) leaves 7 characters";
    EXPECT_EQ(texts.text(2), "cd");
    EXPECT_EQ(texts.word(kUsedBytes), 12);

    ASSERT_TRUE(texts.replace_text(1, std::string("01234\t\x05\x06", 8)));
    // "01234" fills 5 of the 7 bytes. The tab and its two-byte word would need 3 more and end at
    // 8, so all three are dropped.
    EXPECT_EQ(texts.text(1), "01234") << "the tab mark would end past the room, so it is left out";
    ASSERT_TRUE(texts.replace_text(2, "zzzzzzzz"));
    // The list is now "01234", terminator, item 2, final zero. Item 2, being last, has no
    // terminator: 12 - 5 - 2 - 1 leaves 4 bytes.
    EXPECT_EQ(texts.text(2), "zzzz") << "a last item needs no terminator";
    EXPECT_EQ(texts.word(kUsedBytes), 12);
}

// Replacing item 3 of an empty list pads items 1 and 2 with zeros. The pointer calls then show how
// item numbers map onto 8-byte offsets.
TEST(ListReplace, NumbersPadTheListAndPointersAddressItems)
{
    for (StorageKind kind : kAllKinds) {
        ListVariable list(kind, type_code::kDecimal, 10);
        double value = 2.5;
        ASSERT_TRUE(list.replace(3, &value)) << kind_name(kind);
        EXPECT_EQ(list.count(), 3);
        auto* third = static_cast<uint8_t*>(GET_LIST_DATA_PTR(list.type_word(), 10, list.variable(), 3));
        EXPECT_EQ(get_f64(third), 2.5);
        auto* first = static_cast<uint8_t*>(GET_LIST_DATA_PTR(list.type_word(), 10, list.variable(), 0));
        EXPECT_EQ(third - first, 16) << "item 0 counts as 1";
        // Any item past the count gives the end of the data, here 3 × 8 bytes in.
        auto* end = static_cast<uint8_t*>(GET_LIST_DATA_PTR(list.type_word(), 10, list.variable(), 7));
        EXPECT_EQ(end - first, 24) << "beyond the count: the end of the data";
        EXPECT_EQ(list.count(), 3) << "GET_LIST_DATA_PTR does not pad";
        // GET_LIST_VARDATA_PTR pads the list up to the item asked for, here to 6 items, and
        // returns item 6 at 5 × 8 bytes.
        auto* sixth = static_cast<uint8_t*>(GET_LIST_VARDATA_PTR(list.type_word(), 10, list.variable(), 6));
        EXPECT_EQ(list.count(), 6);
        EXPECT_EQ(sixth - first, 40);
    }
}

// A reference with no block reports failure for changes. Pointer requests get an empty placeholder
// instead of null, and writes through it are not kept.
TEST(ListPlaceholder, AListWithoutABlockReadsEmptyAndDropsChanges)
{
    uint8_t* reference = static_cast<uint8_t*>(TAVALLOC(kReferenceSize));
    uint16_t tw = make_type_word(type_code::kBillion, StorageKind::Reference);
    int32_t value = 7;
    EXPECT_EQ(REPLACE_LIST_VAR(&value, tw, 10, reference, 1), 0);
    EXPECT_EQ(INSERT_LIST_ITEM(tw, 10, reference, 1), 0);
    auto* item = static_cast<uint8_t*>(GET_LIST_VARDATA_PTR(tw, 10, reference, 4));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(get_i32(item), 0);
    // The placeholder pointer is at the start of the data, so the header sits kHeaderSize bytes
    // before it.
    EXPECT_EQ(get_u16(item - kHeaderSize + kCount), 0);
    put_u32(item, 1234); // a caller writing through the pointer ...
    item = static_cast<uint8_t*>(GET_LIST_DATA_PTR(tw, 10, reference, 1));
    EXPECT_EQ(get_i32(item), 0) << "... leaves nothing behind for the next reader";
    EXPECT_NE(kernel::far_of(item), 0u) << "the placeholder is registered memory";
    TAVDEALLOC(reference);

    // A list cell whose block cannot be had behaves the same, and stays without a block.
    uint8_t* cell = static_cast<uint8_t*>(TAVALLOC(kCellSize));
    uint16_t cell_word = make_type_word(type_code::kText, StorageKind::Cell);
    // While the fault is set the cell's block cannot be allocated. The insert fails and the cell
    // is left exactly as it was.
    kernel::set_allocation_fault(0);
    EXPECT_EQ(INSERT_LIST_ITEM(cell_word, 100, cell, 1), 0);
    kernel::clear_allocation_fault();
    EXPECT_EQ(get_u32(cell + kCellBlock), 0u);
    EXPECT_EQ(get_u16(cell + kCellFlags), 0);
    // Once allocation works again, the same call makes the block, sets the flag and stores the
    // capacity.
    EXPECT_EQ(INSERT_LIST_ITEM(cell_word, 100, cell, 1), 1);
    EXPECT_EQ(get_u16(cell + kCellFlags), kCellHasBlock);
    EXPECT_GE(TAVMEMSIZE(cell_block(cell)), kHeaderSize + 100u);
    free_detached_list(cell);
    TAVDEALLOC(cell);
}

// Freeing a cell marked shared only clears its own block link and flags. Freeing the owning cell
// frees the block itself. The stored list number is kept in both cases.
TEST(ListCells, FreeingKeepsSharedBlocksAndTheStoredListNumber)
{
    uint8_t* cells = static_cast<uint8_t*>(TAVALLOC(2 * kCellSize));
    uint8_t* own = cells;
    uint8_t* shared = cells + kCellSize;
    uint8_t* block = detached_list_block(own, type_code::k32767, 10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(get_u16(block + kCapacity), 10);
    // A second call returns the block that is already there and does not allocate again.
    EXPECT_EQ(detached_list_block(own, type_code::k32767, 10), block) << "allocated on first use only";
    std::memcpy(shared, own, kCellSize);
    put_u16(shared + kCellFlags, kCellHasBlock | kCellShared);
    put_u32(shared + kCellStoredList, 42);

    free_detached_list(shared);
    // The block's size is unchanged, so it was not freed.
    EXPECT_EQ(TAVMEMSIZE(block), kHeaderSize + 32u) << "the block belongs to the other list";
    EXPECT_EQ(get_u32(shared + kCellBlock), 0u);
    EXPECT_EQ(get_u16(shared + kCellFlags), 0);
    EXPECT_EQ(get_u32(shared + kCellStoredList), 42u);

    free_detached_list(own);
    // A size of 0 is how these tests see that a block has been freed.
    EXPECT_EQ(TAVMEMSIZE(block), 0u);
    TAVDEALLOC(cells);
}

// The block is the 16-byte header plus the count times the element size. The count is cut so that
// everything stays within 65536 bytes. Examples: 100 × 2 + 16 = 216, 10 × 80 + 16 = 816, and 819 ×
// 80 + 16 = 65536. For text the capacity word is the count times 40, and 819 × 40 is 32760.
TEST(ListReferences, SetListSizeSizesByElementSize)
{
    struct Case {
        uint8_t type;
        uint16_t requested;
        uint16_t obtained;
        uint32_t block_bytes; // at least
        uint16_t capacity_word;
    };
    const Case cases[] = {
        { 5, 100, 100, 216, 100 },
        { 4, 10, 10, 56, 10 },
        { 7, 10, 10, 816, 400 }, // text: 80-byte elements, capacity word n x 40
        { 12, 3, 3, 280, 3 },    // card links
        { 9, 2, 2, 256, 2 },
        { 0, 50, 50, 16, 50 },             // no element size: just the header
        { 5, 40000, 32760, 65536, 32760 }, // the header and the items stay inside 64 KB
        { 7, 1000, 819, 65536, 32760 },
    };
    for (const Case& c : cases) {
        uint8_t* ref = static_cast<uint8_t*>(TAVALLOC(kReferenceSize));
        ref[kReferenceType] = c.type;
        uint16_t obtained = 0;
        SET_LIST_SIZE(ref, c.requested, 0, &obtained);
        EXPECT_EQ(obtained, c.obtained) << int(c.type);
        EXPECT_EQ(get_u16(ref + kReferenceCount), c.obtained);
        auto* block = kernel::near_as<uint8_t>(get_u32(ref + kReferenceBlock));
        ASSERT_NE(block, nullptr);
        EXPECT_GE(TAVMEMSIZE(block), c.block_bytes) << int(c.type);
        EXPECT_LE(TAVMEMSIZE(block), 65536u);
        EXPECT_EQ(get_u16(block + kCapacity), c.capacity_word) << int(c.type);
        // Size 0 frees the block, clears the block link and reports 0 obtained.
        SET_LIST_SIZE(ref, 0, 0, &obtained);
        EXPECT_EQ(obtained, 0);
        EXPECT_EQ(get_u32(ref + kReferenceBlock), 0u);
        EXPECT_EQ(TAVMEMSIZE(block), 0u) << "size 0 frees the block";
        TAVDEALLOC(ref);
    }
}

// Growing keeps all four items. Shrinking to 2 keeps only whole items, 2 × 2 = 4 bytes, and item 2
// still holds 2.
TEST(ListReferences, ResizingKeepsItemsAndShrinkingKeepsWholeItems)
{
    ListVariable list(StorageKind::Reference, type_code::k32767, 4);
    for (int16_t v : { int16_t { 1 }, int16_t { 2 }, int16_t { 3 }, int16_t { 4 } }) {
        uint16_t item = static_cast<uint16_t>(list.count() + 1);
        list.replace(item, &v);
    }
    uint16_t obtained = 0;
    SET_LIST_SIZE(list.variable(), 100, 0, &obtained);
    EXPECT_EQ(obtained, 100);
    EXPECT_EQ(resolve_list(list.type_word(), 100, list.variable()).count(), 4);
    SET_LIST_SIZE(list.variable(), 2, 0, &obtained);
    ListView small = resolve_list(list.type_word(), 2, list.variable());
    EXPECT_EQ(small.count(), 2);
    EXPECT_EQ(small.used(), 4u);
    EXPECT_EQ(get_i16(small.item_bytes(2).data()), 2);
}

TEST(ListReferences, WithoutMemoryMode2TakesWhatThereIs)
{
    uint8_t* ref = static_cast<uint8_t*>(TAVALLOC(kReferenceSize));
    ref[kReferenceType] = type_code::kDecimal;
    uint16_t obtained = 99;
    {
        uint64_t old = kernel::global_limit();
        kernel::set_global_limit(kernel::global_bytes_in_use() + 1024);
        // 1000 items of 8 bytes need far more than the 1024 bytes left, so mode 0 gives up and
        // leaves the reference without a block.
        SET_LIST_SIZE(ref, 1000, 0, &obtained);
        EXPECT_EQ(obtained, 0) << "mode 0 gives up";
        EXPECT_EQ(get_u32(ref + kReferenceBlock), 0u);
        // Mode 2 takes the largest count the remaining memory allows instead of failing.
        SET_LIST_SIZE(ref, 1000, 2, &obtained);
        kernel::set_global_limit(old);
    }
    EXPECT_GT(obtained, 0);
    EXPECT_LT(obtained, 1000);
    auto* block = kernel::near_as<uint8_t>(get_u32(ref + kReferenceBlock));
    ASSERT_NE(block, nullptr);
    EXPECT_GE(TAVMEMSIZE(block), kHeaderSize + obtained * 8u);
    EXPECT_EQ(get_u16(ref + kReferenceCount), obtained);
    SET_LIST_SIZE(ref, 0, 0, nullptr);
    TAVDEALLOC(ref);
}

// Copying between lists with different element types does nothing in either direction; a reference
// given another type's list gets no block.
TEST(ListParam, DifferentElementTypesDoNothing)
{
    ListVariable bill(StorageKind::Header, type_code::kBillion, 10);
    ListVariable small(StorageKind::Header, type_code::k32767, 10);
    int16_t v = 5;
    small.replace(1, &v);
    SET_LIST_PARAM(bill.type_word(), 10, bill.variable(), small.type_word(), 10, small.variable());
    EXPECT_EQ(bill.count(), 0);
    SET_LIST_PARAM(small.type_word(), 10, small.variable(), bill.type_word(), 10, bill.variable());
    EXPECT_EQ(small.count(), 1);

    uint8_t* ref = static_cast<uint8_t*>(TAVALLOC(kReferenceSize));
    SET_LIST_PARAM(
        make_type_word(type_code::kBillion, StorageKind::Reference), 0, ref, small.type_word(), 10, small.variable());
    EXPECT_EQ(get_u32(ref + kReferenceBlock), 0u);
    TAVDEALLOC(ref);
}

// The data, count and current position are copied, but the target keeps its own capacity word. The
// current offset of 7 is "alpha" plus its terminator.
TEST(ListParam, CopiesAcrossStorageFormsKeepingTheTargetCapacity)
{
    for (StorageKind from : kAllKinds) {
        for (StorageKind to : { StorageKind::Cell, StorageKind::Header }) {
            ListVariable source(from, type_code::kText, 100);
            source.replace_text(1, "alpha");
            source.replace_text(2, "beta");
            source.set_positions(1, 1);
            ListVariable target(to, type_code::kText, 50);
            SET_LIST_PARAM(target.type_word(), 50, target.variable(), source.type_word(), 100, source.variable());
            EXPECT_EQ(target.data(), source.data()) << kind_name(from) << " to " << kind_name(to);
            EXPECT_EQ(target.count(), 2);
            EXPECT_EQ(target.word(kCapacity), 50);
            EXPECT_EQ(target.word(kCurrentIndex), 1);
            EXPECT_EQ(target.word(kCurrentOffset), 7);
        }
    }
}

// "alpha" with terminator (7), "beta" with terminator (6) and the final zero (1) fill exactly 14
// bytes. "gamma" is dropped whole, never cut.
TEST(ListParam, ACopyThatDoesNotFitKeepsWholeItems)
{
    ListVariable source(StorageKind::Header, type_code::kText, 100);
    source.replace_text(1, "alpha");
    source.replace_text(2, "beta");
    source.replace_text(3, "gamma");
    ListVariable target(StorageKind::Header, type_code::kText, 14);
    SET_LIST_PARAM(target.type_word(), 14, target.variable(), source.type_word(), 100, source.variable());
    EXPECT_EQ(target.data(), bytes_of(std::string("alpha\n\rbeta\n\r\0", 14)));
    EXPECT_EQ(target.count(), 2);

    ListVariable numbers(StorageKind::Header, type_code::kBillion, 10);
    numbers.insert(10);
    ListVariable few(StorageKind::Cell, type_code::kBillion, 3);
    // Ten 4-byte items into a capacity of 3 keep the first three: 12 bytes.
    SET_LIST_PARAM(few.type_word(), 3, few.variable(), numbers.type_word(), 10, numbers.variable());
    EXPECT_EQ(few.count(), 3) << "the count becomes the capacity";
    EXPECT_EQ(few.word(kUsedBytes), 12);
}

// Copying into a reference makes it point at the source block rather than copy the data, and its
// count is the source capacity. Freeing the reference only drops its link to the block.
TEST(ListParam, AReferencePointedAtAnotherListSharesButNeverFreesItsBlock)
{
    ListVariable cell_list(StorageKind::Cell, type_code::k32767, 10);
    int16_t v = 77;
    cell_list.replace(1, &v);
    uint8_t* block = cell_block(cell_list.variable());

    uint8_t* ref = static_cast<uint8_t*>(TAVALLOC(kReferenceSize));
    ref[kReferenceType] = type_code::k32767;
    uint16_t ref_word = make_type_word(type_code::k32767, StorageKind::Reference);
    SET_LIST_PARAM(ref_word, 0, ref, cell_list.type_word(), 10, cell_list.variable());
    EXPECT_EQ(get_u16(ref + kReferenceCount), 10);
    EXPECT_EQ(kernel::near_of(get_u32(ref + kReferenceBlock)), block);
    v = 88;
    REPLACE_LIST_VAR(&v, ref_word, 10, ref, 1);
    EXPECT_EQ(get_i16(cell_list.view().item_bytes(1).data()), 88) << "one block, two names";

    SET_LIST_SIZE(ref, 0, 0, nullptr);
    EXPECT_EQ(get_u32(ref + kReferenceBlock), 0u);
    EXPECT_GT(TAVMEMSIZE(block), 0u) << "the cell still owns its block";

    // An inline list inside a card's block: sizing the reference gives it a block of its own instead of
    // resizing the card.
    uint8_t* card = static_cast<uint8_t*>(TAVALLOC(200));
    uint8_t* inline_header = card + 64;
    put_u16(inline_header + kCapacity, 10);
    // The reference points into the middle of the card's block.
    SET_LIST_PARAM(ref_word, 0, ref, make_type_word(type_code::k32767, StorageKind::Header), 10, inline_header);
    SET_LIST_SIZE(ref, 5000, 0, nullptr);
    // Sizing the reference to 5000 does not resize the card; the card's block is still the size
    // TAVMEMSIZE reported for it at allocation.
    EXPECT_EQ(TAVMEMSIZE(card), 208u);
    EXPECT_NE(kernel::near_of(get_u32(ref + kReferenceBlock)), inline_header);
    SET_LIST_SIZE(ref, 0, 0, nullptr);
    TAVDEALLOC(card);
    TAVDEALLOC(ref);
}

TEST(ListParam, AReferenceSharingAnotherReferencesBlockNeverFreesOrResizesIt)
{
    // r2 is pointed at r1's block; then r2 is sized. Whatever r2 asks, r1's block keeps its place, its
    // size and its items; r2 gets a block of its own with the items that fit. Afterwards r1 frees its
    // own block and r2's list (if it has one) lives on.
    struct Case {
        const char* name;
        uint16_t r2_count;
        uint16_t r2_obtained;
        std::vector<int16_t> r2_items;
    };
    const Case cases[] = {
        { "r2 sized to 0", 0, 0, {} },
        { "r2 sized to 5000", 5000, 5000, { 11, 22, 33 } },
        { "r2 sized to 3", 3, 3, { 11, 22, 33 } },
        { "r2 sized to 2", 2, 2, { 11, 22 } },
    };
    const uint16_t word = make_type_word(type_code::k32767, StorageKind::Reference);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListVariable r1(StorageKind::Reference, type_code::k32767, 10);
        for (int16_t v : { int16_t { 11 }, int16_t { 22 }, int16_t { 33 } })
            r1.replace(static_cast<uint16_t>(r1.count() + 1), &v);
        uint8_t* r1_block = kernel::near_as<uint8_t>(get_u32(r1.variable() + kReferenceBlock));
        uint32_t r1_size = TAVMEMSIZE(r1_block);

        uint8_t* r2 = static_cast<uint8_t*>(TAVALLOC(kReferenceSize));
        r2[kReferenceType] = type_code::k32767;
        SET_LIST_PARAM(word, 0, r2, r1.type_word(), 10, r1.variable());
        ASSERT_EQ(kernel::near_of(get_u32(r2 + kReferenceBlock)), r1_block);

        uint16_t obtained = 99;
        SET_LIST_SIZE(r2, c.r2_count, 0, &obtained);
        EXPECT_EQ(obtained, c.r2_obtained);
        EXPECT_EQ(get_u16(r2 + kReferenceCount), c.r2_obtained);
        uint8_t* r2_block = kernel::near_as<uint8_t>(get_u32(r2 + kReferenceBlock));
        EXPECT_NE(r2_block, r1_block) << "r2 got a block of its own, or none";
        EXPECT_EQ(r2_block == nullptr, c.r2_count == 0);
        // Read use, so resolving r2 never creates a block just for this check.
        ListView r2_view = resolve_list(word, c.r2_count, r2, CellUse::Read);
        std::vector<int16_t> r2_items;
        for (uint16_t i = 1; i <= r2_view.count(); ++i)
            r2_items.push_back(get_i16(r2_view.item_bytes(i).data()));
        EXPECT_EQ(r2_items, c.r2_items);

        EXPECT_EQ(kernel::near_as<uint8_t>(get_u32(r1.variable() + kReferenceBlock)), r1_block);
        EXPECT_EQ(TAVMEMSIZE(r1_block), r1_size) << "r1's block neither freed nor resized";
        ASSERT_EQ(r1.count(), 3);
        EXPECT_EQ(get_i16(r1.view().item_bytes(3).data()), 33);

        SET_LIST_SIZE(r1.variable(), 0, 0, &obtained);
        EXPECT_EQ(TAVMEMSIZE(r1_block), 0u) << "the owner frees its block";
        // r2's own block still works after r1's block is gone: it can be written and read back.
        if (r2_block) {
            EXPECT_GE(TAVMEMSIZE(r2_block), kHeaderSize + 2u * c.r2_obtained) << "r2's own block lives on";
            int16_t v = 44;
            EXPECT_EQ(REPLACE_LIST_VAR(&v, word, c.r2_count, r2, 1), 1);
            EXPECT_EQ(get_i16(resolve_list(word, c.r2_count, r2).item_bytes(1).data()), 44);
        }
        SET_LIST_SIZE(r2, 0, 0, nullptr);
        if (r2_block) {
            EXPECT_EQ(TAVMEMSIZE(r2_block), 0u) << "r2 owns and frees the block it was given";
        }
        TAVDEALLOC(r2);
    }
}

// The header claims far more data, items and capacity than the block holds. Every reader below is
// held to the block's real room.
TEST(ListBounds, ReadersStayInsideTheBlockWhateverTheHeaderSays)
{
    auto* header = static_cast<uint8_t*>(TAVALLOC(kHeaderSize + 16));
    uint32_t room = TAVMEMSIZE(header) - kHeaderSize;
    std::memset(header + kHeaderSize, 'a', room); // no terminator, no final zero
    put_u16(header + kUsedBytes, 60000);
    put_u16(header + kCount, 5000);
    put_u16(header + kCapacity, 60000);
    // 65519 is the largest data size max_data_bytes gives, so here only the block limits the
    // readers.
    ListView text = list_view_at(type_code::kText, 65519, header);
    EXPECT_EQ(text.used(), room);
    EXPECT_LE(text.item_offset(4000), room);
    EXPECT_LE(text.item_bytes(1).size(), room);
    EXPECT_FALSE(text.insert_item(1)) << "a full block takes nothing more";
    ListView numbers = list_view_at(type_code::kDecimal, 65519, header);
    // The first item past the block's room, at 8 bytes per item, gives an empty span rather than
    // bytes outside the block.
    EXPECT_TRUE(numbers.item_bytes(static_cast<uint16_t>(room / 8 + 1)).empty());
    TAVDEALLOC(header);
}

// A list takes the 16-byte header plus its capacity times the element width; for example 2500 × 2
// + 16 = 5016. A text list takes its declared length plus 16. The detached text list's width is
// 10.
TEST(ValueTypes, WidthsOfCardVariables)
{
    struct Case {
        ObjectVariable variable;
        uint32_t width;
    };
    const Case cases[] = {
        { { .type = 4 }, 4 },
        { { .type = 5 }, 2 },
        { { .type = 6 }, 8 },
        { { .type = 7, .declared_length = 31 }, 31 },
        { { .type = 11, .box_count = 1 }, 1 },
        { { .type = 11, .box_count = 9, .check_boxes = true }, 2 },
        { { .type = 12 }, 88 },
        { { .type = 13 }, 0 },
        { { .type = 32 }, 0 },
        { { .type = 5, .is_list = true, .list_capacity = 2500 }, 16 + 5000 },
        { { .type = 6, .is_list = true, .list_capacity = 3 }, 16 + 24 },
        { { .type = 7, .is_list = true, .declared_length = 400 }, 416 },
        { { .type = 7, .is_list = true, .detached = true, .declared_length = 400 }, 10 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(object_variable_width(c.variable), c.width) << int(c.variable.type);
}
