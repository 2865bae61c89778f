// PROTECT_CARDFILE and its dialog, driven by keys on the headless screen.
#include "routines/std/baslib.h"
#include "routines/std/maintenance_fixture.h"
#include "routines/std/protection_dialog.h"
#include "runtime/cardfile/screen_fixture.h"

#include "platform/backend/headless.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/password_scramble.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using cardfile::HandleView;
using cardfile::ScreenCardfileTest;

class ProtectTest : public ScreenCardfileTest {
protected:
    void SetUp() override
    {
        ScreenCardfileTest::SetUp();
        void* h = new_handle();
        ASSERT_EQ(open(h, 257, "C:\\SAFE.CRD"), 1);
        ASSERT_EQ(add(h, 1, "secret"), 1);
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    }
    // Opens SAFE.CRD with a password (none for an unprotected one); the handle, or null when refused.
    void* open_with(const char* typed)
    {
        void* h = new_handle();
        uint8_t s = cardfile::open_with_typed_password(2, h, "C:\\SAFE.CRD", m_card.card, typed);
        return s == 1 ? h : nullptr;
    }
    int level_of(const char* typed)
    {
        void* h = open_with(typed);
        if (!h)
            return -1;
        int level = HandleView(h).access_level();
        op(CLOSE_CARDFILE, h);
        return level;
    }
    // Queues the keys that choose "Protected File" (the fields wait until it is chosen) and fill the
    // master, editing, adding and viewing passwords.
    void answer_with_four_passwords()
    {
        screen().key(VK_SPACE);
        for (const char* p : { "Boss", "Clerk", "Adder", "Reader" }) {
            screen().key(VK_TAB);
            screen().type(p);
        }
        screen().key(VK_RETURN);
    }
    uint8_t protect(void* h)
    {
        uint8_t status = 0;
        PROTECT_CARDFILE(h, &status, 0);
        return status;
    }
    // The text behind each password field while the dialog is up, read when it first idles; then
    // `answer` queues the keys that answer it.
    void read_fields_when_shown(std::vector<std::string>& fields, std::function<void()> answer)
    {
        screen().set_idle_handler([&fields, answer, this]() {
            HWND dlg = FindWindow("#32770", "Protect Cardfile");
            if (!dlg)
                return false;
            for (int16_t id = baslib::kMasterField; id <= baslib::kViewingField; ++id) {
                char text[32] {};
                GetDlgItemText(dlg, id, text, sizeof text);
                fields.push_back(text);
            }
            if (const char* shot = std::getenv("DRAVIK_PROTECT_SHOT"))
                screen().save_png(shot);
            answer();
            screen().set_idle_handler(nullptr);
            return true;
        });
    }
};

TEST_F(ProtectTest, PasswordsSetInTheDialogGrantTheirLevels)
{
    void* h = open_with("");
    ASSERT_NE(h, nullptr);
    answer_with_four_passwords();
    EXPECT_EQ(protect(h), 1);
    EXPECT_TRUE(HandleView(h).has(cardfile::kFlagProtected));
    EXPECT_EQ(HandleView(h).access_level(), 3) << "who sets the master password keeps every right";
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    EXPECT_TRUE(header_u16("SAFE.CRD", cardfile::kHeaderFlags) & cardfile::kFlagProtected);
    EXPECT_EQ(level_of("Boss"), 3);
    EXPECT_EQ(level_of("Clerk"), 2);
    EXPECT_EQ(level_of("Adder"), 1);
    EXPECT_EQ(level_of("Reader"), 0);
    EXPECT_EQ(level_of("boss"), -1);
}

TEST_F(ProtectTest, AnEmptyMasterPasswordBeepsAndCancelChangesNothing)
{
    void* h = open_with("");
    ASSERT_NE(h, nullptr);
    screen().key(VK_SPACE);  // "Protected File"
    screen().key(VK_RETURN); // no master password: a beep, and the dialog stays
    screen().key(VK_ESCAPE);
    EXPECT_EQ(protect(h), 2);
    EXPECT_EQ(screen().beep_count(), 1);
    EXPECT_FALSE(HandleView(h).has(cardfile::kFlagProtected));
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    EXPECT_EQ(level_of(""), 0) << "still unprotected";
    EXPECT_FALSE(header_u16("SAFE.CRD", cardfile::kHeaderFlags) & cardfile::kFlagProtected);
}

TEST_F(ProtectTest, FieldsLeftAloneKeepTheirPasswordsAndUnprotectingClearsThem)
{
    void* h = open_with("");
    answer_with_four_passwords();
    ASSERT_EQ(protect(h), 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);

    // A user at level 2 may not change the protection; the dialog does not come.
    h = open_with("Clerk");
    EXPECT_EQ(protect(h), 3);
    op(CLOSE_CARDFILE, h);

    // The master opens the dialog on the current passwords and changes only the viewing one.
    h = open_with("Boss");
    std::vector<std::string> fields;
    read_fields_when_shown(fields, [this] {
        for (int i = 0; i < 3; ++i)
            screen().key(VK_TAB);
        screen().type("Looker"); // the field's text is selected when the tab reaches it
        screen().key(VK_RETURN);
    });
    EXPECT_EQ(protect(h), 1);
    EXPECT_EQ(fields, (std::vector<std::string> { "Boss", "Clerk", "Adder", "Reader" }));
    op(CLOSE_CARDFILE, h);
    EXPECT_EQ(level_of("Boss"), 3);
    EXPECT_EQ(level_of("Adder"), 1);
    EXPECT_EQ(level_of("Looker"), 0);
    EXPECT_EQ(level_of("Reader"), -1);

    // "Unprotected File" clears the block and the flag.
    h = open_with("Boss");
    screen().key_down(VK_SHIFT); // from the master field back over "Protected File" to "Unprotected File"
    screen().key(VK_TAB);
    screen().key(VK_TAB);
    screen().key_up(VK_SHIFT);
    screen().key(VK_SPACE);
    screen().key(VK_RETURN);
    EXPECT_EQ(protect(h), 1);
    EXPECT_FALSE(HandleView(h).has(cardfile::kFlagProtected));
    op(CLOSE_CARDFILE, h);
    EXPECT_EQ(level_of(""), 0);
    auto bytes = host_bytes("SAFE.CRD");
    uint32_t block
        = cardfile::get_u32(bytes, cardfile::kHeaderTableOffset) + cardfile::password_block_offset({ 1, 0, 0 });
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + block, bytes.begin() + block + 64), std::vector<uint8_t>(64, 0));
}

TEST_F(ProtectTest, CompactionKeepsTheProtectionAndAsksForNoPassword)
{
    void* h = open_with("");
    answer_with_four_passwords();
    ASSERT_EQ(protect(h), 1);
    bool asked = false;
    screen().set_idle_handler([&]() {
        // A password dialog here would be a fault: it is answered with Escape and noted.
        if (FindWindow("#32770", "Enter the Password")) {
            asked = true;
            screen().key(VK_ESCAPE);
            return true;
        }
        return false;
    });
    uint8_t status = 0;
    COMPACT_A_CARDFILE(h, "C:\\SAFE.CRD", &status, 0);
    screen().set_idle_handler(nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(HandleView(h).has(cardfile::kFlagProtected));
    EXPECT_EQ(HandleView(h).access_level(), 3);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    EXPECT_EQ(level_of("Clerk"), 2);
    EXPECT_EQ(level_of("Reader"), 0);
    EXPECT_EQ(level_of("nobody"), -1);
}

TEST_F(ProtectTest, ClosedHandleIsRefusedAndPasswordsReadBackFromTheirScramble)
{
    uint8_t closed[cardfile::kHandleSize];
    std::memset(closed, 0xFF, sizeof closed);
    EXPECT_EQ(protect(closed), 4);
    auto key = cardfile::password_key();
    for (const char* p : { "a", "Boss", "  padded  ", "fifteen chars!!", "" }) {
        auto s = cardfile::scramble_password(p, key);
        std::string expected(p);
        expected.erase(0,
            expected.find_first_not_of(' ') == std::string::npos ? expected.size() : expected.find_first_not_of(' '));
        expected.erase(expected.find_last_not_of(' ') + 1);
        EXPECT_EQ(baslib::unscramble_password(s, key), expected) << p;
    }
}

} // namespace
