// Protected cardfiles (passwords and access levels), index files kept in step with the cards, and the
// refusal of index names that point elsewhere.
#include "platform/backend/headless.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/cardfile/cardfile_fixture.h"
#include "runtime/cardfile/index_format.h"
#include "runtime/cardfile/password_scramble.h"

#include <gtest/gtest.h>

#include <fstream>

namespace cardfile {
namespace {

class ProtectedCardfileTest : public CardfileTest {
protected:
    void TearDown() override
    {
        CardfileTest::TearDown();
        user::shutdown();
    }

    // A closed cardfile of one card, then protected with passwords for levels 3, 2, 1 and 0.
    void make_protected(std::array<const char*, 4> passwords)
    {
        void* h = new_handle();
        ASSERT_EQ(open(h, 257, "C:\\SAFE.CRD"), 1);
        ASSERT_EQ(add(h, 1, "secret"), 1);
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
        auto bytes = host_bytes("SAFE.CRD");
        uint32_t table = get_u32(bytes, kHeaderTableOffset);
        uint32_t block = table + password_block_offset({ 1, 0, 0 });
        for (size_t i = 0; i < 4; ++i) {
            ScrambledPassword s = scramble_password(passwords[i], password_key());
            std::copy(s.begin(), s.end(), bytes.begin() + block + static_cast<long>(16 * i));
        }
        put_u16(bytes, kHeaderFlags, static_cast<uint16_t>(get_u16(bytes, kHeaderFlags) | kFlagProtected));
        std::ofstream(host("SAFE.CRD"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(ProtectedCardfileTest, PasswordGrantsItsLevelAndRefusalRaisesNoCount)
{
    make_protected({ "Boss", "Clerk", "Adder", "" });
    void* h = new_handle();
    // Opened without a typed password, the cardfile asks for one; Cancel in the dialog refuses the open.
    backend::select_backend(backend::BackendKind::Headless);
    user::shutdown();
    user::start();
    bool asked = false;
    user::headless()->set_idle_handler([&]() {
        HWND dlg = FindWindow("#32770", "Enter the Password");
        if (!dlg || asked)
            return false;
        asked = true;
        user::headless()->key(VK_ESCAPE);
        return true;
    });
    EXPECT_EQ(open(h, 257, "C:\\SAFE.CRD"), 7);
    EXPECT_TRUE(asked) << "the password dialog was shown";
    EXPECT_EQ(open_with_typed_password(257, h, "C:\\SAFE.CRD", m_card.card, "boss"), 7);
    EXPECT_EQ(header_u16("SAFE.CRD", kHeaderFlags) & kFlagUserCountMask, 0);
    EXPECT_FALSE(host_exists("SAFE.~CT"));

    struct Case {
        const char* typed;
        uint8_t add, replace, retrieve;
    } cases[] = {
        { "", 6, 6, 1 },        // the empty level-0 password: reading only
        { "Adder", 1, 6, 1 },   // level 1: reading and adding
        { "Clerk  ", 1, 1, 1 }, // level 2, trailing spaces ignored
        { "Boss", 1, 1, 1 },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(open_with_typed_password(257, h, "C:\\SAFE.CRD", m_card.card, c.typed), 1) << c.typed;
        EXPECT_EQ(op(RETRIEVE_CARD, h), c.retrieve) << c.typed;
        EXPECT_EQ(op(REPLACE_CARD, h), c.replace) << c.typed;
        EXPECT_EQ(op(DELETE_CARD, h), c.replace) << c.typed;
        EXPECT_EQ(op(ADD_CARD, h), c.add) << c.typed;
        EXPECT_EQ(CHECK_CARDFILE_HANDLE(h, 3), std::string(c.typed) == "Boss" ? 0 : 9);
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    }
}

TEST_F(ProtectedCardfileTest, SamePasswordInTwoEntriesGrantsTheHigherLevel)
{
    make_protected({ "same", "other", "same", "x" });
    void* h = new_handle();
    ASSERT_EQ(open_with_typed_password(257, h, "C:\\SAFE.CRD", m_card.card, "same"), 1);
    EXPECT_EQ(HandleView(h).access_level(), 3);
}

class IndexedCardfileTest : public CardfileTest {
protected:
    // A cardfile with one index descriptor naming `name`, and an empty index file NUM.IDX over the
    // card's Num field.
    void make_indexed(const char* name, uint16_t options)
    {
        void* h = new_handle();
        ASSERT_EQ(open(h, 257, "C:\\IDX.CRD"), 1);
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
        auto bytes = host_bytes("IDX.CRD");
        uint32_t at = get_u32(bytes, kHeaderTableOffset) + index_count_offset({});
        bytes.resize(at + 2 + 16, 0);
        put_u16(bytes, at, 1);
        put_u16(bytes, at + 2, options);
        std::strncpy(reinterpret_cast<char*>(bytes.data() + at + 4), name, 13);
        put_u16(bytes, kHeaderFlags, kFlagIndexes);
        write_host("IDX.CRD", bytes);

        std::vector<uint8_t> index(8 + 12, 0);
        put_u16(index, kIndexMarkField, kIndexMark);
        put_u16(index, kIndexOptionsField, options);
        put_u16(index, kIndexKeyCountField, 1);
        put_u16(index, kIndexEntrySizeField, 16);
        index[8 + kKeyFieldType] = 4;
        put_u16(index, 8 + kKeyFieldWidth, 4);
        put_u16(index, 8 + kKeyFieldVariable, m_card.num);
        put_u16(index, 8 + kKeyFieldEntryOffset, 12);
        write_host("NUM.IDX", index);
    }

    void write_host(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(host(relative), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The keys of the index's first `count` entries, in file order.
    std::vector<int32_t> index_keys(uint32_t count)
    {
        auto bytes = host_bytes("NUM.IDX");
        std::vector<int32_t> keys;
        for (uint32_t i = 0; i < count && 20 + 16 * (i + 1) <= bytes.size(); ++i)
            keys.push_back(static_cast<int32_t>(get_u32(bytes, 20 + 16 * i + 12)));
        return keys;
    }
};

TEST_F(IndexedCardfileTest, AddReplaceAndDeleteKeepTheIndexSorted)
{
    make_indexed("NUM.IDX", kIndexEqualKeys);
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\IDX.CRD"), 1);
    for (int32_t v : { 30, 10, 20, 10 }) {
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(add(h, v, "c"), 1);
    }
    EXPECT_EQ(index_keys(4), (std::vector<int32_t> { 10, 10, 20, 30 }));
    ASSERT_EQ(go(h, 5, 1), 1); // the card of key 30 gets 5
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    m_card.set_num(5);
    ASSERT_EQ(op(REPLACE_CARD, h), 1);
    EXPECT_EQ(index_keys(4), (std::vector<int32_t> { 5, 10, 10, 20 }));
    ASSERT_EQ(go(h, 5, 3), 1); // delete the card of key 20
    ASSERT_EQ(op(DELETE_CARD, h), 1);
    EXPECT_EQ(index_keys(3), (std::vector<int32_t> { 5, 10, 10 }));
    // Each entry names its card by ID.
    auto bytes = host_bytes("NUM.IDX");
    uint8_t id[8] = {};
    uint8_t s = 0;
    ASSERT_EQ(go(h, 5, 1), 1);
    GET_CARD_ID(h, id, &s);
    EXPECT_EQ(std::memcmp(bytes.data() + 20 + 4, id, 8), 0);
    // Of two cards of equal key, the one deleted loses its entry (the later one added stands first).
    ASSERT_EQ(go(h, 5, 2), 1);
    ASSERT_EQ(op(DELETE_CARD, h), 1);
    EXPECT_EQ(index_keys(2), (std::vector<int32_t> { 5, 10 }));
    ASSERT_EQ(go(h, 5, 2), 1);
    GET_CARD_ID(h, id, &s);
    EXPECT_EQ(std::memcmp(host_bytes("NUM.IDX").data() + 20 + 16 + 4, id, 8), 0);
}

// A handle keeps its index files open between changes. When another user makes the index again (a new
// file at the same name), or makes it again in place, the handle's next change goes into the file that
// is there now.
TEST_F(IndexedCardfileTest, SharedHandleWritesTheIndexFileThatIsThereNow)
{
    make_indexed("NUM.IDX", kIndexEqualKeys);
    void* h = new_handle();
    ASSERT_EQ(open(h, 0x0301, "C:\\IDX.CRD"), 1);
    for (int32_t v : { 20, 10 }) {
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(add(h, v, "c"), 1);
    }
    // A new file at the name, with the same entries.
    auto copy = host_bytes("NUM.IDX");
    std::filesystem::remove(host("NUM.IDX"));
    write_host("NUM.IDX", copy);
    ASSERT_EQ(go(h, 4), 2);
    ASSERT_EQ(add(h, 15, "c"), 1);
    EXPECT_EQ(index_keys(3), (std::vector<int32_t> { 10, 15, 20 }));
    // The same file written over with an index of a wider key: the handle reads the new layout.
    auto wider = host_bytes("NUM.IDX");
    std::vector<uint8_t> remade(wider.begin(), wider.begin() + 20);
    put_u16(remade, kIndexEntrySizeField, 20);
    put_u16(remade, 8 + kKeyFieldWidth, 8);
    std::ofstream(host("NUM.IDX"), std::ios::binary | std::ios::in)
        .write(reinterpret_cast<const char*>(remade.data()), static_cast<std::streamsize>(remade.size()));
    std::filesystem::resize_file(host("NUM.IDX"), 20);
    ASSERT_EQ(go(h, 4), 2);
    ASSERT_EQ(add(h, 5, "c"), 1);
    auto bytes = host_bytes("NUM.IDX");
    ASSERT_EQ(bytes.size(), 20u + 20u);
    EXPECT_EQ(get_u32(bytes, 20 + 12), 5u);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
}

TEST_F(IndexedCardfileTest, IndexWithoutEqualKeysSkipsAnEqualCard)
{
    make_indexed("NUM.IDX", 0);
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\IDX.CRD"), 1);
    for (int32_t v : { 7, 3, 7 }) {
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(add(h, v, "c"), 1); // the card is added all the same
    }
    EXPECT_EQ(HandleView(h).card_count(), 3u);
    EXPECT_EQ(index_keys(3), (std::vector<int32_t> { 3, 7 }));
}

// An index that leaves out equal keys is as long as its entries: a delete cuts it, so that neither the
// entry that moved down nor the deleted card's own last entry is read again.
TEST_F(IndexedCardfileTest, DeleteFromAnIndexWithoutEqualKeysLeavesNoStaleEntry)
{
    make_indexed("NUM.IDX", 0);
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\IDX.CRD"), 1);
    for (int32_t v : { 7, 3, 7, 9 }) {
        ASSERT_EQ(go(h, 4), 2);
        ASSERT_EQ(add(h, v, "c"), 1);
    }
    ASSERT_EQ(index_keys(10), (std::vector<int32_t> { 3, 7, 9 }));
    ASSERT_EQ(go(h, 5, 2), 1); // the card with 3: the entries after it move down
    ASSERT_EQ(op(DELETE_CARD, h), 1);
    EXPECT_EQ(index_keys(10), (std::vector<int32_t> { 7, 9 }));
    ASSERT_EQ(go(h, 5, 3), 1); // the card with 9: the last entry
    ASSERT_EQ(op(DELETE_CARD, h), 1);
    EXPECT_EQ(index_keys(10), (std::vector<int32_t> { 7 }));
    ASSERT_EQ(go(h, 4), 2);
    ASSERT_EQ(add(h, 5, "c"), 1);
    EXPECT_EQ(index_keys(10), (std::vector<int32_t> { 5, 7 }));
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
}

TEST_F(IndexedCardfileTest, IndexNameThatLeavesTheDirectoryIsNeverOpened)
{
    std::filesystem::create_directories(host("SUB"));
    // The cardfile lies in C:\SUB; its descriptor names ..\NUM.IDX, the index in C:\ above it.
    make_indexed("..\\NUM.IDX", kIndexEqualKeys);
    std::filesystem::rename(host("IDX.CRD"), host("SUB/IDX.CRD"));
    auto before = host_bytes("NUM.IDX");
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\SUB\\IDX.CRD"), 1);
    ASSERT_EQ(add(h, 1, "c"), 1);
    EXPECT_EQ(host_bytes("NUM.IDX"), before);
}

} // namespace
} // namespace cardfile
