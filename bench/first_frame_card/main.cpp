// A small program on DRAVIK10's start-up path, for measuring start-up to the first painted frame: its
// own module with a binding table, the program shell's start-up (window classes, loading BASLIB and
// EXTLIB and binding routines by name, the expression code), a main window, and a card of fields, lists,
// check boxes, push buttons and texts shown in it and run until Escape or closing the window.
//
// DRAVIK_FIRST_FRAME=exit ends it once the first frame is painted; DRAVIK_BACKEND chooses the screen.
#include "first_frame_card_resources.h"
#include "platform/backend/backend.h"
#include "platform/coding.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/designs/design_builder.h"
#include "runtime/tavlib.h"
#include "shell/card_windows.h"
#include "shell/start_up.h"
#include "shell/window_stack.h"

#include <cstdlib>
#include <cstring>

namespace data = first_frame_card::data;
using first_frame_card::kDataImage;
using first_frame_card::kDataSize;
using first_frame_card::kResourceCount;
using first_frame_card::kResources;
using first_frame_card::kTextStack;
namespace design = ::cards::design;

namespace {

const kernel::ModuleInfo kModule = { "FRAMECRD", nullptr, 0, kResources, kResourceCount };

uint8_t* g_data = nullptr;

void place(uint8_t* card, size_t index, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    uint8_t* record = card + design::object_offset(index);
    coding::put_u16(record + design::object::kX, static_cast<uint16_t>(x));
    coding::put_u16(record + design::object::kY, static_cast<uint16_t>(y));
    coding::put_u16(record + design::object::kWidth, w);
    coding::put_u16(record + design::object::kHeight, h);
}

// An order form: a name, a number of tickets, a list of games, a choice of draws, two buttons and texts.
uint8_t* order_card()
{
    ::cards::DesignBuilder b("OrderCard");
    b.set_card_size(600, 360);
    size_t name = b.add_text("Name", 30);
    size_t tickets = b.add_number(design::kNumber32767, "Tickets");
    size_t games = b.add_text_list("Games", 200, ::cards::ListForm::Inline);
    size_t draws = b.add_check_boxes("Draws", { "&Wednesday", "&Saturday", "&Both" }, ::cards::BoxKind::RadioButtons);
    size_t order = b.add_push_button("Order", "&Order", 0);
    size_t cancel = b.add_push_button("Cancel", "&Cancel");
    b.set_list_items(games, 3, std::string("Lotto 6 of 49\n\rEuro 5 of 50\n\rDaily 3\n\r"));
    b.add_display_text({ 20, 20, 200, 20 }, "Name:");
    b.add_display_text({ 20, 60, 200, 20 }, "Tickets:");
    b.add_display_text({ 20, 100, 200, 20 }, "Game:");
    b.add_display_text({ 20, 300, 560, 40 }, "Choose a game and the draws, then press Order.");
    auto* card = static_cast<uint8_t*>(b.build_in_block());
    if (!card)
        return nullptr;
    place(card, name, 120, 18, 300, 24);
    place(card, tickets, 120, 58, 80, 24);
    place(card, games, 120, 98, 300, 90);
    place(card, draws, 450, 18, 130, 24);
    place(card, order, 120, 220, 100, 30);
    place(card, cancel, 240, 220, 100, 30);
    return card;
}

void main_flow()
{
    uint8_t* card = order_card();
    if (!card || !OPEN_WINDOW(g_data + data::MainWindow, -1, "Order", 0, 0, 640, 480))
        return;
    uint8_t* link = g_data + data::EventLink;
    uint16_t show = 1;
    // Escape (0), no card (5) or closing the window (9) end the program; a chosen object runs it again.
    do {
        RUN_CARD(card, show, 0, 0, nullptr, link, 10, 10, 610, 370);
        show = 0;
    } while (link[0] != 0 && link[0] != 5 && link[0] != 9);
    CLOSE_WINDOW(g_data + data::MainWindow);
    TAVDEALLOC(card);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DRAVIK_BACKEND") && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")))
        backend::select_backend(backend::BackendKind::Sdl);
    kernel::set_command_tail_from_arguments(argc, argv);
    g_data = static_cast<uint8_t*>(TAVALLOC(kDataSize));
    if (!g_data)
        return EXIT_FAILURE;
    std::memcpy(g_data, kDataImage, kDataSize);
    shell::StartUp start;
    start.instance = kernel::register_module(kModule, "FRAMECRD.EXE");
    start.resources = start.instance;
    start.data = { g_data, kDataSize };
    start.text_stack = kTextStack;
    start.command_line = kernel::far_of(kernel::command_tail());
    start.show_state = SW_SHOWNORMAL;
    start.main_flow = main_flow;
    return shell::run_program(start) == 1 ? EXIT_SUCCESS : EXIT_FAILURE;
}
