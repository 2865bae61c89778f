// Keys read by the run time's key reader from the program's own window, as the sample and DRAVIK10
// start it: the program shell's key queue behind message 0x1010, filled by a held key's auto-repeat
// while the program was busy.
#include "platform/backend/headless.h"
#include "platform/kernel/modules.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "platform/virtual_keys.h"
#include "runtime/tavlib.h"
#include "shell/key_queue.h"
#include "shell/program_values.h"
#include "shell/window_classes.h"
#include "shell/window_stack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const kernel::ModuleInfo kModule = { "KEYTEST", nullptr, 0, nullptr, 0 };

class ProgramKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend::select_backend(backend::BackendKind::Headless);
        user::shutdown();
        user::start();
        static HINSTANCE instance = kernel::register_module(kModule, "KEYTEST.EXE");
        shell::program_values() = {};
        shell::program_values().instance = instance;
        shell::program_values().show_state = SW_SHOWNORMAL;
        ASSERT_TRUE(shell::register_window_classes(instance));
        shell::key_queue().clear();
        m_record = static_cast<uint8_t*>(TAVALLOC(16));
        m_link = static_cast<uint8_t*>(TAVALLOC(25));
        m_main = OPEN_WINDOW(m_record, -1, "Keys", 0, 0, 640, 480);
        ASSERT_NE(m_main, 0);
        SetFocus(m_main);
    }
    void TearDown() override
    {
        CLOSE_WINDOW(m_record);
        TAVDEALLOC(m_record);
        TAVDEALLOC(m_link);
        user::shutdown();
    }

    // Polls the key reader until it gives no key; the characters read.
    std::string read_all()
    {
        std::string read;
        for (;;) {
            uint16_t high = 0, low = 0;
            TAVREL_READ_KEY(m_main, 0x0004 | 0x0001, 0, m_link, &high, &low, nullptr, nullptr, nullptr);
            if (low == 0)
                return read;
            read += static_cast<char>(low);
        }
    }

    HWND m_main = 0;
    uint8_t* m_record = nullptr;
    uint8_t* m_link = nullptr;
};

TEST_F(ProgramKeys, AHeldKeyFillsTheQueueToItsSizeAndKeepsWhatWasTypedBefore)
{
    backend::HeadlessBackend& screen = *user::headless();
    screen.type("abc");
    for (int i = 0; i < 5000; ++i) // a key held down: the keyboard repeats it
        screen.key_down('X');
    screen.key_up('X');
    user::pump_messages(); // the program was busy meanwhile; the messages arrive at once

    std::string read = read_all();
    EXPECT_EQ(read, "abc" + std::string(shell::KeyQueue::kCapacity - 3, 'x'))
        << "the three keys typed first, then the held key up to the queue's size";

    screen.type("z");
    uint16_t high = 0, low = 0;
    TAVREL_READ_KEY(m_main, 0x0001, 0, m_link, &high, &low, nullptr, nullptr, nullptr);
    EXPECT_EQ(low, 'z') << "once read, the queue takes keys again";
    EXPECT_EQ(high, 44) << "with the scan code of its key";
}

TEST_F(ProgramKeys, AWaitingReadTakesTheFirstKeyWhileAHeldKeyStillComes)
{
    backend::HeadlessBackend& screen = *user::headless();
    screen.type("q");
    for (int i = 0; i < 300; ++i)
        screen.key_down('X');
    screen.key_up('X');
    uint16_t high = 0, low = 0;
    TAVREL_READ_KEY(m_main, 0x0001, 0, m_link, &high, &low, nullptr, nullptr, nullptr);
    EXPECT_EQ(low, 'q');
    EXPECT_EQ(read_all(), std::string(300, 'x')) << "reading as they come, no repeat is lost";
}

} // namespace
