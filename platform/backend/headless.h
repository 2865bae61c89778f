// The headless screen: no display at all. Tests and tools drive it by injecting device events, which
// pass through the same queue and the same conversion into messages as a real keyboard and mouse.
//
// When a message loop would wait for input that will never come (no injected events left and no
// timer pending), the idle handler is asked for more; without one, or when it adds nothing, the wait
// reports the screen idle and the window manager asks the program to quit (WM_QUIT), so that a
// program driven by a finished script ends instead of hanging.
#pragma once

#include "platform/backend/backend.h"

#include <deque>
#include <functional>
#include <string>

namespace backend {

class HeadlessBackend final : public Backend {
public:
    const char* name() const override { return "headless"; }
    bool has_viewer() const override { return false; }
    void set_screen(cairo_surface_t* screen) override { m_screen = screen; }
    bool poll(DeviceEvent& event) override;
    WaitResult wait(uint32_t timeout_ms) override;
    void present(cairo_surface_t*) override { ++m_presents; }
    void beep(uint16_t kind) override;
    bool save_view(const char* path) override { return save_png(path); }

    // ---- Injection ----
    void push(const DeviceEvent& event) { m_events.push_back(event); }
    // A key by its virtual-key code, with its scan code from the keyboard table.
    void key_down(uint8_t vk);
    void key_up(uint8_t vk);
    void key(uint8_t vk); // down and up
    // Types text: each character by its key, with Shift pressed around it when needed; characters the
    // keyboard has no key for arrive as character events.
    void type(const std::string& text);
    // A character without a key (an accented letter from an input method).
    void character(uint8_t ch);
    // Text as the desktop sends it (UTF-8) with no key of its own, as an input method types: every
    // printable character of the code page arrives, one it lacks beeps.
    void text_input(const std::string& utf8);
    void mouse_move(int16_t x, int16_t y);
    void button_down(MouseButton button = MouseButton::Left);
    void button_up(MouseButton button = MouseButton::Left);
    // Moves to the point and presses and releases the button there.
    void click(int16_t x, int16_t y, MouseButton button = MouseButton::Left);
    void close_display() { push({ EventKind::Quit }); }

    size_t pending() const { return m_events.size(); }
    void clear() { m_events.clear(); }

    // Called when a loop would wait for input for ever; returns true when it injected more.
    void set_idle_handler(std::function<bool()> handler) { m_idle = std::move(handler); }

    // ---- Observation ----
    int beep_count() const { return m_beeps; }
    uint16_t last_beep() const { return m_last_beep; }
    int present_count() const { return m_presents; }
    bool save_png(const char* path) const;

private:
    std::deque<DeviceEvent> m_events;
    std::function<bool()> m_idle;
    cairo_surface_t* m_screen = nullptr;
    int m_beeps = 0;
    uint16_t m_last_beep = 0;
    int m_presents = 0;
};

} // namespace backend
