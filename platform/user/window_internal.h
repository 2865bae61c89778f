// The window manager's state and the operations its files share. Internal to platform/user.
//
// Coordinates: a window's rectangle and its client rectangle are kept in the client coordinates of its
// parent (the screen for top-level windows, whose parent is the desktop window). Update regions are
// kept in the window's client coordinates.
#pragma once

#include "platform/backend/backend.h"
#include "platform/gdi/region.h"
#include "platform/user/user.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The signed halves of an lParam: a mouse position carries x in the low and y in the high word.
inline int16_t low_int(LPARAM lParam) { return static_cast<int16_t>(LOWORD(static_cast<uint32_t>(lParam))); }
inline int16_t high_int(LPARAM lParam) { return static_cast<int16_t>(HIWORD(static_cast<uint32_t>(lParam))); }
inline POINT point_of(LPARAM lParam) { return { low_int(lParam), high_int(lParam) }; }

namespace user {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int16_t cls_extra = 0;
    int16_t wnd_extra = 0;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    std::string menu_name;
    std::vector<uint8_t> extra;
    int windows = 0; // live windows of the class; a class with windows cannot be unregistered
};

struct Window {
    HWND handle = 0;
    WindowClass* cls = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND parent = 0; // the desktop for top-level windows
    HWND owner = 0;
    std::vector<HWND> children; // stacking order, top first
    gdi::IntRect rect;          // parent's client coordinates
    gdi::IntRect client;        // parent's client coordinates
    gdi::IntRect normal;        // the restored rectangle of a minimized or maximized window
    std::string text;
    WNDPROC proc = nullptr;
    std::vector<uint8_t> extra;
    UINT id = 0; // a child's identifier; a top-level window's menu
    HINSTANCE instance = 0;
    gdi::Region update; // client coordinates
    bool erase = false;
    bool frame_dirty = false;
    bool internal_paint = false;
    bool caption_active = false;
    bool destroying = false;
    bool size_sent = false;
    HDC own_dc = 0;
    std::map<std::string, HANDLE> props;
};

struct Hook {
    HHOOK handle = 0;
    int16_t kind = 0;
    HOOKPROC proc = nullptr;
};

struct Caret {
    HWND hwnd = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    HBITMAP bitmap = 0;
    int hide_count = 1; // a new caret is hidden until ShowCaret
    bool drawn = false; // the inverted block is on the screen now
    uint64_t next_blink = 0;
};

struct InputState; // input_state.h
struct PaintState; // paint_state.h
struct QueueState; // queue_state.h
struct TimerState; // timer_state.h

// The window manager's state. It lives from start() to shutdown(); a process that ends without
// shutdown() frees it at exit, the screen surfaces included, without telling any window. The windows,
// classes, focus, activation, hooks and caret are kept here; the input, painting, queue and timers
// keep their parts in their own records, which only their own files read (through input_state(),
// paint_state(), queue_state() and timer_state()).
struct State {
    State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    std::map<HWND, std::unique_ptr<Window>> windows;
    // The same windows found by handle at once: the window manager looks windows up on every step.
    std::vector<Window*> by_handle = std::vector<Window*>(0x10000, nullptr);
    std::list<WindowClass> classes;
    HWND desktop = 0;
    uint16_t next_handle = 0;
    HWND focus = 0;
    bool focus_confirmed = false; // the focus window has been told (WM_SETFOCUS)
    HWND active = 0;
    std::vector<Hook> hooks;
    HHOOK next_hook = 1;
    Caret caret;
    UINT caret_blink = 500;
    std::map<HDWP, std::vector<WINDOWPOS>> batches;
    HDWP next_batch = 1;
    std::unique_ptr<InputState> input;
    std::unique_ptr<PaintState> painting;
    std::unique_ptr<QueueState> queue;
    std::unique_ptr<TimerState> timers;
    // Declared last so that it goes first: the backend presents the painting's surfaces.
    std::unique_ptr<backend::Backend> backend;
};

WindowClass* find_class(const char* name, HINSTANCE instance);

// The state, starting the services if they are not running.
State& state();
Window* find_window(HWND hwnd);
// The window's procedure is called through this one place (the call depth is kept for InSendMessage).
LRESULT call_proc(Window& w, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool is_top_level(const Window& w);
// The top-level window that holds a window (itself when it is one).
HWND top_level_of(HWND hwnd);
uint64_t now_ms();

// Geometry (window_position.cpp).
gdi::IntRect to_screen(const Window& w, const gdi::IntRect& in_parent);
gdi::IntRect window_rect_on_screen(const Window& w);
gdi::IntRect client_rect_on_screen(const Window& w);
bool really_visible(const Window& w);
// Sends WM_NCCALCSIZE and stores the client rectangle the answer gives.
void recalc_client(Window& w);
void set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
// Puts a window at a place in its parent's stacking order (HWND_TOP, HWND_BOTTOM or after a sibling).
void restack(Window& w, HWND insert_after);

// Frames and the window manager (window_frame.cpp).
gdi::IntRect client_from_window(DWORD style, DWORD ex_style, bool menu, const gdi::IntRect& window);
bool has_caption(DWORD style);
int16_t default_hit_test(Window& w, int x, int y); // screen coordinates
void paint_frame(Window& w);
// Moves or sizes a window by the mouse until the button is released (a modal loop).
void track_window(HWND hwnd, int16_t hit, int x, int y);
void track_frame_button(HWND hwnd, int16_t hit);

// Painting (paint.cpp).
// The part of a window the screen shows (screen coordinates): its rectangle (or client rectangle)
// less what its ancestors' client areas, the siblings stacked above it and its own children cover.
gdi::Region visible_region(const Window& w, bool client_only);
// The same, only within a rectangle of the screen (cheaper when the rectangle is small).
gdi::Region visible_region(const Window& w, bool client_only, const gdi::IntRect& limit);
void invalidate_client(Window& w, const gdi::Region& client_area, bool erase);
// Marks everything the screen shows inside an area as needing paint (after a window moved away).
void expose_screen_area(const gdi::Region& area);
void refresh_dc_areas();
void forget_window_dcs(HWND hwnd);
bool needs_paint(const Window& w);
HWND next_window_to_paint(HWND filter);
void mark_screen_changed();

// Input (input.cpp, keyboard.cpp, mouse.cpp).
void poll_devices();
// Turns waiting device events into input messages until one passes the filter; true when one did.
bool next_input_message(MSG& msg, HWND filter, UINT first, UINT last, bool remove);
void keyboard_event(const backend::DeviceEvent& event);
void mouse_event(const backend::DeviceEvent& event);
bool key_down(uint8_t vk);
// True once after Alt was released with nothing pressed while it was held; the menus ask it when the
// release reaches the default handling.
bool take_alt_released_alone();
// The menus took this Alt press themselves (closing a menu), so its release opens nothing.
void forget_alt_press();
void push_input(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool message_passes(const MSG& msg, HWND filter, UINT first, UINT last);
// Where the mouse is (screen coordinates), and placing it there without an event (at start).
POINT mouse_position();
void place_mouse(int16_t x, int16_t y);
bool mouse_buttons_swapped();
// A window that goes loses the capture and its double-click tracking.
void input_window_gone(HWND hwnd);
// The kinds of input waiting (QS_KEY, QS_MOUSEMOVE, QS_MOUSEBUTTON as GetQueueStatus reports them).
UINT waiting_input_kinds();

// The queue (message_queue.cpp).
// Puts a message before everything posted (the character a key translates to is read next).
void post_first(const MSG& msg);

// Presenting (window_manager.cpp): shows the screen when it changed and the backend has a viewer, at
// once or when the last frame is old enough.
void present_changes(bool at_once);

// Timers (timers.cpp).
bool next_timer_message(MSG& msg, HWND filter, UINT first, UINT last, bool remove);
uint64_t next_timer_due(); // UINT64_MAX: none
void kill_window_timers(HWND hwnd);

// Focus and activation (focus.cpp).
void activate(HWND hwnd, WPARAM how);
HWND next_window_to_activate(HWND leaving);
void focus_leaving(Window& w); // a window is hidden, disabled or destroyed

// Caret (caret.cpp).
void caret_hide_for_paint(HWND hwnd);
void caret_show_after_paint(HWND hwnd);
void caret_blink();
uint64_t caret_next_blink();
void caret_window_gone(HWND hwnd);

// Cursor (cursor.cpp).
void draw_cursor(cairo_surface_t* frame, HCURSOR cursor, int x, int y);
HCURSOR system_cursor(uint16_t id);

// System values (system_metrics.cpp).
HBRUSH sys_colour_brush(int16_t index);
void reset_system_values();

// Scratch blocks for structures passed by far pointer in lParam (message_block.cpp). A block is
// released in the reverse order of taking.
class MessageBlock {
public:
    explicit MessageBlock(size_t size);
    ~MessageBlock();
    MessageBlock(const MessageBlock&) = delete;
    MessageBlock& operator=(const MessageBlock&) = delete;
    void* data() const { return m_data; }
    template<typename T>
    T* as() const
    {
        return static_cast<T*>(m_data);
    }
    LPARAM far() const;

private:
    void* m_data = nullptr;
    size_t m_size = 0;
    uint16_t m_own_selector = 0;
    std::unique_ptr<uint8_t[]> m_own;
};

} // namespace user
