/*
 * Exercises list cards through the C entry points, using a design "Row" with a number Value and a
 * detached 20-item number list Draws. Each test writes Value in a source card and assigns that
 * card to slots with ASSIGN_CARD_TO_CARD. It then checks the slot values, the count and the raw
 * node chain. The destructor deletes every slot from the top down and frees the list record.
 */
#include "runtime/cards/card_records_testing.h"
#include "runtime/cards/list_cards.h"

#include "platform/kernel/global_memory.h"
#include "platform/kernel/segments.h"

#include <gtest/gtest.h>

namespace {

using namespace cards;
using tav::testing::fill_short_list;
using tav::testing::list_count;
using tav::testing::TestCard;
namespace f = tav::list_card_format;

// Kind bytes for ASSIGN_CARD_TO_CARD: 0x10 names a card variable, as list_card_format::kCardKind
// does, and any other value names a list card.
constexpr uint8_t kCard = 0x10;
constexpr uint8_t kListCard = 0;

class ListCardTest : public ::testing::Test {
protected:
    ListCardTest() : m_design("Row")
    {
        m_value = m_design.add_number(design::kNumber32767, "Value");
        m_draws = m_design.add_number_list(design::kNumber32767, "Draws", 20, ListForm::Detached);
        m_source = std::make_unique<TestCard>(m_design);
        m_list = static_cast<uint8_t*>(TAVALLOC(f::kSize));
    }
    ~ListCardTest() override
    {
        // Deleting the top slot first means no remaining node is renumbered on the way down.
        for (uint16_t n = count(); n > 0; --n)
            DELETE_LISTCARD_PTR(m_list, n);
        TAVDEALLOC(m_list);
    }

    // Puts a card whose value is `value` into slot n.
    void assign(uint16_t n, uint16_t value)
    {
        put_u16(m_source->var(m_value), value);
        ASSIGN_CARD_TO_CARD(kListCard, m_list, n, kCard, m_source->get(), 0);
    }
    uint16_t count() const
    {
        // Presetting 0xFFFF proves that GET_LISTCARD_INFO writes the first slot as 0.
        uint16_t first = 0xFFFF, n = 0;
        GET_LISTCARD_INFO(m_list, &first, &n);
        EXPECT_EQ(first, 0);
        return n;
    }
    // The value in slot n, or -1 when the slot holds the unknown card without a card.
    int value_in(uint16_t n) const
    {
        auto* copy = static_cast<uint8_t*>(GET_LISTCARD_PTR(m_list, n));
        // An empty slot comes back as the shared unknown card, recognised by its flag and a null
        // target.
        if (get_u16(copy + design::kFlags) & design::kUnknownCard) {
            EXPECT_EQ(get_u32(copy + design::kUnknownTarget), 0u);
            return -1;
        }
        return get_u16(static_cast<uint8_t*>(LC_CARD_GET_DATA_PTR(copy, m_source->object(m_value))));
    }
    std::vector<int> slots() const
    {
        std::vector<int> values;
        // count() is read again on each pass, so every iteration also re-checks that the first
        // slot is reported as 0.
        for (uint16_t n = 1; n <= count(); ++n)
            values.push_back(value_in(n));
        return values;
    }
    // Slot numbers in node order, walking forward and checking each back pointer.
    std::vector<uint16_t> node_numbers() const
    {
        std::vector<uint16_t> numbers;
        FarPtr previous = 0;
        // Reads the raw layout rather than the API, so a broken back pointer fails the test even
        // when the forward links are right.
        for (FarPtr at = get_u32(m_list + f::kHead + f::kNodeNext); at;) {
            auto* node = kernel::near_as<uint8_t>(at);
            EXPECT_EQ(get_u32(node + f::kNodePrevious), previous);
            numbers.push_back(get_u16(node + f::kNodeNumber));
            previous = at;
            at = get_u32(node + f::kNodeNext);
        }
        return numbers;
    }

    DesignBuilder m_design;
    size_t m_value = 0;
    size_t m_draws = 0;
    std::unique_ptr<TestCard> m_source;
    uint8_t* m_list = nullptr;
};

TEST_F(ListCardTest, InsertingASlotRenumbersTheNodesAboveAndAssigningFillsIt)
{
    assign(1, 10);
    assign(2, 20);
    assign(3, 30);
    EXPECT_EQ(slots(), (std::vector<int> { 10, 20, 30 }));

    INSERT_LISTCARD_PTR(m_list, 2);
    EXPECT_EQ(count(), 4);
    // The inserted slot has no node, so the numbers skip 2 while the count is 4.
    EXPECT_EQ(node_numbers(), (std::vector<uint16_t> { 1, 3, 4 }));
    EXPECT_EQ(slots(), (std::vector<int> { 10, -1, 20, 30 }));

    assign(2, 15);
    EXPECT_EQ(node_numbers(), (std::vector<uint16_t> { 1, 2, 3, 4 }));
    EXPECT_EQ(slots(), (std::vector<int> { 10, 15, 20, 30 }));

    // Assigning beyond the end leaves a gap and raises the count; reassigning replaces.
    assign(7, 70);
    assign(3, 33);
    EXPECT_EQ(count(), 7);
    EXPECT_EQ(node_numbers(), (std::vector<uint16_t> { 1, 2, 3, 4, 7 }));
    EXPECT_EQ(slots(), (std::vector<int> { 10, 15, 33, 30, -1, -1, 70 }));

    // Slot 0 leaves a list card alone.
    assign(0, 1);
    EXPECT_EQ(count(), 7);
}

TEST_F(ListCardTest, DeletingASlotFreesItsCopyAndRenumbersTheRestDown)
{
    // One item gives each copy its own list block, so deleting a slot frees two segments.
    fill_short_list(m_source->var(m_draws), { 1 });
    assign(1, 10);
    assign(2, 20);
    assign(3, 30);
    size_t segments = kernel::segment_count();

    DELETE_LISTCARD_PTR(m_list, 2);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(slots(), (std::vector<int> { 10, 30 }));
    EXPECT_EQ(node_numbers(), (std::vector<uint16_t> { 1, 2 }));
    EXPECT_EQ(kernel::segment_count(), segments - 2) << "the copy and its list block";

    DELETE_LISTCARD_PTR(m_list, 5); // above the count: nothing
    DELETE_LISTCARD_PTR(m_list, 0);
    EXPECT_EQ(count(), 2);
    DELETE_LISTCARD_PTR(m_list, 1);
    // Deleting slot 1 twice empties the list, because the first delete renumbers slot 2 down to 1.
    DELETE_LISTCARD_PTR(m_list, 1);
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(node_numbers().empty());
}

TEST_F(ListCardTest, CopiesAreMarkedAndOwnTheirDetachedLists)
{
    fill_short_list(m_source->var(m_draws), { 1, 2, 3 });
    assign(1, 10);
    auto* copy = static_cast<uint8_t*>(GET_LISTCARD_PTR(m_list, 1));
    EXPECT_TRUE(get_u16(copy + design::kFlags) & design::kListCardCopy);
    uint16_t size = get_u16(copy + design::kTotalSize);
    // put_copy places the node at the copy's total size within the same block.
    EXPECT_EQ(kernel::near_of(get_u32(m_list + f::kHead + f::kNodeNext)), copy + size) << "the node follows its copy";
    auto* list = static_cast<uint8_t*>(LC_CARD_GET_DATA_PTR(copy, m_source->object(m_draws)));
    // The copy's list pointer differs from the source's, so the copy was given a fresh block.
    EXPECT_NE(list, m_source->var(m_draws));
    EXPECT_EQ(list_count(list), 3);

    // The source card changes and is cleared; the copy keeps its list.
    DO_CLEAR_CARD(m_source->get());
    EXPECT_EQ(list_count(list), 3);

    // A slot copied into a card goes through COPY_CARD_TO_CARD.
    TestCard other(m_design);
    // The kinds are reversed here: list card slot 1 is the source and a plain card is the
    // destination.
    ASSIGN_CARD_TO_CARD(kCard, other.get(), 0, kListCard, m_list, 1);
    EXPECT_EQ(get_u16(other.var(m_value)), 10);
    EXPECT_EQ(list_count(other.var(m_draws)), 3);
    EXPECT_NE(other.var(m_draws), list);
}

TEST_F(ListCardTest, NoMemoryLeavesTheSlotAsItWas)
{
    assign(1, 10);
    // With the copy's own block failing, put_copy returns false before emptying slot 1, so the
    // slot still holds 10.
    kernel::set_allocation_fault(0);
    assign(1, 99);
    kernel::clear_allocation_fault();
    EXPECT_EQ(slots(), (std::vector<int> { 10 }));
}

TEST_F(ListCardTest, CopyWithoutMemoryForItsListSharesTheSourceBlockWithoutFreeingIt)
{
    uint8_t* block = m_source->var(m_draws);
    fill_short_list(block, { 4, 5 });
    kernel::set_allocation_fault(1); // the copy itself, but not its list
    assign(1, 10);
    kernel::clear_allocation_fault();

    auto* copy = static_cast<uint8_t*>(GET_LISTCARD_PTR(m_list, 1));
    // The cell of Draws lies at the copy's data offset plus the variable's offset in the design.
    uint8_t* cell = copy + get_u16(copy + design::kDataOffset) + m_design.variable_offset(m_draws);
    EXPECT_EQ(get_u16(cell + list_cell::kFlags), kCellHasBlock | kCellShared);
    EXPECT_EQ(LC_CARD_GET_DATA_PTR(copy, m_source->object(m_draws)), block);

    DELETE_LISTCARD_PTR(m_list, 1);
    // The shared block survives the deletion of the copy and still holds its two items.
    EXPECT_GT(TAVMEMSIZE(block), 0u);
    EXPECT_EQ(list_count(block), 2);
}

TEST_F(ListCardTest, AssigningASlotToItselfKeepsItsCard)
{
    assign(1, 10);
    assign(2, 20);
    // put_copy copies the source before emptying the slot, so assigning a slot to itself keeps its
    // card.
    ASSIGN_CARD_TO_CARD(kListCard, m_list, 2, kListCard, m_list, 2);
    ASSIGN_CARD_TO_CARD(kListCard, m_list, 1, kListCard, m_list, 2);
    EXPECT_EQ(slots(), (std::vector<int> { 20, 20 }));
    // An empty source slot assigns nothing.
    ASSIGN_CARD_TO_CARD(kListCard, m_list, 1, kListCard, m_list, 9);
    EXPECT_EQ(slots(), (std::vector<int> { 20, 20 }));
}

} // namespace
