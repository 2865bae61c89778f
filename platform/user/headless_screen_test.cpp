// The window manager on the headless screen: what it paints there can be saved as a picture, and the
// beeps it asks for are counted.
#include "platform/backend/headless.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(HeadlessScreen, SavesTheScreenAsPng)
{
    backend::select_backend(backend::BackendKind::Headless);
    user::shutdown();
    user::start();
    backend::HeadlessBackend* screen = user::headless();
    ASSERT_NE(screen, nullptr);
    user::pump_messages();
    std::string path = ::testing::TempDir() + "headless_screen.png";
    ASSERT_TRUE(screen->save_png(path.c_str()));
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), user::screen_width());
    EXPECT_EQ(cairo_image_surface_get_height(png), user::screen_height());
    // The empty desktop is painted in its colour.
    auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png));
    COLORREF desktop = GetSysColor(COLOR_BACKGROUND);
    EXPECT_EQ(row[10] & 0xFFFFFFu,
        (uint32_t(GetRValue(desktop)) << 16) | (uint32_t(GetGValue(desktop)) << 8) | GetBValue(desktop));
    cairo_surface_destroy(png);
    std::remove(path.c_str());
    MessageBeep(0xFFFF);
    EXPECT_EQ(screen->beep_count(), 1);
    EXPECT_EQ(screen->last_beep(), 0xFFFF);
    user::shutdown();
}

// DRAVIK_SCREENSHOT names a picture written when the windowing services end, for problem reports and
// scripted checks: the screen as the user last saw it.
TEST(HeadlessScreen, ScreenshotSettingWritesThePictureWhenTheProgramEnds)
{
    std::string path = ::testing::TempDir() + "dravik_at_end.png";
    std::remove(path.c_str());
    backend::select_backend(backend::BackendKind::Headless);
    user::shutdown();
    setenv("DRAVIK_SCREENSHOT", path.c_str(), 1);
    user::start();
    user::pump_messages();
    user::shutdown();
    unsetenv("DRAVIK_SCREENSHOT");
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), user::kDefaultScreenWidth);
    EXPECT_EQ(cairo_image_surface_get_height(png), user::kDefaultScreenHeight);
    cairo_surface_destroy(png);
    std::remove(path.c_str());
}

} // namespace
