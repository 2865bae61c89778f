/*
 * Checks that the tail reads back both directly and through its far address, and that the address
 * survives later changes. It also checks that long text is cut to the limit. The buffer is shared,
 * so each test's tail remains for the tests that follow.
 */
#include "platform/kernel/command_line.h"

#include "platform/kernel/segments.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommandLine, TailIsKeptAndReadBackThroughItsFarAddress)
{
    kernel::set_command_tail(" /games D:\\LOTTO ");
    EXPECT_STREQ(kernel::command_tail(), " /games D:\\LOTTO ") << "the tail is kept as given";
    // far_of maps the buffer to a far address, and near_as maps that address back, so the program
    // and the host see the same bytes.
    FarPtr far = kernel::far_of(kernel::command_tail());
    ASSERT_NE(far, 0u);
    EXPECT_STREQ(kernel::near_as<const char>(far), " /games D:\\LOTTO ");

    const char* argv[] = { "dravik10", "-screen", "800x600", "game.crd" };
    kernel::set_command_tail_from_arguments(4, argv);
    EXPECT_STREQ(kernel::command_tail(), "-screen 800x600 game.crd");
    EXPECT_EQ(kernel::far_of(kernel::command_tail()), far) << "the address stays for the run";

    kernel::set_command_tail_from_arguments(1, argv);
    EXPECT_STREQ(kernel::command_tail(), "");
}

TEST(CommandLine, LongTailIsCutToWhatTheProgramPrefixHolds)
{
    std::string tail(300, 'x');
    kernel::set_command_tail(tail);
    EXPECT_EQ(std::string(kernel::command_tail()), std::string(kernel::kCommandTailLimit, 'x'));
    // The registered segment is the 126 characters plus the terminator, which is 127 bytes.
    EXPECT_EQ(kernel::bytes_after(kernel::far_of(kernel::command_tail())), kernel::kCommandTailLimit + 1);
    // Empties the tail again, since the buffer outlives this test.
    kernel::set_command_tail("");
}

} // namespace
