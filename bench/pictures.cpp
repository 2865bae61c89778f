// Loading a 1024 x 768 24-bit picture from a cardfile and drawing it, side by side with decoding the
// same picture from a PNG file with libpng and painting it with cairo. Both read their file from the
// same directory each time, both draw onto a 1024 x 768 surface. The two are run in interleaved
// rounds; the median time of each and their ratio are printed.
#include "platform/gdi/gdi.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/profile.h"
#include "runtime/designs/design_builder.h"
#include "runtime/pictures/dib.h"
#include "runtime/pictures/image_files.h"
#include "runtime/pictures/picture_format.h"
#include "runtime/pictures/picture_table.h"
#include "runtime/tavlib.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <png.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A photograph-like picture: smooth gradients with a little noise, so that neither form gets an
// unusually easy picture to compress.
pictures::Dib sample_picture()
{
    pictures::Dib d = pictures::Dib::blank(kWidth, kHeight, 24);
    uint32_t start = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            start = start * 1103515245 + 12345;
            uint32_t noise = (start >> 16) & 7;
            uint32_t r = (x * 255 / kWidth + noise) & 0xFF, g = (y * 255 / kHeight + noise) & 0xFF;
            uint32_t b = ((x + y) / 8 + noise) & 0xFF;
            d.set_pixel(x, y, (r << 16) | (g << 8) | b);
        }
    return d;
}

struct World {
    std::string dir;
    void* handle = nullptr;
    void* card = nullptr;
    std::string png_path;

    World()
    {
        dir = std::filesystem::temp_directory_path() / ("pictures-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/win.ini") << "[drives]\nC=" << dir << "\n";
        setenv("DRAVIK_WIN_INI", (dir + "/win.ini").c_str(), 1);
        kernel::reload_profile();
        kernel::reset_drives();
        cards::DesignBuilder b("Pictures");
        b.add_number(4, "Picture");
        card = b.build_in_block();
        handle = TAVALLOC(120);
        uint8_t status = 0;
        OPEN_CARDFILE(3, handle, "C:\\PICTURES.CRD", card, &status);
        pictures::Dib picture = sample_picture();
        cardfile::HandleView h(handle);
        auto added = pictures::add_picture(h, picture);
        if (status != 1 || !added.ok() || added.value() != 1)
            std::fprintf(stderr, "the picture could not be stored\n");
        png_path = dir + "/PICTURE.PNG";
        if (!pictures::write_png_file(picture, "C:\\PICTURE.PNG").ok())
            std::fprintf(stderr, "the PNG could not be written\n");
    }
    ~World()
    {
        uint8_t status = 0;
        CLOSE_CARDFILE(handle, &status);
        TAVDEALLOC(handle);
        TAVDEALLOC(card);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

World& world()
{
    static World w;
    return w;
}

// Ours: position on picture 1 of the cardfile and draw it on a screen-coloured memory context.
struct CardfileDrawing {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP target = CreateBitmap(kWidth, kHeight, 1, 24, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    ~CardfileDrawing()
    {
        SelectObject(dc, old);
        DeleteObject(target);
        DeleteDC(dc);
    }
    void run()
    {
        std::array<uint8_t, pictures::kDescriptorSize> d {};
        GET_CARDFILE_PCID(world().handle, 1, d.data());
        DISPLAY_IMAGE(0, dc, d.data(), 0, 0, kWidth, kHeight);
    }
};

// The reference: libpng decodes the PNG file into cairo's pixel form, cairo paints it.
struct PngCairoDrawing {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(target);
    ~PngCairoDrawing()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(target);
    }
    void run()
    {
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, world().png_path.c_str()))
            return;
        image.format = PNG_FORMAT_BGRA;
        int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width));
        std::vector<uint8_t> pixels(static_cast<size_t>(stride) * image.height);
        if (!png_image_finish_read(&image, nullptr, pixels.data(), stride, nullptr))
            return;
        cairo_surface_t* picture = cairo_image_surface_create_for_data(
            pixels.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(image.width), static_cast<int>(image.height), stride);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_surface_flush(target);
        cairo_surface_destroy(picture);
    }
};

void BM_PictureFromCardfile(benchmark::State& state)
{
    CardfileDrawing ours;
    for (auto _ : state) {
        ours.run();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PictureFromCardfile)->Unit(benchmark::kMillisecond);

void BM_PngWithCairo(benchmark::State& state)
{
    PngCairoDrawing reference;
    for (auto _ : state) {
        reference.run();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PngWithCairo)->Unit(benchmark::kMillisecond);

struct Times {
    double wall = 0, cpu = 0; // milliseconds
};

double thread_cpu_ms()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall time and the thread's processor time: on a machine shared with other work the wall time
// carries their load, the processor time only this work's.
template<typename Work>
Times measure(Work& work)
{
    auto start = std::chrono::steady_clock::now();
    double cpu = thread_cpu_ms();
    work.run();
    return { std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
        thread_cpu_ms() - cpu };
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    world();
    benchmark::RunSpecifiedBenchmarks();
    // Interleaved rounds, so that both meet the same machine load.
    CardfileDrawing ours;
    PngCairoDrawing reference;
    std::vector<double> ours_wall, ours_cpu, reference_wall, reference_cpu;
    for (int round = 0; round < 31; ++round) {
        Times a = measure(ours), b = measure(reference);
        ours_wall.push_back(a.wall);
        ours_cpu.push_back(a.cpu);
        reference_wall.push_back(b.wall);
        reference_cpu.push_back(b.cpu);
    }
    double a = median(ours_wall), b = median(reference_wall);
    double ac = median(ours_cpu), bc = median(reference_cpu);
    std::printf("picture from cardfile and drawn: %.2f ms (%.2f ms processor), PNG with libpng and cairo: %.2f ms "
                "(%.2f ms processor), ratio %.2f (processor %.2f)\n",
        a, ac, b, bc, b > 0 ? a / b : 0.0, bc > 0 ? ac / bc : 0.0);
    benchmark::Shutdown();
    return 0;
}
