// A test drive with cardfiles and the headless screen started, for tests whose cardfile work shows
// windows (password and protection dialogs, progress, pictures on cards).
#pragma once

#include "runtime/cardfile/cardfile_fixture.h"

#include "platform/backend/headless.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace cardfile {

class ScreenCardfileTest : public CardfileTest {
protected:
    void SetUp() override
    {
        CardfileTest::SetUp();
        backend::select_backend(backend::BackendKind::Headless);
        user::shutdown();
        user::start();
    }
    void TearDown() override
    {
        CardfileTest::TearDown();
        user::shutdown();
    }

    backend::HeadlessBackend& screen() { return *user::headless(); }
};

} // namespace cardfile
