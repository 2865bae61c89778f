/*
 * Implements the headless screen as a queue. The helpers (key, type, click and the rest) push
 * device events, which poll hands out first in, first out. wait reports Idle once the queue is
 * empty and the idle callback adds nothing, so the message loop can end instead of blocking. Beeps
 * are only counted and remembered, and save_png writes the installed screen surface itself.
 */
#include "platform/backend/headless.h"

#include "platform/backend/keyboard_layout.h"
#include "platform/backend/text_input.h"
#include "platform/virtual_keys.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace backend {

bool HeadlessBackend::poll(DeviceEvent& event)
{
    if (m_events.empty())
        return false;
    event = m_events.front();
    m_events.pop_front();
    return true;
}

WaitResult HeadlessBackend::wait(uint32_t timeout_ms)
{
    if (!m_events.empty())
        return WaitResult::Ready;
    // An infinite wait gives the idle callback one chance to queue input. Ready comes back only if
    // it did; otherwise nothing more can come.
    if (timeout_ms == kInfinite) {
        if (m_idle && m_idle() && !m_events.empty())
            return WaitResult::Ready;
        return WaitResult::Idle;
    }
    // A timer is pending: let real time pass (a test clock moves by itself when it is read).
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(timeout_ms, 20)));
    return WaitResult::Ready;
}

void HeadlessBackend::beep(uint16_t kind)
{
    ++m_beeps;
    m_last_beep = kind;
}

void HeadlessBackend::key_down(uint8_t vk)
{
    // A key the layout does not know gets scan code 0 and is not extended.
    const KeyInfo* k = key_of_vk(vk);
    DeviceEvent e;
    e.kind = EventKind::KeyDown;
    e.vk = vk;
    e.scan = k ? k->scan : 0;
    e.extended = k ? k->extended : false;
    push(e);
}

void HeadlessBackend::key_up(uint8_t vk)
{
    const KeyInfo* k = key_of_vk(vk);
    DeviceEvent e;
    e.kind = EventKind::KeyUp;
    e.vk = vk;
    e.scan = k ? k->scan : 0;
    e.extended = k ? k->extended : false;
    push(e);
}

void HeadlessBackend::key(uint8_t vk)
{
    key_down(vk);
    key_up(vk);
}

void HeadlessBackend::type(const std::string& text)
{
    for (char c : text) {
        auto stroke = stroke_for(c);
        // A character with no key stroke in the layout goes in as a Char event of its own.
        if (!stroke) {
            character(static_cast<uint8_t>(c));
            continue;
        }
        // Shift is held down only around the stroke that needs it.
        if (stroke->shift)
            key_down(VK_SHIFT);
        key(stroke->vk);
        if (stroke->shift)
            key_up(VK_SHIFT);
    }
}

void HeadlessBackend::character(uint8_t ch)
{
    DeviceEvent e;
    e.kind = EventKind::Char;
    e.ch = ch;
    push(e);
}

void HeadlessBackend::text_input(const std::string& utf8)
{
    TextInput in = characters_of_text_input(utf8);
    for (char c : in.characters)
        character(static_cast<uint8_t>(c));
    // Characters the text input refused cause one standard beep after the accepted ones are
    // queued.
    if (in.refused)
        beep(0);
}

void HeadlessBackend::mouse_move(int16_t x, int16_t y)
{
    DeviceEvent e;
    e.kind = EventKind::MouseMove;
    e.x = x;
    e.y = y;
    push(e);
}

void HeadlessBackend::button_down(MouseButton button)
{
    DeviceEvent e;
    e.kind = EventKind::ButtonDown;
    e.button = button;
    push(e);
}

void HeadlessBackend::button_up(MouseButton button)
{
    DeviceEvent e;
    e.kind = EventKind::ButtonUp;
    e.button = button;
    push(e);
}

// Queued as move, press and release, in that order, so the press lands at (x, y).
void HeadlessBackend::click(int16_t x, int16_t y, MouseButton button)
{
    mouse_move(x, y);
    button_down(button);
    button_up(button);
}

bool HeadlessBackend::save_png(const char* path) const
{
    // Without an installed screen there is nothing to write, so the result is false.
    if (!m_screen)
        return false;
    cairo_surface_flush(m_screen);
    return cairo_surface_write_to_png(m_screen, path) == CAIRO_STATUS_SUCCESS;
}

} // namespace backend
