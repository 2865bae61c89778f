#include "platform/backend/headless.h"
#include "platform/backend/keyboard_layout.h"
#include "platform/backend/text_input.h"
#include "platform/virtual_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeyboardLayout, KeysHaveThePcScanCodes)
{
    struct Case {
        uint8_t vk;
        uint8_t scan;
        bool extended;
    };
    const Case cases[] = { { VK_ESCAPE, 1, false }, { '1', 2, false }, { VK_TAB, 15, false }, { 'C', 46, false },
        { VK_RETURN, 28, false }, { VK_SHIFT, 42, false }, { VK_SPACE, 57, false }, { VK_F1, 59, false },
        { VK_F12, 88, false }, { VK_LEFT, 75, true }, { VK_DELETE, 83, true } };
    for (const Case& c : cases) {
        const backend::KeyInfo* k = backend::key_of_vk(c.vk);
        ASSERT_NE(k, nullptr) << int(c.vk);
        EXPECT_EQ(k->scan, c.scan) << int(c.vk);
        EXPECT_EQ(k->extended, c.extended) << int(c.vk);
    }
    EXPECT_EQ(backend::key_of_scan(46, false)->vk, 'C');
    EXPECT_EQ(backend::character_of('C', false, false, false), 'c');
    EXPECT_EQ(backend::character_of('C', true, false, false), 'C');
    EXPECT_EQ(backend::character_of('C', false, false, true), 'C');
    EXPECT_EQ(backend::character_of('C', true, false, true), 'c');
    EXPECT_EQ(backend::character_of('C', false, true, false), 3);
    EXPECT_EQ(backend::character_of('1', true, false, true), '!'); // Caps Lock shifts letters only
    EXPECT_EQ(backend::character_of(VK_F1, false, false, false), 0);
    auto stroke = backend::stroke_for('?');
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->vk, VK_OEM_2);
    EXPECT_TRUE(stroke->shift);
    EXPECT_FALSE(backend::stroke_for('\xE9'));
}

TEST(HeadlessScreen, TypingInjectsKeysWithShiftAndCharactersWithoutKeys)
{
    backend::HeadlessBackend screen;
    screen.type("aB\xE9");
    std::string seen;
    backend::DeviceEvent e;
    while (screen.poll(e)) {
        switch (e.kind) {
        case backend::EventKind::KeyDown: seen += "+" + std::to_string(e.scan); break;
        case backend::EventKind::KeyUp: seen += "-" + std::to_string(e.scan); break;
        case backend::EventKind::Char: seen += "c" + std::to_string(e.ch); break;
        default: seen += "?"; break;
        }
    }
    EXPECT_EQ(seen, "+30-30+42+48-48-42c233");
    EXPECT_EQ(screen.wait(backend::Backend::kInfinite), backend::WaitResult::Idle);
}

// The desktop sends typed text as UTF-8. Every printable character of the code page arrives as its
// Windows-1252 byte; control characters are left to the keys that make them; the rest are refused and
// counted, so the screen beeps.
TEST(TextInput, DesktopTextBecomesCodePageCharacters)
{
    struct Case {
        const char* utf8;
        const char* characters;
        uint16_t refused;
    };
    const Case cases[] = {
        { "\xC3\xA9", "\xE9", 0 },                                   // é
        { "\xE2\x82\xAC", "\x80", 0 },                               // € is 0x80 in the code page
        { "\xC5\x92\xC5\xA1\xC3\xBF", "\x8C\x9A\xFF", 0 },           // Œ š ÿ
        { "a1 ", "a1 ", 0 },                                         // the layout typed these too
        { "\t\x7F", "", 0 },                                         // control characters
        { "\xE4\xB8\xAD", "", 1 },                                   // a character the code page lacks
        { "x\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC", "x\xE9\x80", 1 }, // the lacking one in the middle
        { "\xC3", "", 1 },                                           // a sequence cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        backend::TextInput in = backend::characters_of_text_input(c.utf8);
        EXPECT_EQ(in.characters, c.characters);
        EXPECT_EQ(in.refused, c.refused);
    }
}

TEST(HeadlessScreen, TextInputArrivesAsCharactersAndALackingOneBeeps)
{
    backend::HeadlessBackend screen;
    screen.text_input("\xE2\x82\xAC\xE4\xB8\xAD");
    EXPECT_EQ(screen.beep_count(), 1);
    backend::DeviceEvent e;
    ASSERT_TRUE(screen.poll(e));
    EXPECT_EQ(e.kind, backend::EventKind::Char);
    EXPECT_EQ(e.ch, 0x80);
    EXPECT_FALSE(screen.poll(e));
}

} // namespace
