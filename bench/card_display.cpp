// Showing and painting a card of 56 objects of every kind (fields, lists, check boxes, radio buttons,
// links, push buttons, pictures, display texts), and repainting it, through the card display on the
// headless screen, side by side with plain cairo drawing the same rectangles and texts (glyphs
// prepared once). Phases are interleaved and repeated; the medians and their ratios are printed.
#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/tavlib.h"
#include "runtime/windows/card_chain.h"
#include "runtime/windows/every_kind_card.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The printed object count is 14 * kCopies, and the reference adds 2 * kCopies label texts besides
// the controls.
constexpr int kCopies = 4; // 14 objects each
// Each round gives one sample per phase; with 15 samples the median is the eighth smallest.
constexpr int kRounds = 15;

// Paints every chain element that is not a display block into the paint DC, and hands owner-drawn
// items to DRAWCARDOBJECT, whose item struct is reached from the low 32 bits of lParam.
LRESULT card_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps {};
        HDC dc = BeginPaint(hwnd, &ps);
        for (const windows::ChainElement& e : windows::chain_of(hwnd))
            if (!e.is_display_block())
                DISPLAYCARD(1, 0, e.card(), 0, hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_DRAWITEM) {
        DRAWCARDOBJECT(hwnd, wParam, kernel::near_as<DRAWITEMSTRUCT>(static_cast<uint32_t>(lParam)));
        return 1;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// What the reference draws: every control's rectangle and texts, at the same places.
struct Piece {
    // Absolute screen coordinates, as GetWindowRect returns them.
    RECT rect;
    // Button pieces are filled grey before their outline is stroked.
    bool button;
    // Glyphs are laid out once when the piece is added, so the timed draw only shows them.
    std::vector<cairo_glyph_t> glyphs;
};

struct Reference {
    cairo_surface_t* surface = nullptr;
    cairo_scaled_font_t* font = nullptr;
    std::vector<Piece> pieces;

    // An empty text, or one cairo fails to convert, still gives a piece with its rectangle but no
    // glyphs.
    void add(RECT r, bool button, const std::string& text, double x, double y)
    {
        Piece p { r, button, {} };
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (!text.empty()
            && cairo_scaled_font_text_to_glyphs(
                   font, x, y, text.data(), static_cast<int>(text.size()), &glyphs, &count, nullptr, nullptr, nullptr)
                == CAIRO_STATUS_SUCCESS) {
            p.glyphs.assign(glyphs, glyphs + count);
            cairo_glyph_free(glyphs);
        }
        pieces.push_back(std::move(p));
    }

    // Clears the whole surface to white, then draws the pieces in the order they were added.
    void draw() const
    {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_scaled_font(cr, font);
        cairo_set_line_width(cr, 1);
        for (const Piece& p : pieces) {
            double w = p.rect.right - p.rect.left, h = p.rect.bottom - p.rect.top;
            if (p.button) {
                cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
                cairo_rectangle(cr, p.rect.left, p.rect.top, w, h);
                cairo_fill(cr);
            }
            cairo_set_source_rgb(cr, 0, 0, 0);
            // The half-pixel offset with w-1 and h-1 puts the 1-pixel line inside the rectangle; a
            // rect from x 10 to 50 is stroked from 10.5 to 49.5.
            cairo_rectangle(cr, p.rect.left + 0.5, p.rect.top + 0.5, w - 1, h - 1);
            cairo_stroke(cr);
            if (!p.glyphs.empty())
                cairo_show_glyphs(cr, p.glyphs.data(), static_cast<int>(p.glyphs.size()));
        }
        cairo_destroy(cr);
        // Flushing makes cairo finish the drawing before the timer stops.
        cairo_surface_flush(surface);
    }
};

std::string text_of(HWND control)
{
    // Longer window texts are cut to 255 characters.
    char text[256] {};
    GetWindowText(control, text, sizeof text);
    return text;
}

// The reference scene built from the shown card: the same rectangles and texts.
Reference reference_of(HWND window, cairo_scaled_font_t* font)
{
    Reference ref;
    // The surface is screen-sized, so every child rectangle fits.
    ref.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, user::screen_width(), user::screen_height());
    ref.font = font;
    // Walks the card window's children in sibling order.
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r {};
        GetWindowRect(c, &r);
        char cls[16] {};
        GetClassName(c, cls, sizeof cls);
        bool button = std::string(cls) == "BUTTON";
        // Text baseline 4 pixels in and 14 down from the control's top-left corner.
        ref.add(r, button, text_of(c), r.left + 4, r.top + 14);
        if (std::string(cls) == "LISTBOX") {
            auto count = SendMessage(c, LB_GETCOUNT, 0, 0);
            // One 16-pixel row per list item: item 2 spans top+32 to top+48 with its baseline at
            // top+45.
            for (int i = 0; i < count; ++i)
                ref.add({ r.left, static_cast<int16_t>(r.top + 16 * i), r.right,
                            static_cast<int16_t>(r.top + 16 * i + 16) },
                    false, "item " + std::to_string(i), r.left + 2, r.top + 16 * i + 13);
        }
    }
    // Eight label texts at y 20, 120, ..., 720.
    for (int i = 0; i < 2 * kCopies; ++i)
        ref.add({ 0, 0, 0, 0 }, false, "Amount, count:", 10, 20 + 100 * i);
    return ref;
}

double micros(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Takes the vector by value so sorting leaves the caller's samples in order.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    // The backend and screen size are set before user::start.
    backend::select_backend(backend::BackendKind::Headless);
    user::set_screen_size(640, 900);
    user::start();
    WNDCLASS wc {};
    wc.lpfnWndProc = card_window_proc;
    wc.cbWndExtra = 18;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "TavCWBench";
    RegisterClass(&wc);
    HWND window = CreateWindow("TavCWBench", "Card", WS_POPUP | WS_VISIBLE, 0, 0, 640, 900, 0, 0, 0, nullptr);
    void* card = windows::every_kind_card(kCopies);
    if (!window || !card) {
        std::fprintf(stderr, "no window or card\n");
        return 1;
    }

    // Showing includes painting: the invalidate and pump make WM_PAINT run before the timer stops.
    auto show = [&] {
        DISPLAYCARD(0, 0, card, 0, window, 0);
        InvalidateRect(window, nullptr, 1);
        user::pump_messages();
    };
    // The pump lets the messages that DEACTIVATECARD causes run before the next measurement.
    auto take_down = [&] {
        DEACTIVATECARD(1, card, window);
        user::pump_messages();
    };
    // The window and every child are invalidated, so the whole card repaints.
    auto repaint = [&] {
        InvalidateRect(window, nullptr, 1);
        for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            InvalidateRect(c, nullptr, 1);
        user::pump_messages();
    };

    // The reference is built from the shown card's controls, so the card must be on display first.
    show();
    cairo_font_face_t* face
        = cairo_toy_font_face_create("Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, 14, 14);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &identity, options);
    Reference ref = reference_of(window, font);
    std::printf("card of %d objects: %zu pieces drawn by the reference\n", 14 * kCopies, ref.pieces.size());

    std::vector<double> display, repaints, plain, creating;
    // Each round times DISPLAYCARD alone (creating), then show (create and paint) after a second
    // take_down, then repaint, then the plain cairo drawing.
    for (int round = 0; round < kRounds; ++round) {
        take_down();
        creating.push_back(micros([&] { DISPLAYCARD(0, 0, card, 0, window, 0); }));
        take_down();
        display.push_back(micros(show));
        repaints.push_back(micros(repaint));
        plain.push_back(micros([&] { ref.draw(); }));
    }
    double d = median(display), r = median(repaints), p = median(plain);
    std::printf("display (create and paint): %.0f us, repaint: %.0f us, plain cairo: %.0f us\n", d, r, p);
    std::printf("of which creating the controls: %.0f us\n", median(creating));
    // Both ratios use plain cairo as the base; above 1 means the card display is slower.
    std::printf("ratio display / cairo: %.2f (goal 3), repaint / cairo: %.2f (goal 1.5)\n", d / p, r / p);

    // The scaled font is destroyed before the options and face it was made from.
    cairo_scaled_font_destroy(font);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    cairo_surface_destroy(ref.surface);
    TAVDEALLOC(card);
    user::shutdown();
    return 0;
}
