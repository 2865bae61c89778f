// Repainting a typical card on a 640 x 480 surface: a hundred texts, lines, boxes and a picture,
// through the drawing services, side by side with plain cairo drawing the same things. Prints the
// time per repaint of each and their ratio.
#include "platform/gdi/gdi.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The hundred texts fill a grid of five columns 120 apart and twenty rows 22 apart, so i / 5 runs
// from 0 to 19 and the last row starts at y 25 + 19 * 22 = 443.
constexpr int kTexts = 100;
constexpr int kLines = 20;
constexpr int kBoxes = 20;
constexpr int kPictureWidth = 160;
constexpr int kPictureHeight = 120;

const char* label(int i)
{
    // Six labels, chosen by i % 6; CairoScene prepares glyphs for exactly these six and picks them
    // the same way, so the count must stay the same in all three places.
    static const char* labels[] = { "Game", "Draws", "Prediction", "Bets 6/49", "Top-10", "12 17 23 31 40 44" };
    return labels[i % 6];
}

struct CardScene {
    // Members are set up in declaration order, and each later one uses an earlier one: dc needs
    // surface, and picture_dc and picture need dc, so they must not be reordered.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    HDC dc = gdi::create_dc_for_surface(surface);
    HFONT font = 0;
    HBRUSH boxes = CreateSolidBrush(RGB(192, 192, 192));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
    HDC picture_dc = CreateCompatibleDC(dc);
    HBITMAP picture = CreateCompatibleBitmap(dc, kPictureWidth, kPictureHeight);
    // The bitmap first selected in picture_dc is kept so the destructor can put it back before
    // deleting picture_dc and picture.
    HGDIOBJ old_picture = SelectObject(picture_dc, picture);

    CardScene()
    {
        // The font resource is added before CreateFontIndirect looks up the face name, and it is
        // removed only after the font is deleted in the destructor.
        AddFontResource("TAVSYS.FON");
        LOGFONT lf {};
        lf.lfHeight = 14;
        lf.lfWeight = FW_BOLD;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        std::strcpy(lf.lfFaceName, "Tavrel System Font");
        font = CreateFontIndirect(&lf);
        // The picture is 20 x 15 tiles of 8 x 8; red is x (at most 152) and green is y * 2 (at
        // most 224), so neither cast to uint8_t wraps at these sizes.
        for (int y = 0; y < kPictureHeight; y += 8)
            for (int x = 0; x < kPictureWidth; x += 8) {
                HBRUSH b = CreateSolidBrush(RGB(static_cast<uint8_t>(x), static_cast<uint8_t>(y * 2), 128));
                RECT r { static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 8),
                    static_cast<int16_t>(y + 8) };
                FillRect(picture_dc, &r, b);
                DeleteObject(b);
            }
    }
    ~CardScene()
    {
        // The old bitmap goes back into picture_dc before that context and then the bitmap are
        // deleted, and the surface is destroyed only after dc, which draws on it.
        SelectObject(picture_dc, old_picture);
        DeleteDC(picture_dc);
        DeleteObject(picture);
        DeleteDC(dc);
        DeleteObject(font);
        DeleteObject(boxes);
        DeleteObject(pen);
        cairo_surface_destroy(surface);
        RemoveFontResource("TAVSYS.FON");
    }

    void repaint()
    {
        RECT all { 0, 0, kWidth, kHeight };
        // Each repaint clears the whole surface first, so every iteration draws the full card and
        // not just what changed.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The font, pen and brush are selected for the drawing and restored at the end, leaving dc
        // as it was before the repaint.
        HGDIOBJ old_font = SelectObject(dc, font);
        HGDIOBJ old_pen = SelectObject(dc, pen);
        HGDIOBJ old_brush = SelectObject(dc, boxes);
        // With a transparent background, the texts do not paint boxes behind their letters over
        // the grey rectangles.
        SetBkMode(dc, TRANSPARENT);
        for (int i = 0; i < kBoxes; ++i) {
            // Five boxes per row and four rows; box 7 is at x 20 + 2 * 120 = 260, y 20 + 1 * 100 =
            // 120, and is drawn to 360, 200.
            int16_t x = static_cast<int16_t>(20 + (i % 5) * 120), y = static_cast<int16_t>(20 + (i / 5) * 100);
            Rectangle(dc, x, y, static_cast<int16_t>(x + 100), static_cast<int16_t>(y + 80));
        }
        for (int i = 0; i < kLines; ++i) {
            MoveTo(dc, 10, static_cast<int16_t>(10 + i * 23));
            LineTo(dc, 630, static_cast<int16_t>(10 + i * 23));
        }
        for (int i = 0; i < kTexts; ++i) {
            const char* t = label(i);
            TextOut(dc, static_cast<int16_t>(25 + (i % 5) * 120), static_cast<int16_t>(25 + (i / 5) * 22), t,
                static_cast<int16_t>(std::strlen(t)));
        }
        // The 160 x 120 picture lands at 460, 340 and ends at 620, 460, inside the 640 x 480
        // surface.
        BitBlt(dc, 460, 340, kPictureWidth, kPictureHeight, picture_dc, 0, 0, SRCCOPY);
        SelectObject(dc, old_font);
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
    }
};

// The same card drawn with cairo alone, unsmoothed, as a reference. Its texts are turned into glyphs
// once, as the drawing services keep each font's glyphs and advances, so that both sides only place
// and draw glyphs while repainting.
struct CairoScene {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPictureWidth, kPictureHeight);
    cairo_t* cr = cairo_create(surface);
    std::vector<std::vector<cairo_glyph_t>> label_glyphs; // at the origin, one list per label
    // A scratch buffer reused for every text, so shifting a label's glyphs does not change the
    // prepared copies.
    std::vector<cairo_glyph_t> placed;

    CairoScene()
    {
        cairo_t* p = cairo_create(picture);
        for (int y = 0; y < kPictureHeight; y += 8)
            for (int x = 0; x < kPictureWidth; x += 8) {
                cairo_set_source_rgb(p, x / 255.0, y * 2 / 255.0, 128 / 255.0);
                cairo_rectangle(p, x, y, 8, 8);
                cairo_fill(p);
            }
        cairo_destroy(p);
        // Smoothing is turned off for shapes and for glyphs, to match the unsmoothed drawing
        // services.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 12);
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
        cairo_set_font_options(cr, o);
        cairo_font_options_destroy(o);
        cairo_set_line_width(cr, 1);
        cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
        for (int i = 0; i < 6; ++i) {
            cairo_glyph_t* glyphs = nullptr;
            int count = 0;
            // Glyphs are made at the origin, with a length of -1 meaning the label ends at its
            // NUL; cairo's array is copied into the vector and then freed.
            cairo_scaled_font_text_to_glyphs(font, 0, 0, label(i), -1, &glyphs, &count, nullptr, nullptr, nullptr);
            label_glyphs.emplace_back(glyphs, glyphs + count);
            cairo_glyph_free(glyphs);
        }
    }
    ~CairoScene()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(picture);
        cairo_surface_destroy(surface);
    }

    void repaint()
    {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (int i = 0; i < kBoxes; ++i) {
            double x = 20 + (i % 5) * 120, y = 20 + (i / 5) * 100;
            // The half-pixel offset and the size of 99 x 79 make the one-pixel outline cover the
            // same whole pixels as Rectangle(x, y, x + 100, y + 80).
            cairo_rectangle(cr, x + 0.5, y + 0.5, 99, 79);
            cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0, 0, 0.5);
            cairo_stroke(cr);
        }
        for (int i = 0; i < kLines; ++i) {
            // The lines sit on half pixels for the same reason, and all twenty are stroked once,
            // as one path.
            cairo_move_to(cr, 10, 10.5 + i * 23);
            cairo_line_to(cr, 630, 10.5 + i * 23);
        }
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int i = 0; i < kTexts; ++i) {
            const std::vector<cairo_glyph_t>& glyphs = label_glyphs[static_cast<size_t>(i % 6)];
            // The y values start at 36 rather than the 25 given to TextOut, as cairo places glyphs
            // by their baseline.
            double x = 25 + (i % 5) * 120, y = 36 + (i / 5) * 22;
            placed.assign(glyphs.begin(), glyphs.end());
            for (cairo_glyph_t& g : placed) {
                g.x += x;
                g.y += y;
            }
            cairo_show_glyphs(cr, placed.data(), static_cast<int>(placed.size()));
        }
        cairo_set_source_surface(cr, picture, 460, 340);
        cairo_paint(cr);
        // The flush makes the surface's pixels complete before the iteration's time is taken.
        cairo_surface_flush(surface);
    }
};

void BM_CardRepaint(benchmark::State& state)
{
    CardScene scene;
    for (auto _ : state) {
        scene.repaint();
        // ClobberMemory keeps the compiler from treating the repaint's writes as unused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CardRepaint)->Unit(benchmark::kMicrosecond);

void BM_PlainCairoRepaint(benchmark::State& state)
{
    CairoScene scene;
    for (auto _ : state) {
        scene.repaint();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainCairoRepaint)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's median time per iteration (over repetitions run interleaved with the other's)
// so that the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Only median aggregates, or plain runs when no aggregates are made, are kept, each under
        // its function name; for repeated plain runs, the last one wins.
        for (const Run& r : runs)
            if (r.iterations > 0 && (r.aggregate_name == "median" || r.aggregate_name.empty()))
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    // Unless told otherwise: phases repeated and interleaved at random, medians reported.
    std::vector<char*> args(argv, argv + argc);
    // The flags are writable arrays because Initialize takes char**, and they outlive its use of
    // args.
    char repetitions[] = "--benchmark_repetitions=9";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    // The defaults are added only when no argument is given, so any argument at all drops all
    // three.
    if (argc == 1) {
        args.push_back(repetitions);
        args.push_back(interleave);
        args.push_back(aggregates);
    }
    int count = static_cast<int>(args.size());
    // Initialize takes out the flags it knows and updates count.
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ours = reporter.times.find("BM_CardRepaint"), cairo = reporter.times.find("BM_PlainCairoRepaint");
    // The ratio is printed only if both benchmarks reported, for a filter may skip one, and the
    // cairo time is above zero, so there is no division by zero.
    if (ours != reporter.times.end() && cairo != reporter.times.end() && cairo->second > 0)
        std::printf("card repaint: %.1f us, plain cairo (glyphs prepared once): %.1f us, ratio of medians %.2f\n",
            ours->second, cairo->second, ours->second / cairo->second);
    benchmark::Shutdown();
    return 0;
}
