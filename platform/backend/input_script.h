// A recorded input script: keys, typed text and clicks that a run replays through the same device
// events a keyboard and a mouse give, so a scripted run of a program takes the input path a user's
// does. DRAVIK_INPUT_SCRIPT names the script file; the backend chosen for the run then replays it.
//
// One step a line, replayed when the program has nothing else to do (every message handled, every
// window painted), so each line meets the screen the earlier lines left:
//
//   # a comment
//   key TAB                  press and release a key (names: letters, digits, F1 to F24, TAB RETURN
//   key ALT+S                ESCAPE SPACE BACK DELETE INSERT HOME END PRIOR NEXT LEFT UP RIGHT DOWN,
//   key CTRL+SHIFT+F5        SHIFT CTRL ALT, or vk<code>); SHIFT+ CTRL+ ALT+ hold those keys around it
//   down SHIFT / up SHIFT    press or release a key alone
//   hold X 300               a held key: 300 key-downs (the keyboard's auto-repeat), then its release
//   type "Ann 42"            each character by its key, with Shift where it needs it
//   move 120 80              the mouse to a point of the screen
//   click 120 80 [right]     move there and press and release a button (left unless right or middle)
//   wait 200                 the next line no sooner than 200 ms later
//   screenshot "card.png"    save what the screen shows now as a PNG file
//   close                    the user closes the display (every top-level window is asked to close)
#pragma once

#include "platform/backend/backend.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace backend {

struct ScriptStep {
    enum class Kind : uint8_t { Events, Wait, Screenshot };
    Kind kind = Kind::Events;
    std::vector<DeviceEvent> events;
    uint32_t wait_ms = 0;
    std::string path;
};

// Reads a script; on a line it cannot read, nothing and `error` says where and why ("line 3: ...").
std::optional<std::vector<ScriptStep>> read_input_script(const std::string& text, std::string& error);

// A backend that replays the steps through `inner`: its own events come first, a step is added when
// the program waits, and once the script is done the backend is `inner` alone.
std::unique_ptr<Backend> replaying(std::unique_ptr<Backend> inner, std::vector<ScriptStep> steps);

// The backend with the script that DRAVIK_INPUT_SCRIPT names, or `inner` as it is without one; a
// script that cannot be read is reported on stderr and not replayed.
std::unique_ptr<Backend> with_input_script_from_environment(std::unique_ptr<Backend> inner);

} // namespace backend
