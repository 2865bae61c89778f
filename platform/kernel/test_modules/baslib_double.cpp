// A small library in the form of the routine libraries, built as libbaslib.so into a directory of its
// own, so that the module tests load it by its DOS name "BASLIB.DLL" as the program loads BASLIB.
#include "platform/kernel/modules.h"

#include <cstdint>
#include <iterator>

namespace {

// Library state lives in the library, shared by every caller, as in a routine library's data segment.
int16_t g_calls = 0;

} // namespace

// Counts the calls and reports the count, so that a test sees it ran this library's code.
extern "C" __attribute__((visibility("default"))) void COLOR_SYSTEM_DEFAULTS(int16_t* calls, HWND /*window*/)
{
    *calls = ++g_calls;
}

extern "C" __attribute__((visibility("default"))) void GET_THE_DATE(
    int16_t* day, int16_t* month, int16_t* year, HWND /*window*/)
{
    *day = 24;
    *month = 12;
    *year = 1994;
}

namespace {

const kernel::ExportEntry kExports[] = {
    { "COLOR_SYSTEM_DEFAULTS", reinterpret_cast<kernel::RawProc>(&COLOR_SYSTEM_DEFAULTS) },
    { "GET_THE_DATE", reinterpret_cast<kernel::RawProc>(&GET_THE_DATE) },
};

const uint8_t kBinding[] = { 1, 0, 0x10, 0, 'X', '.', 'D', 'L', 'L', 0, 0x12, 0, 'F', 0, 0, 0 };
const char kLoadFailed[] = "Can't Load Module";
const char kNotFound[] = "Can't Find";
const uint8_t kDesign[] = { 0x01, 0x02, 0x03, 0x04, 0x10, 0x00 };

const kernel::ResourceEntry kResources[] = {
    { kernel::RT_RCDATA, 9, kBinding, sizeof kBinding },
    { kernel::RT_RCDATA, 8192, kDesign, sizeof kDesign },
    { kernel::RT_STRING, 1, reinterpret_cast<const uint8_t*>(kLoadFailed), sizeof kLoadFailed - 1 },
    { kernel::RT_STRING, 17, reinterpret_cast<const uint8_t*>(kNotFound), sizeof kNotFound },
};

const kernel::ModuleInfo kModule { "BASLIB", kExports, std::size(kExports), kResources, std::size(kResources) };

} // namespace

DRAVIK_MODULE(kModule)
