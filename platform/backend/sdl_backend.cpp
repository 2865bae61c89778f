#include "platform/backend/sdl_backend.h"

#include "platform/backend/screen_fit.h"
#include "platform/backend/sdl_keys.h"
#include "platform/media/sound.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace backend {

namespace {

class SdlBackend final : public Backend {
public:
    SdlBackend(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture, int width, int height, Fit fit)
        : m_window(window)
        , m_renderer(renderer)
        , m_texture(texture)
        , m_width(width)
        , m_height(height)
        , m_fit(fit)
    {
        SDL_StartTextInput();
    }

    ~SdlBackend() override
    {
        SDL_DestroyTexture(m_texture);
        SDL_DestroyRenderer(m_renderer);
        SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // SDL keeps its connection to the session bus until it is quit as a whole; once nothing of
        // it is in use, let it go.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }

    const char* name() const override { return "sdl"; }
    bool has_viewer() const override { return true; }
    void set_screen(cairo_surface_t* screen) override { m_screen = screen; }

    bool poll(DeviceEvent& event) override
    {
        take_batch(nullptr);
        if (m_events.empty())
            return false;
        event = m_events.front();
        m_events.pop_front();
        return true;
    }

    WaitResult wait(uint32_t timeout_ms) override
    {
        if (!m_events.empty())
            return WaitResult::Ready;
        SDL_Event e;
        int got = timeout_ms == kInfinite
            ? SDL_WaitEvent(&e)
            : SDL_WaitEventTimeout(&e, static_cast<int>(std::min<uint32_t>(timeout_ms, 0x7FFFFFFF)));
        take_batch(got ? &e : nullptr);
        return WaitResult::Ready;
    }

    void present(cairo_surface_t* frame) override
    {
        m_last_frame = frame;
        cairo_surface_flush(frame);
        SDL_UpdateTexture(
            m_texture, nullptr, cairo_image_surface_get_data(frame), cairo_image_surface_get_stride(frame));
        int out_w = 0, out_h = 0;
        SDL_GetRendererOutputSize(m_renderer, &out_w, &out_h);
        FitRect r = fit_screen(out_w, out_h, m_width, m_height, m_fit);
        SDL_SetTextureScaleMode(m_texture, r.filtered ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_Rect dest { r.x, r.y, r.width, r.height };
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &dest);
        SDL_RenderPresent(m_renderer);
    }

    // The last frame as the window shows it: at the window's size, scaled and centred the same way.
    bool save_view(const char* path) override
    {
        if (!m_last_frame)
            return false;
        int out_w = 0, out_h = 0;
        SDL_GetRendererOutputSize(m_renderer, &out_w, &out_h);
        FitRect r = fit_screen(out_w, out_h, m_width, m_height, m_fit);
        return save_fitted(m_last_frame, out_w, out_h, r, path);
    }

    void beep(uint16_t kind) override
    {
        (void)kind;
        // A short tone; a machine without sound keeps quiet.
        media::play_tone(800, 140);
    }

private:
    // A mouse position in the window (SDL's window coordinates) as a move to the screen pixel under it.
    DeviceEvent mouse_at(int wx, int wy) const
    {
        int win_w = 0, win_h = 0;
        SDL_GetWindowSize(m_window, &win_w, &win_h);
        FitRect r = fit_screen(win_w, win_h, m_width, m_height, m_fit);
        int sx = 0, sy = 0;
        window_to_screen(r, m_width, m_height, wx, wy, sx, sy);
        DeviceEvent d;
        d.kind = EventKind::MouseMove;
        d.x = static_cast<int16_t>(sx);
        d.y = static_cast<int16_t>(sy);
        return d;
    }

    // Reads every event SDL has (after `first`, one already taken) and translates them together: a
    // key-down and the text it types come one after the other and are taken as one press.
    void take_batch(const SDL_Event* first)
    {
        m_batch.clear();
        if (first)
            m_batch.push_back(*first);
        SDL_Event e;
        while (SDL_PollEvent(&e))
            m_batch.push_back(e);
        for (size_t i = 0; i < m_batch.size();) {
            KeyboardOutput out;
            size_t taken = m_keyboard.take(m_batch.data(), m_batch.size(), i, out);
            if (!taken) {
                translate(m_batch[i]);
                ++i;
                continue;
            }
            i += taken;
            m_events.insert(m_events.end(), out.events.begin(), out.events.end());
            if (out.refused)
                beep(0);
            if (out.save_view_asked)
                save_view_on_request();
        }
    }

    void translate(const SDL_Event& e)
    {
        switch (e.type) {
        case SDL_QUIT: m_events.push_back({ EventKind::Quit }); break;
        case SDL_MOUSEMOTION: m_events.push_back(mouse_at(e.motion.x, e.motion.y)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            m_events.push_back(mouse_at(e.button.x, e.button.y));
            DeviceEvent d;
            d.kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::ButtonDown : EventKind::ButtonUp;
            d.button = e.button.button == SDL_BUTTON_RIGHT ? MouseButton::Right
                : e.button.button == SDL_BUTTON_MIDDLE     ? MouseButton::Middle
                                                           : MouseButton::Left;
            m_events.push_back(d);
            break;
        }
        case SDL_WINDOWEVENT:
            // A window shown again or given a new size shows the last frame again, fitted anew.
            if ((e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                && m_last_frame)
                present(m_last_frame);
            break;
        default: break;
        }
    }

    void save_view_on_request()
    {
        const char* path = screenshot_path();
        if (save_view(path))
            std::fprintf(stderr, "dravik: the screen was saved as %s\n", path);
        else
            std::fprintf(stderr, "dravik: the screen could not be saved as %s\n", path);
    }

    SDL_Window* m_window;
    SDL_Renderer* m_renderer;
    SDL_Texture* m_texture;
    int m_width;
    int m_height;
    Fit m_fit;
    cairo_surface_t* m_screen = nullptr;
    cairo_surface_t* m_last_frame = nullptr;
    std::deque<DeviceEvent> m_events;
    std::vector<SDL_Event> m_batch;
    SdlKeyboard m_keyboard;
};

// True when SDL chose a driver that shows nothing (it falls back to one without a display) and the
// user did not ask for it by name.
bool invisible_driver()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::getenv("SDL_VIDEODRIVER"))
        return false;
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0
        || std::strcmp(driver, "evdev") == 0;
}

} // namespace

std::unique_ptr<Backend> make_sdl_backend(int width, int height, Fit fit)
{
    // The screen is drawn in software and only copied to the window, so the window's own framebuffer
    // serves: an OpenGL driver (a software rasterizer where there is no graphics card) would cost most
    // of the start-up and gain nothing. SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION, when set,
    // choose otherwise.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "dravik: SDL video: %s\n", SDL_GetError());
        return nullptr;
    }
    if (invisible_driver()) {
        // A window nobody can see would wait for input for ever.
        std::fprintf(stderr, "dravik: no display to show the window on\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The window opens at the largest whole factor that fits the display; the user may size it.
    int scale = 1;
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && width > 0 && height > 0)
        scale = std::max(1, std::min(bounds.w / width, bounds.h / height));
    SDL_Window* window = SDL_CreateWindow("Dravik", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
        height * scale, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "dravik: SDL window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, std::max(1, width / 4), std::max(1, height / 4));
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_Texture* texture
        = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) {
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The window manager draws its own cursor.
    SDL_ShowCursor(SDL_DISABLE);
    return std::make_unique<SdlBackend>(window, renderer, texture, width, height, fit);
}

} // namespace backend
