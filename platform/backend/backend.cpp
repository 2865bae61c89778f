#include "platform/backend/backend.h"

#include "platform/backend/headless.h"
#include "platform/backend/sdl_backend.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace backend {

namespace {

BackendKind g_kind = BackendKind::Default;

} // namespace

void select_backend(BackendKind kind) { g_kind = kind; }

BackendKind selected_backend()
{
    if (g_kind != BackendKind::Default)
        return g_kind;
    const char* env = std::getenv("DRAVIK_BACKEND");
    if (env && strcasecmp(env, "sdl") == 0)
        return BackendKind::Sdl;
    return BackendKind::Headless;
}

std::unique_ptr<Backend> make_backend(BackendKind kind, int width, int height)
{
    if (kind == BackendKind::Default)
        kind = selected_backend();
    if (kind == BackendKind::Sdl)
        return make_sdl_backend(width, height);
    return std::make_unique<HeadlessBackend>();
}

} // namespace backend
