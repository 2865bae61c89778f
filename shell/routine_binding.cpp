#include "shell/routine_binding.h"

#include "platform/kernel/modules.h"
#include "platform/user/message_box.h"
#include "runtime/tavlib.h"
#include "shell/binding_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace shell {

namespace {

// The loader reports a failure as a number below this one instead of a handle.
constexpr HINSTANCE kFirstLibraryHandle = 32;

constexpr char kLoadFailedCaption[] = "Can't Load Module";
constexpr char kNotFoundCaption[] = "Can't Find";
constexpr char kNotFoundJoin[] = "\n in \n";

// Copies as much of `part` as fits behind `used` bytes, keeping room for the terminating zero.
size_t append_bounded(char* text, size_t used, std::string_view part)
{
    size_t room = kNotFoundTextLimit - 1 - used;
    size_t n = std::min(room, part.size());
    std::memcpy(text + used, part.data(), n);
    return used + n;
}

void show_not_found(std::string_view routine, std::string_view library)
{
    // The text is built in a block of the run time's memory, as every text the program hands to the
    // system. Without memory for it the user still learns which routine is missing.
    auto* text = static_cast<char*>(TAVALLOC(kNotFoundTextLimit));
    std::string fallback;
    if (!text) {
        fallback.assign(kNotFoundTextLimit, '\0');
        text = fallback.data();
    }
    size_t used = append_bounded(text, 0, routine);
    used = append_bounded(text, used, kNotFoundJoin);
    used = append_bounded(text, used, library);
    text[used] = '\0';
    MessageBox(0, text, kNotFoundCaption, MB_OK | MB_ICONSTOP);
    if (fallback.empty())
        TAVDEALLOC(text);
}

} // namespace

BindingOutcome bind_routines(std::span<const uint8_t> table, RoutineSlots& slots)
{
    BindingTableWalker walker(table);
    while (std::optional<BindingGroup> group = walker.next()) {
        // The walker's texts are followed by their zero in the table, so they go to the system as they are.
        const char* library_name = group->library.data();
        HINSTANCE library = LoadLibrary(library_name);
        if (!slots.set_library(group->handle_slot, library))
            return BindingOutcome::TableDamaged;
        if (library < kFirstLibraryHandle) {
            MessageBox(0, library_name, kLoadFailedCaption, MB_OK | MB_ICONSTOP);
            return BindingOutcome::LibraryNotLoaded;
        }
        for (const BindingRoutine& routine : group->routines) {
            FarPtr entry = GetProcAddress(library, routine.name.data());
            if (!entry) {
                show_not_found(routine.name, group->library);
                return BindingOutcome::RoutineNotFound;
            }
            if (!slots.set_routine(routine.slot, entry))
                return BindingOutcome::TableDamaged;
        }
    }
    return walker.damaged() ? BindingOutcome::TableDamaged : BindingOutcome::Bound;
}

void free_routine_libraries(std::span<const uint8_t> table, const RoutineSlots& slots)
{
    BindingTableWalker walker(table);
    while (std::optional<BindingGroup> group = walker.next()) {
        HINSTANCE library = slots.library(group->handle_slot);
        if (library >= kFirstLibraryHandle)
            FreeLibrary(library);
    }
}

} // namespace shell
