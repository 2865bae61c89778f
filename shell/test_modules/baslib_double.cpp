// A routine library in the form of BASLIB, loaded as "BASLIB.DLL" by the start-up tests from a
// directory of its own. It exports a few routines by the upper-case names the real library uses.
#include "platform/kernel/modules.h"

#include <cstdint>
#include <iterator>

namespace {

int16_t g_calls = 0;

} // namespace

// Counts its calls, so that a test sees that a call through a bound slot ran this library's code.
extern "C" __attribute__((visibility("default"))) void COLOR_SYSTEM_DEFAULTS(int16_t* calls, HWND /*window*/)
{
    *calls = ++g_calls;
}

extern "C" __attribute__((visibility("default"))) void GET_CURRENT_DISK(int16_t* disk, HWND /*window*/) { *disk = 3; }

extern "C" __attribute__((visibility("default"))) void TEXT_TO____32767(
    const char* /*text*/, int16_t* value, HWND /*window*/)
{
    *value = 0;
}

namespace {

const kernel::ExportEntry kExports[] = {
    { "COLOR_SYSTEM_DEFAULTS", reinterpret_cast<kernel::RawProc>(&COLOR_SYSTEM_DEFAULTS) },
    { "GET_CURRENT_DISK", reinterpret_cast<kernel::RawProc>(&GET_CURRENT_DISK) },
    { "TEXT_TO____32767", reinterpret_cast<kernel::RawProc>(&TEXT_TO____32767) },
};

const kernel::ModuleInfo kModule { "BASLIB", kExports, std::size(kExports), nullptr, 0 };

} // namespace

DRAVIK_MODULE(kModule)
