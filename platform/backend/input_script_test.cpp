// The recorded input script: how its lines become device events, what it refuses, and how the
// replaying backend hands out one line each time the program waits.
#include "platform/backend/headless.h"
#include "platform/backend/input_script.h"
#include "platform/virtual_keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using backend::DeviceEvent;
using backend::EventKind;

// Events written short: +vk and -vk for keys (scan code after a colon where it matters), m(x,y),
// b/B for a button down and up (R for the right button), c<code> for a character, Q for the display
// closing.
std::string shorthand(const std::vector<DeviceEvent>& events)
{
    std::string s;
    for (const DeviceEvent& e : events) {
        switch (e.kind) {
        case EventKind::KeyDown: s += "+" + std::to_string(e.vk); break;
        case EventKind::KeyUp: s += "-" + std::to_string(e.vk); break;
        case EventKind::Char: s += "c" + std::to_string(e.ch); break;
        case EventKind::MouseMove: s += "m(" + std::to_string(e.x) + "," + std::to_string(e.y) + ")"; break;
        case EventKind::ButtonDown: s += e.button == backend::MouseButton::Right ? "R" : "b"; break;
        case EventKind::ButtonUp: s += e.button == backend::MouseButton::Right ? "r" : "B"; break;
        case EventKind::Quit: s += "Q"; break;
        }
        s += " ";
    }
    return s;
}

TEST(InputScript, LinesBecomeTheEventsOfKeysTextAndClicks)
{
    std::string error;
    auto steps = backend::read_input_script("# the card\n"
                                            "key TAB\n"
                                            "\n"
                                            "key alt+s   # access key\n"
                                            "type \"aB \\\"\"\n"
                                            "click 10 20\n"
                                            "click 5 6 right\n"
                                            "hold x 3\n"
                                            "down SHIFT\n"
                                            "key F12\n"
                                            "key vk46\n"
                                            "wait 25\n"
                                            "screenshot \"a b.png\"\n"
                                            "close\n",
        error);
    ASSERT_TRUE(steps) << error;
    ASSERT_EQ(steps->size(), 12u) << "comments and blank lines make no step";
    const char* expected[] = { "+9 -9 ", "+18 +83 -83 -18 ", "+65 -65 +16 +66 -66 -16 +32 -32 +16 +222 -222 -16 ",
        "m(10,20) b B ", "m(5,6) R r ", "+88 +88 +88 -88 ", "+16 ", "+123 -123 ", "+46 -46 " };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(shorthand((*steps)[i].events), expected[i]) << "line step " << i;
    EXPECT_EQ((*steps)[6].events[0].scan, 42) << "keys carry their PC scan codes";
    EXPECT_EQ((*steps)[9].kind, backend::ScriptStep::Kind::Wait);
    EXPECT_EQ((*steps)[9].wait_ms, 25u);
    EXPECT_EQ((*steps)[10].kind, backend::ScriptStep::Kind::Screenshot);
    EXPECT_EQ((*steps)[10].path, "a b.png");
    EXPECT_EQ(shorthand((*steps)[11].events), "Q ");
}

TEST(InputScript, ALineItCannotReadIsRefusedWithItsNumberAndReason)
{
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        { "key TAB\nkey NOKEY\n", "line 2: no key is named \"NOKEY\"" },
        { "key CTRL+\n", "line 1: no key is named \"CTRL+\"" },
        { "click 10\n", "line 1: cannot read \"click\" with 1 words after it" },
        { "click 10 x\n", "line 1: expected click <x> <y>" },
        { "click 1 2 thumb\n", "line 1: a click takes the button left, right or middle" },
        { "hold A 0\n", "line 1: expected hold <key> <key-downs from 1 to 10000>" },
        { "hold A 10001\n", "line 1: expected hold <key> <key-downs from 1 to 10000>" },
        { "type \"open\n", "line 1: a text in quotes is not closed" },
        { "wait -3\n", "line 1: expected wait <milliseconds>" },
        { "dance\n", "line 1: cannot read \"dance\" with 0 words after it" },
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(backend::read_input_script(c.script, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
}

TEST(InputScript, TheReplayGivesOneLineEachTimeTheProgramWaits)
{
    std::string error;
    auto steps = backend::read_input_script("key A\nwait 60\nkey B\nscreenshot \"/nonexistent/dir/x.png\"\n", error);
    ASSERT_TRUE(steps) << error;
    auto headless = std::make_unique<backend::HeadlessBackend>();
    backend::HeadlessBackend* inner = headless.get();
    inner->key(VK_F1); // input that came from the device itself goes first
    auto replay = backend::replaying(std::move(headless), std::move(*steps));
    EXPECT_STREQ(replay->name(), "headless");

    DeviceEvent e;
    std::vector<DeviceEvent> seen;
    auto drain = [&] {
        seen.clear();
        while (replay->poll(e))
            seen.push_back(e);
        return shorthand(seen);
    };
    EXPECT_EQ(drain(), "+112 -112 ") << "nothing of the script before the program waits";
    EXPECT_EQ(replay->wait(backend::Backend::kInfinite), backend::WaitResult::Ready);
    EXPECT_EQ(drain(), "+65 -65 ");

    auto start = std::chrono::steady_clock::now();
    while (drain().empty())
        ASSERT_EQ(replay->wait(backend::Backend::kInfinite), backend::WaitResult::Ready);
    EXPECT_EQ(shorthand(seen), "+66 -66 ");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60)) << "the wait line held it back";

    // The screenshot line cannot write its file (it says so) and the script is done: the device alone
    // answers now, and the headless screen has nothing more to give.
    EXPECT_EQ(replay->wait(backend::Backend::kInfinite), backend::WaitResult::Idle);
}

} // namespace
