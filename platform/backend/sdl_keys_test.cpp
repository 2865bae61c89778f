#include "platform/backend/sdl_keys.h"
#include "platform/backend/sdl_test_events.h"
#include "platform/virtual_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using backend::DeviceEvent;
using backend::EventKind;

using namespace sdl_test;

// Device events written short: "D41s1e+" is a key-down of vk 0x41 with scan 0x1e whose character
// follows as text, "U41s1e" its key-up, "C61s1e" the character 0x61 from the key of scan 0x1e.
std::string written(const std::vector<DeviceEvent>& events)
{
    std::string s;
    char buf[32];
    for (const DeviceEvent& e : events) {
        if (!s.empty())
            s += ' ';
        switch (e.kind) {
        case EventKind::KeyDown:
            std::snprintf(
                buf, sizeof buf, "D%02xs%02x%s%s", e.vk, e.scan, e.extended ? "x" : "", e.text_follows ? "+" : "");
            break;
        case EventKind::KeyUp:
            std::snprintf(buf, sizeof buf, "U%02xs%02x%s", e.vk, e.scan, e.extended ? "x" : "");
            break;
        case EventKind::Char: std::snprintf(buf, sizeof buf, "C%02xs%02x", e.ch, e.scan); break;
        default: std::snprintf(buf, sizeof buf, "?"); break;
        }
        s += buf;
    }
    return s;
}

// What the desktop's layout types comes as text, once, with the key's scan code; the key-down still
// arrives with its virtual key and scan code, marked so that translation types nothing of it. Commands
// (Ctrl or Alt with a key) keep the key's letter as the layout prints it and type no text.
TEST(SdlKeyboard, KeysOfAnyLayoutTypeTheLayoutsCharactersOnceAndCommandsFollowThePrintedLetters)
{
    struct Case {
        const char* what;
        std::vector<SDL_Event> batch;
        const char* events;
        uint16_t refused;
    };
    const uint16_t shift = KMOD_NUM | KMOD_LSHIFT;
    const uint16_t ctrl = KMOD_NUM | KMOD_LCTRL;
    const uint16_t lalt = KMOD_NUM | KMOD_LALT;
    const uint16_t ralt = KMOD_NUM | KMOD_RALT;
    const Case cases[] = {
        { "US a", { down(SDL_SCANCODE_A, 'a'), text("a"), up(SDL_SCANCODE_A, 'a') }, "D41s1e+ C61s1e U41s1e", 0 },
        { "US Shift+2", { down(SDL_SCANCODE_2, '2', shift), text("@") }, "D32s03+ C40s03", 0 },
        { "German o-umlaut at the US semicolon", { down(SDL_SCANCODE_SEMICOLON, 0xF6), text("\xC3\xB6") },
            "Dbas27+ Cf6s27", 0 },
        { "German z at the US y", { down(SDL_SCANCODE_Y, 'z'), text("z"), up(SDL_SCANCODE_Y, 'z') },
            "D5as15+ C7as15 U5as15", 0 },
        { "French e-acute at the US 2", { down(SDL_SCANCODE_2, 0xE9), text("\xC3\xA9") }, "D32s03+ Ce9s03", 0 },
        { "UK Shift+2", { down(SDL_SCANCODE_2, '2', shift), text("\"") }, "D32s03+ C22s03", 0 },
        { "French m at the US semicolon", { down(SDL_SCANCODE_SEMICOLON, 'm'), text("m") }, "D4ds27+ C6ds27", 0 },
        { "German < beside the left Shift", { down(SDL_SCANCODE_NONUSBACKSLASH, '<'), text("<") }, "De2s56+ C3cs56",
            0 },
        { "French comma at the US m", { down(SDL_SCANCODE_M, ','), text(",") }, "Dbcs32+ C2cs32", 0 },
        // The dead key types nothing; the next key types the composed letter.
        { "dead circumflex then e", { down(SDL_SCANCODE_GRAVE, '^'), down(SDL_SCANCODE_E, 'e'), text("\xC3\xAA") },
            "Dc0s29+ D45s12+ Ceas12", 0 },
        { "AltGr+E on German",
            { down(SDL_SCANCODE_RALT, SDLK_RALT, ralt), down(SDL_SCANCODE_E, 'e', ralt), text("\xE2\x82\xAC") },
            "D12s38x D45s12+ C80s12", 0 },
        { "AltGr as Ctrl+Alt", { down(SDL_SCANCODE_Q, 'q', ctrl | KMOD_RALT), text("@") }, "D51s10+ C40s10", 0 },
        { "Ctrl+C on German", { down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, ctrl), down(SDL_SCANCODE_C, 'c', ctrl) },
            "D11s1d D43s2e", 0 },
        { "Ctrl+Z on German", { down(SDL_SCANCODE_Y, 'z', ctrl) }, "D5as15", 0 },
        { "Alt+F with the letter as text", { down(SDL_SCANCODE_F, 'f', lalt), text("f") }, "D46s21", 0 },
        { "Alt+Z on German", { down(SDL_SCANCODE_Y, 'z', lalt), text("z") }, "D5as15", 0 },
        { "right Alt+E on US", { down(SDL_SCANCODE_E, 'e', ralt), text("e") }, "D45s12", 0 },
        { "right Alt+Shift+1 on US", { down(SDL_SCANCODE_1, '1', ralt | KMOD_LSHIFT), text("!") }, "D31s02", 0 },
        { "Ctrl+1 with the digit as text", { down(SDL_SCANCODE_1, '1', ctrl), text("1") }, "D31s02", 0 },
        { "Enter", { down(SDL_SCANCODE_RETURN, SDLK_RETURN), up(SDL_SCANCODE_RETURN, SDLK_RETURN) }, "D0ds1c U0ds1c",
            0 },
        { "keypad Enter", { down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER) }, "D0ds1cx", 0 },
        { "keypad 1 with Num Lock", { down(SDL_SCANCODE_KP_1, SDLK_KP_1), text("1") }, "D61s4f+ C31s4f", 0 },
        { "keypad 8 without Num Lock", { down(SDL_SCANCODE_KP_8, SDLK_KP_8, 0) }, "D26s48", 0 },
        { "an input method's text", { text("\xC3\xBC") }, "Cfcs00", 0 },
        { "a character the code page lacks", { down(SDL_SCANCODE_A, 'a'), text("\xE4\xB8\xAD") }, "D41s1e+", 1 },
        { "Ctrl+Alt+P saves the picture", { down(SDL_SCANCODE_P, 'p', ctrl | KMOD_LALT) }, "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend::KeyboardOutput out = translate(c.batch);
        EXPECT_EQ(written(out.events), c.events);
        EXPECT_EQ(out.refused, c.refused);
        EXPECT_EQ(out.save_view_asked, std::string(c.what).find("saves") != std::string::npos);
    }
}

// Events other than the keyboard's are left to the caller.
TEST(SdlKeyboard, OtherEventsAreNotTaken)
{
    SDL_Event motion {};
    motion.type = SDL_MOUSEMOTION;
    backend::KeyboardOutput out;
    EXPECT_EQ(backend::SdlKeyboard().take(&motion, 1, 0, out), 0u);
    EXPECT_TRUE(out.events.empty());
}

} // namespace
