// The screen and the input devices behind one interface. A backend presents the window manager's
// screen surface and delivers device events (keys with their PC scan codes, characters, mouse moves and
// buttons); it knows nothing of windows. The window manager polls it from the message loop, so
// everything stays on the program's one thread.
//
// Two backends exist: the headless screen (the default in tests and in any process that asked for
// nothing else) and an SDL2 window. The backend is chosen before the windowing services start, by
// select_backend() or by the environment variable DRAVIK_BACKEND ("sdl" or "headless").
#pragma once

#include "platform/backend/screen_fit.h"

#include <cstdint>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace backend {

enum class EventKind : uint8_t {
    KeyDown,    // vk, scan, extended, text_follows
    KeyUp,      // vk, scan, extended
    Char,       // ch: a character the desktop typed; scan and extended: its key's (0 when it has none)
    MouseMove,  // x, y in screen pixels
    ButtonDown, // button, at the last mouse position
    ButtonUp,
    Quit, // the user closed the display
};

enum class MouseButton : uint8_t { Left, Right, Middle };

struct DeviceEvent {
    EventKind kind = EventKind::MouseMove;
    uint8_t vk = 0;
    uint8_t scan = 0;
    bool extended = false;
    // A key-down whose character (if any) the desktop's keyboard layout types as Char events of its
    // own: key translation makes none of it.
    bool text_follows = false;
    uint8_t ch = 0; // Windows-1252
    int16_t x = 0;
    int16_t y = 0;
    MouseButton button = MouseButton::Left;
};

// What a wait ended with.
enum class WaitResult : uint8_t {
    Ready, // an event may be waiting, or the time ran out
    Idle,  // nothing will ever come: the headless screen has no more input and nobody to ask
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // True when someone looks at what present() shows: the message loop then presents the screen as it
    // changes and blinks the caret. A backend without a viewer is presented only when asked.
    virtual bool has_viewer() const = 0;
    // The screen surface that present() shows; the window manager owns it and keeps it alive while the
    // backend is installed.
    virtual void set_screen(cairo_surface_t* screen) = 0;
    // Takes the next device event without waiting; false when none is there.
    virtual bool poll(DeviceEvent& event) = 0;
    // Waits until an event may be there or timeout_ms passed; kInfinite waits for input only.
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;
    virtual WaitResult wait(uint32_t timeout_ms) = 0;
    // Shows the frame: the screen with the mouse cursor drawn over it (the frame is a copy of the screen
    // for the SDL window; the headless screen keeps nothing).
    virtual void present(cairo_surface_t* frame) = 0;
    // Sounds the standard beep or the beep of a message-box kind.
    virtual void beep(uint16_t kind) = 0;
    // Writes what the user sees as a PNG file: the last frame as the window shows it (the screen itself
    // on the headless backend). False when there is nothing to write or the file cannot be written.
    virtual bool save_view(const char* path) = 0;
};

enum class BackendKind : uint8_t { Default, Headless, Sdl };

// Chooses the backend for when the windowing services start (or restart). Default follows
// DRAVIK_BACKEND and falls back to the headless screen.
void select_backend(BackendKind kind);
BackendKind selected_backend();

// Makes the backend of the selected kind, showing a screen of width x height fitted into its window as
// `fit` says. An SDL backend that cannot open a window someone can see gives null.
std::unique_ptr<Backend> make_backend(BackendKind kind, int width, int height, Fit fit = Fit::Smooth);

// Where a picture of the screen goes: DRAVIK_SCREENSHOT, else "dravik-screen.png" in the current folder.
const char* screenshot_path();

} // namespace backend
