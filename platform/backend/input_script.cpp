/*
 * Turns the text of an input script into steps and replays those steps through a wrapping backend.
 * read_input_script splits each line into words with split, then read_line turns the words into
 * one ScriptStep, building key events through key_named, chord, typed and key_event. replaying
 * wraps a backend in ReplayingBackend, which passes every call but poll and wait straight through.
 * Its poll hands out the inner backend's events first and the queued script events after them. Its
 * wait moves the script on only when that queue is empty. with_input_script_from_environment reads
 * the named file and returns the inner backend unchanged on any failure.
 */
#include "platform/backend/input_script.h"

#include "platform/backend/keyboard_layout.h"
#include "platform/virtual_keys.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string_view>

namespace backend {

namespace {

// Upper bound for a hold line; read_line refuses any count below 1 or above this one.
constexpr int kMaxHeldRepeats = 10000;

// A script key name, already upper-cased, and its virtual-key code.
struct NamedKey {
    const char* name;
    uint8_t vk;
};

// Names are matched exactly against the upper-cased word; RETURN and ENTER both give VK_RETURN.
constexpr NamedKey kNamedKeys[] = { { "TAB", VK_TAB }, { "RETURN", VK_RETURN }, { "ENTER", VK_RETURN },
    { "ESCAPE", VK_ESCAPE }, { "SPACE", VK_SPACE }, { "BACK", VK_BACK }, { "DELETE", VK_DELETE },
    { "INSERT", VK_INSERT }, { "HOME", VK_HOME }, { "END", VK_END }, { "PRIOR", VK_PRIOR }, { "NEXT", VK_NEXT },
    { "LEFT", VK_LEFT }, { "UP", VK_UP }, { "RIGHT", VK_RIGHT }, { "DOWN", VK_DOWN }, { "SHIFT", VK_SHIFT },
    { "CTRL", VK_CONTROL }, { "ALT", VK_MENU } };

// Each byte goes to toupper as an unsigned char, so bytes above 127 stay non-negative; verbs, key
// names and button names then match in any case.
std::string upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Succeeds only when the whole view parses as a T: "+5", "10x", "-3" for an unsigned T, or a value
// outside T's range all fail.
template<typename T>
bool number_of(std::string_view s, T& out)
{
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc {} && end == s.data() + s.size();
}

// Tries four forms in order. A single letter or digit is its own code ('s' gives 'S'), then comes
// a kNamedKeys name, then F1 to F24 counted from VK_F1 (F12 gives VK_F1 + 11), then vk<code> with
// a decimal code from 1 to 255 ("vk46" gives 46). An empty word matches none of them.
std::optional<uint8_t> key_named(std::string_view word)
{
    std::string name = upper(word);
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return static_cast<uint8_t>(name[0]);
    for (const NamedKey& k : kNamedKeys)
        if (name == k.name)
            return k.vk;
    int n = 0;
    if (name.size() >= 2 && name[0] == 'F' && number_of(std::string_view(name).substr(1), n) && n >= 1 && n <= 24)
        return static_cast<uint8_t>(VK_F1 + n - 1);
    // name is upper-cased, so "vk46" is tested here as "VK46".
    if (name.size() > 2 && name.starts_with("VK") && number_of(std::string_view(name).substr(2), n) && n > 0 && n < 256)
        return static_cast<uint8_t>(n);
    return std::nullopt;
}

// Scan code and extended flag come from the keyboard table; a vk the table lacks keeps its code
// but gets scan 0 and no extended flag.
DeviceEvent key_event(EventKind kind, uint8_t vk)
{
    const KeyInfo* k = key_of_vk(vk);
    DeviceEvent e;
    e.kind = kind;
    e.vk = vk;
    e.scan = k ? k->scan : 0;
    e.extended = k ? k->extended : false;
    return e;
}

// One full press, down then up, with no auto-repeat.
void press(std::vector<DeviceEvent>& out, uint8_t vk)
{
    out.push_back(key_event(EventKind::KeyDown, vk));
    out.push_back(key_event(EventKind::KeyUp, vk));
}

// "ALT+S": the modifiers held in order around the key, released in reverse.
bool chord(std::string_view text, std::vector<DeviceEvent>& out)
{
    // Splits at each '+' and names every part; an empty part, as after the trailing '+' of
    // "CTRL+", fails the whole chord. "CTRL+SHIFT+F5" gives down CTRL, down SHIFT, down and up F5,
    // up SHIFT, up CTRL.
    std::vector<uint8_t> keys;
    size_t start = 0;
    for (;;) {
        size_t plus = text.find('+', start);
        // With no '+' left, npos as the length takes the rest of the text.
        auto vk = key_named(text.substr(start, plus == std::string_view::npos ? plus : plus - start));
        if (!vk)
            return false;
        keys.push_back(*vk);
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        out.push_back(key_event(EventKind::KeyDown, keys[i]));
    press(out, keys.back());
    // keys is never empty here, because the first part either named a key or returned false. The
    // count runs from size - 2 down to 0, so with one key nothing is released.
    for (size_t i = keys.size() - 1; i-- > 0;)
        out.push_back(key_event(EventKind::KeyUp, keys[i]));
    return true;
}

// A character the layout can make becomes a key press, wrapped in Shift down and up when it is its
// key's shifted character, so "B" gives Shift down, B down and up, Shift up. A character with no
// key, such as 0xE9 or '\n', becomes a Char event carrying its byte.
void typed(std::string_view text, std::vector<DeviceEvent>& out)
{
    for (char c : text) {
        auto stroke = stroke_for(c);
        if (!stroke) {
            DeviceEvent e;
            e.kind = EventKind::Char;
            e.ch = static_cast<uint8_t>(c);
            out.push_back(e);
            continue;
        }
        if (stroke->shift)
            out.push_back(key_event(EventKind::KeyDown, VK_SHIFT));
        press(out, stroke->vk);
        if (stroke->shift)
            out.push_back(key_event(EventKind::KeyUp, VK_SHIFT));
    }
}

// The words of a line; a word in double quotes may hold spaces (\" and \\ inside it).
bool split(const std::string& line, std::vector<std::string>& words)
{
    // A '#' at the start of a word ends the line, so a comment may follow the words; a '#' inside
    // a word or inside quotes is kept.
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                // A backslash takes the next character as it is. A backslash at the very end of
                // the line is kept itself, and then the quote is found unclosed.
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                word += line[i++];
            }
            if (i >= line.size())
                return false;
            ++i;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                word += line[i++];
        }
        words.push_back(word);
    }
    return true;
}

// Both coordinates must parse as int16_t; any words after the third are not looked at here.
bool point(const std::vector<std::string>& w, DeviceEvent& move)
{
    move.kind = EventKind::MouseMove;
    return w.size() >= 3 && number_of(std::string_view(w[1]), move.x) && number_of(std::string_view(w[2]), move.y);
}

// One line into a step; an empty step for a blank line; false with the reason when it cannot be read.
bool read_line(const std::vector<std::string>& w, ScriptStep& step, std::string& why)
{
    // Every verb is matched together with its exact word count, so a known verb with the wrong
    // count falls to the last branch ("click 10" reports 1 words after it). An empty word list
    // leaves an Events step with no events and no reason.
    const std::string verb = w.empty() ? "" : upper(w[0]);
    auto& out = step.events;
    if (verb == "KEY" && w.size() == 2) {
        if (!chord(w[1], out))
            why = "no key is named \"" + w[1] + "\"";
    } else if ((verb == "DOWN" || verb == "UP") && w.size() == 2) {
        auto vk = key_named(w[1]);
        if (vk)
            out.push_back(key_event(verb == "DOWN" ? EventKind::KeyDown : EventKind::KeyUp, *vk));
        else
            why = "no key is named \"" + w[1] + "\"";
    } else if (verb == "HOLD" && w.size() == 3) {
        auto vk = key_named(w[1]);
        int repeats = 0;
        // The count is checked before anything is queued, so a refused hold adds no events.
        if (!vk || !number_of(std::string_view(w[2]), repeats) || repeats < 1 || repeats > kMaxHeldRepeats) {
            why = "expected hold <key> <key-downs from 1 to 10000>";
        } else {
            // "hold x 3" gives three identical key-downs of X, as auto-repeat would, and then a
            // single key-up.
            out.insert(out.end(), static_cast<size_t>(repeats), key_event(EventKind::KeyDown, *vk));
            out.push_back(key_event(EventKind::KeyUp, *vk));
        }
    } else if (verb == "TYPE" && w.size() == 2) {
        typed(w[1], out);
    } else if ((verb == "MOVE" && w.size() == 3) || (verb == "CLICK" && (w.size() == 3 || w.size() == 4))) {
        DeviceEvent move;
        // An unreadable point returns at once with nothing queued.
        if (!point(w, move)) {
            why = "expected " + w[0] + " <x> <y>";
            return false;
        }
        out.push_back(move);
        if (verb == "CLICK") {
            DeviceEvent button;
            std::string which = w.size() == 4 ? upper(w[3]) : "LEFT";
            if (which == "RIGHT")
                button.button = MouseButton::Right;
            else if (which == "MIDDLE")
                button.button = MouseButton::Middle;
            else if (which != "LEFT")
                why = "a click takes the button left, right or middle";
            button.kind = EventKind::ButtonDown;
            out.push_back(button);
            button.kind = EventKind::ButtonUp;
            out.push_back(button);
        }
    } else if (verb == "WAIT" && w.size() == 2) {
        step.kind = ScriptStep::Kind::Wait;
        // wait_ms is a uint32_t, so "wait -3" fails to parse.
        if (!number_of(std::string_view(w[1]), step.wait_ms))
            why = "expected wait <milliseconds>";
    } else if (verb == "SCREENSHOT" && w.size() == 2) {
        step.kind = ScriptStep::Kind::Screenshot;
        step.path = w[1];
    } else if (verb == "CLOSE" && w.size() == 1) {
        out.push_back({ EventKind::Quit });
    } else if (!verb.empty()) {
        why = "cannot read \"" + w[0] + "\" with " + std::to_string(w.size() - 1) + " words after it";
    }
    // The result rests only on whether a reason was set, so a branch that sets one fails the line
    // even after adding events.
    return why.empty();
}

// m_next indexes the next step to replay, and m_pending holds the unpolled events of steps already
// replayed. m_waiting and m_wait_until remember a wait step whose deadline has started.
class ReplayingBackend final : public Backend {
public:
    ReplayingBackend(std::unique_ptr<Backend> inner, std::vector<ScriptStep> steps)
        : m_inner(std::move(inner))
        , m_steps(std::move(steps))
    {
    }
    const char* name() const override { return m_inner->name(); }
    bool has_viewer() const override { return m_inner->has_viewer(); }
    void set_screen(cairo_surface_t* screen) override { m_inner->set_screen(screen); }
    void present(cairo_surface_t* frame) override { m_inner->present(frame); }
    void beep(uint16_t kind) override { m_inner->beep(kind); }
    bool save_view(const char* path) override { return m_inner->save_view(path); }

    // The inner backend's own events always go first, so device input never queues behind the
    // script.
    bool poll(DeviceEvent& event) override
    {
        if (m_inner->poll(event))
            return true;
        if (m_pending.empty())
            return false;
        event = m_pending.front();
        m_pending.pop_front();
        return true;
    }

    // The program has nothing to do: the next line is its input.
    WaitResult wait(uint32_t timeout_ms) override
    {
        // Script events are still unpolled, so the program is told input is ready without any
        // waiting.
        if (!m_pending.empty())
            return WaitResult::Ready;
        // Steps that give no events, a finished wait or a screenshot, are passed within the same
        // call, so one wait may move over several of them before it hands out events.
        while (m_next < m_steps.size()) {
            ScriptStep& step = m_steps[m_next];
            if (step.kind == ScriptStep::Kind::Wait) {
                auto now = Clock::now();
                // The deadline starts when the program first goes idle on this step, so "wait 200"
                // counts from then, not from the previous line.
                if (!m_waiting) {
                    m_waiting = true;
                    m_wait_until = now + std::chrono::milliseconds(step.wait_ms);
                }
                if (now < m_wait_until) {
                    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_wait_until - now).count();
                    // Sleeps in the inner backend for the time left plus 1 ms, which rounds up the
                    // truncation (59.4 ms left waits 60), or less when the caller's timeout is
                    // shorter. Ready brings the caller back to check the deadline again; the inner
                    // result is not passed on.
                    m_inner->wait(std::min<uint32_t>(timeout_ms, static_cast<uint32_t>(left) + 1));
                    return WaitResult::Ready;
                }
                m_waiting = false;
                ++m_next;
                continue;
            }
            // The index moves on before the step is acted on, so a screenshot that cannot be saved
            // is reported once and is not tried again.
            ++m_next;
            if (step.kind == ScriptStep::Kind::Screenshot) {
                if (!m_inner->save_view(step.path.c_str()))
                    std::fprintf(stderr, "dravik: the screen could not be saved as %s\n", step.path.c_str());
                continue;
            }
            m_pending.insert(m_pending.end(), step.events.begin(), step.events.end());
            if (!m_pending.empty())
                return WaitResult::Ready;
        }
        // With the script done, waiting is the inner backend's alone; a headless screen with
        // nothing left then reports Idle.
        return m_inner->wait(timeout_ms);
    }

private:
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<Backend> m_inner;
    std::vector<ScriptStep> m_steps;
    size_t m_next = 0;
    std::deque<DeviceEvent> m_pending;
    bool m_waiting = false;
    Clock::time_point m_wait_until {};
};

} // namespace

// Lines are numbered from 1 for the message. Steps that do nothing, from blank and comment lines,
// are dropped. Wait and Screenshot steps are kept even though they hold no events. The first bad
// line ends the read, and every step before it is discarded.
std::optional<std::vector<ScriptStep>> read_input_script(const std::string& text, std::string& error)
{
    std::vector<ScriptStep> steps;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<std::string> words;
        ScriptStep step;
        std::string why;
        if (!split(line, words))
            why = "a text in quotes is not closed";
        else if (read_line(words, step, why) && (step.kind != ScriptStep::Kind::Events || !step.events.empty()))
            steps.push_back(std::move(step));
        if (!why.empty()) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
    }
    return steps;
}

std::unique_ptr<Backend> replaying(std::unique_ptr<Backend> inner, std::vector<ScriptStep> steps)
{
    // A null inner backend comes back as null, not wrapped.
    if (!inner)
        return inner;
    return std::make_unique<ReplayingBackend>(std::move(inner), std::move(steps));
}

std::unique_ptr<Backend> with_input_script_from_environment(std::unique_ptr<Backend> inner)
{
    const char* path = std::getenv("DRAVIK_INPUT_SCRIPT");
    // An unset or empty variable, or a null backend, returns inner silently; an unreadable file or
    // script is reported on stderr and also returns inner.
    if (!path || !*path || !inner)
        return inner;
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "dravik: the input script %s cannot be read; it is not replayed\n", path);
        return inner;
    }
    std::stringstream text;
    // The whole file is read into memory, so the script is parsed and checked once, before any
    // replay.
    text << file.rdbuf();
    std::string error;
    auto steps = read_input_script(text.str(), error);
    if (!steps) {
        std::fprintf(stderr, "dravik: the input script %s: %s; it is not replayed\n", path, error.c_str());
        return inner;
    }
    return replaying(std::move(inner), std::move(*steps));
}

} // namespace backend
