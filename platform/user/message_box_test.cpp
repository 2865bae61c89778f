/*
 * Tests MessageBox on the headless screen: each test arranges its input first, either a queued key
 * or an idle handler that clicks a button, then calls MessageBox. MessageBox runs until a button
 * answers, and the test checks the returned identifier and side effects: button text, beep, stderr
 * output, the box's destruction and the owner's enabled state. click_when_shown installs a handler
 * that the screen calls when it has no input. The handler finds the box by caption, records the
 * box and its button text in fields the test reads after MessageBox returns, clicks, and then
 * removes itself.
 */
#include "platform/user/controls_test_fixture.h"
#include "platform/user/message_box.h"

using namespace controls_test;
using namespace user_test;

namespace {

class MessageBoxTest : public ControlsTest {
protected:
    // When the box waits for input, clicks its button with the given identifier.
    void click_when_shown(const char* caption, int16_t id)
    {
        // Returning false says the handler gave no input, because the box or its button is not
        // there yet; true says a click was queued.
        screen().set_idle_handler([this, caption, id]() {
            // The caption pointer is captured as is, so it must outlive the handler; every caller
            // passes a string literal.
            HWND box = FindWindow("#32770", caption);
            HWND button = box ? GetDlgItem(box, id) : 0;
            if (!button)
                return false;
            // Kept so tests can check afterwards that the box is gone or that one was found at
            // all.
            m_seen_box = box;
            // GetWindowText truncates to fit the 32-byte buffer; the zero fill leaves it empty if
            // nothing is copied.
            char text[32] {};
            GetWindowText(button, text, sizeof text);
            m_button_text = text;
            click(centre_of(button));
            // Dropping the handler ends this closure: nothing of it is used after.
            backend::HeadlessBackend& s = screen();
            s.set_idle_handler(nullptr);
            return true;
        });
    }
    HWND m_seen_box = 0;
    std::string m_button_text;
};

// The mnemonic ampersand stays in the button text. The beep equals the icon flag, and the box no
// longer exists once MessageBox returns.
TEST_F(MessageBoxTest, ClickingRetryReturnsRetry)
{
    click_when_shown("Cardfile", IDRETRY);
    EXPECT_EQ(MessageBox(0, "The cardfile is locked.", "Cardfile", MB_RETRYCANCEL | MB_ICONEXCLAMATION), IDRETRY);
    EXPECT_EQ(m_button_text, "&Retry");
    EXPECT_EQ(screen().last_beep(), MB_ICONEXCLAMATION) << "the icon's sound";
    EXPECT_FALSE(IsWindow(m_seen_box));
}

// A null caption is shown as "Error", so the handler must look for that caption to find the box.
TEST_F(MessageBoxTest, ANullCaptionReadsError)
{
    click_when_shown("Error", IDOK);
    EXPECT_EQ(MessageBox(0, "Something went wrong.", nullptr, MB_OK | MB_ICONHAND), IDOK);
    EXPECT_NE(m_seen_box, 0);
}

// On the headless screen nobody sees the box: its caption and text are written on stderr as well.
TEST_F(MessageBoxTest, HeadlessBoxWritesItsTextOnStderr)
{
    // The handler is set before stderr is captured. MessageBox writes the caption, a colon and a
    // space, then the text.
    click_when_shown("Dravik", IDOK);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(0, "Start-up did not complete: no routine library.", "Dravik", MB_OK), IDOK);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Dravik: Start-up did not complete: no routine library."), std::string::npos) << said;
}

// Return picks the default button: the first, or the second with MB_DEFBUTTON2. Escape gives
// IDCANCEL where there is a Cancel button and IDOK for a lone OK. 'N' picks No by its mnemonic.
TEST_F(MessageBoxTest, KeysAnswerByButtonSet)
{
    struct Case {
        UINT type;
        uint8_t key;
        int16_t expected;
    } cases[] = {
        { MB_OK, VK_RETURN, IDOK },
        { MB_OK, VK_ESCAPE, IDOK },
        { MB_OKCANCEL, VK_ESCAPE, IDCANCEL },
        { MB_YESNO, VK_RETURN, IDYES },
        { MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO },
        { MB_YESNO, 'N', IDNO },
        { MB_RETRYCANCEL | MB_DEFBUTTON2, VK_RETURN, IDCANCEL },
    };
    for (const Case& c : cases) {
        // The key is queued before the box exists; the box's own loop reads it.
        screen().key(c.key);
        EXPECT_EQ(MessageBox(0, "Question?", "Keys", c.type | MB_ICONQUESTION), c.expected)
            << c.type << " " << int(c.key);
    }
}

// Escape is not an answer on a Yes/No box, so the screen goes idle, the queue posts a quit, and
// MessageBox returns 0.
TEST_F(MessageBoxTest, EscapeDoesNotAnswerAYesNoBox)
{
    screen().key(VK_ESCAPE);
    // Nothing more comes, so the screen runs idle and the box gives up.
    EXPECT_EQ(MessageBox(0, "Save the game?", "Keys", MB_YESNO), 0);
}

TEST_F(MessageBoxTest, WithAnOwnerTheOwnerIsDisabledMeanwhile)
{
    HWND owner = top_level("Dravik");
    screen().set_idle_handler([&]() {
        HWND box = FindWindow("#32770", "Owned");
        if (!box)
            return false;
        EXPECT_FALSE(IsWindowEnabled(owner));
        backend::HeadlessBackend& s = screen();
        // Return selects OK, the default first button of MB_OKCANCEL.
        s.key(VK_RETURN);
        s.set_idle_handler(nullptr);
        return true;
    });
    EXPECT_EQ(MessageBox(owner, "Text", "Owned", MB_OKCANCEL), IDOK);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

} // namespace
