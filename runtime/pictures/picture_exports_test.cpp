// The picture routines' export lines: each name once, each naming the library's own C symbol.
#include "runtime/pictures/picture_exports.h"

#include "platform/kernel/segments.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/tavlib.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>

namespace pictures {
namespace {

// Each name must appear once, and its address must equal what the process's dynamic symbol lookup
// returns for that same name, so every export name is also the routine's C symbol.
TEST(PictureExports, NamesAreUniqueAndBindToTheLibrarysSymbols)
{
    std::set<std::string> seen;
    for (const kernel::ExportEntry& e : picture_exports()) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(seen.insert(e.name).second);
        EXPECT_EQ(reinterpret_cast<void*>(e.proc), dlsym(RTLD_DEFAULT, e.name));
    }
    // The count pins the table at 18 lines, so a line added or dropped fails here.
    EXPECT_EQ(seen.size(), 18u);
}

TEST(PictureExports, ProgramsFindThemInTheLibraryByName)
{
    // The name is asked for in mixed case and is still expected to give DISPLAY_IMAGE, so this
    // test requires lookup through the library instance to ignore case.
    FarPtr found = GetProcAddress(cardfile::tavlib_instance(), "Display_Image");
    EXPECT_EQ(kernel::proc_raw_of(found), reinterpret_cast<kernel::RawProc>(DISPLAY_IMAGE));
    EXPECT_NE(GetProcAddress(cardfile::tavlib_instance(), "TRANSFER_CARD_RESOURCES"), 0u);
    EXPECT_NE(GetProcAddress(cardfile::tavlib_instance(), "GETIMG_DBOX2_PROC"), 0u);
}

} // namespace
} // namespace pictures
