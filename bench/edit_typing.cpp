// The cost of one typed character in the middle of a wrapped text list of 30,000 bytes beside the same
// in a list of 300 bytes: the character is typed and taken back with Backspace, and the field repainted
// each time, so that the measure holds the re-breaking and the repaint that typing causes. Phases of
// both lists are interleaved and repeated; the median time per character and the median ratio are
// printed. Typing should never re-wrap or repaint the whole text, so the ratio should stay within 3.
#include "platform/backend/backend.h"
#include "platform/coding.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/designs/design_builder.h"
#include "runtime/edit/edit_control.h"
#include "runtime/edit/field.h"
#include "runtime/tavlib.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace d = cards::design;

LRESULT card_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == card_windows::private_message::kMainWindow)
        return hwnd;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

std::string words(size_t bytes)
{
    static const char* w[] = { "draw ", "numbers ", "prediction ", "bet ", "weighted ", "frequency ", "game " };
    std::string s;
    for (size_t i = 0; s.size() < bytes; ++i) {
        s += w[i % 7];
        if (i % 23 == 22)
            s += "\n\r";
    }
    s.resize(bytes);
    return s;
}

struct Scene {
    HWND card_window = 0;
    uint8_t* card = nullptr;
    HWND big = 0, small = 0;

    Scene()
    {
        backend::select_backend(backend::BackendKind::Headless);
        user::start();
        edit::register_edit_class(cardfile::tavlib_instance());
        WNDCLASS wc {};
        wc.lpfnWndProc = card_proc;
        wc.cbWndExtra = 16;
        wc.lpszClassName = "BenchCard";
        RegisterClass(&wc);
        cards::DesignBuilder b("Typing");
        size_t big_list = b.add_text_list("Big", 32000, cards::ListForm::Detached);
        size_t small_list = b.add_text_list("Small", 400, cards::ListForm::Inline);
        card = static_cast<uint8_t*>(b.build_in_block());
        card_window
            = CreateWindow("BenchCard", "Card", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 620, 460, 0, 0, 0, nullptr);
        big = make(big_list, words(30000), 10);
        small = make(small_list, words(300), 240);
        user::pump_messages();
    }

    HWND make(size_t index, const std::string& text, int16_t y)
    {
        uint8_t* object = card + cards::DesignBuilder::object_offset(index);
        object[d::object::kFlags] |= d::kCheckBoxes | d::kFramed;
        coding::put_u16(object + d::object::kOptions,
            static_cast<uint16_t>(coding::get_u16(object + d::object::kOptions) | d::kVerticalScroll));
        auto* header = static_cast<uint8_t*>(LC_CARD_GET_DATA_PTR(card, object));
        std::memcpy(header + 16, text.data(), text.size());
        header[16 + text.size()] = 0;
        coding::put_u16(header + 4, static_cast<uint16_t>(text.size() + 1));
        auto* data = static_cast<uint8_t*>(TAVALLOC(12));
        coding::put_u32(data, kernel::far_of(card));
        coding::put_u32(data + 8, kernel::far_of(object));
        HWND w
            = CreateWindow("TAVEDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, y, 580, 200, card_window, 0, 0, data);
        // The caret in the middle of the text, on a visible line.
        SendMessage(w, edit::format::kSetSelection, 0,
            MAKELONG(static_cast<uint16_t>(text.size() / 2), static_cast<uint16_t>(text.size() / 2)));
        SendMessage(w, edit::format::kSetSelection, 0, MAKELONG(0xFFFF, 0));
        return w;
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

// One character typed and taken back, each followed by the repaint it caused.
void type_one(HWND w)
{
    SendMessage(w, WM_CHAR, 'x', 0);
    UpdateWindow(w);
    SendMessage(w, WM_KEYDOWN, VK_BACK, 0);
    UpdateWindow(w);
}

double seconds_per_character(HWND w, int count)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        type_one(w);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / (2.0 * count);
}

void BM_TypeIn30000ByteList(benchmark::State& state)
{
    for (auto _ : state)
        type_one(scene().big);
}
BENCHMARK(BM_TypeIn30000ByteList);

void BM_TypeIn300ByteList(benchmark::State& state)
{
    for (auto _ : state)
        type_one(scene().small);
}
BENCHMARK(BM_TypeIn300ByteList);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::vector<double> big, small, ratio;
    for (int round = 0; round < 15; ++round) {
        double b = seconds_per_character(scene().big, 100);
        double s = seconds_per_character(scene().small, 100);
        big.push_back(b);
        small.push_back(s);
        ratio.push_back(b / s);
    }
    std::printf("typed character, 30000-byte wrapped list: %.1f us (median of 15)\n", median(big) * 1e6);
    std::printf("typed character,   300-byte wrapped list: %.1f us (median of 15)\n", median(small) * 1e6);
    std::printf("caret at byte %u of %u and %u of %u\n", edit::Field::of(scene().big)->caret(),
        edit::Field::of(scene().big)->length(), edit::Field::of(scene().small)->caret(),
        edit::Field::of(scene().small)->length());
    std::printf("ratio 30000 / 300: %.2f (goal: within 3)\n", median(ratio));
    benchmark::Shutdown();
    return 0;
}
