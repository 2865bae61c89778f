// The sample card program: what a program of the run time does, and nothing more.
//
// Its screens are cards whose designs are resources compiled from cards/*.card; every object of a card
// is a variable in the card's working copy. The flow below opens the main window, shows the order card
// in it and runs the card input (RUN_CARD) in a loop: the user works on the card until something ends
// the input (a push button, a link, Escape, closing the window), the event link says what it was, and
// the flow decides. Values are assigned and conditions tested by the expression texts in assign("...")
// and test("..."), compiled into the expression code at build time. While the input runs, changing the
// number of tickets or the game runs the card's event bindings: the program's window calls the
// procedures stored in them.
#include "examples/sample_card/flow.h"

#include "engine/card_resources.h"
#include "platform/coding.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/segments.h"
#include "platform/user/messages.h"
#include "platform/user/user.h"
#include "routines/std/baslib.h"
#include "runtime/tavlib.h"
#include "runtime/values/list_format.h"
#include "sample_card_resources.h"
#include "shell/card_windows.h"
#include "shell/private_messages.h"
#include "shell/window_stack.h"

#include <cstdio>
#include <cstring>

using namespace sample_card;

namespace sample {

namespace {

constexpr uint16_t kBindingProcedure = 8; // where an event binding keeps its procedure's far address
constexpr uint16_t kOriginX = 0x0C;       // where a card keeps its origin in the window that shows it
constexpr uint16_t kOriginY = 0x0E;

const kernel::ModuleInfo kModule = { "SAMPLE", nullptr, 0, kResources, kResourceCount };

uint8_t* g_data = nullptr;  // the program's data segment
uint8_t* g_order = nullptr; // the order card's working copy
uint8_t* g_about = nullptr; // the about card's working copy
uint8_t* event_link() { return g_data + data::EventLink; }

// A routine of BASLIB, through the slot that start-up bound it into.
template<typename Routine>
Routine* bound(uint16_t slot)
{
    return kernel::proc_of<Routine>(coding::get_u32(g_data + slot));
}

// ---- Event procedures: the program's window calls them (message 0x100C) while the card input runs.

void tickets_changed(HWND, void*) { assign("OrderCard.Total = OrderCard.Tickets * OrderCard.Price"); }

void game_chosen(HWND, void*)
{
    if (test("OrderCard.Game = {1}"))
        assign("OrderCard.Price = 1.5");
    else if (test("OrderCard.Game = {3}"))
        assign("OrderCard.Price = 3.25");
    else
        assign("OrderCard.Price = 2.5");
    assign("OrderCard.Total = OrderCard.Tickets * OrderCard.Price");
}

// Opens a window for the record and shows the card in it.
HWND show_card_in_window(uint16_t record, int16_t flags, const char* title, RECT r, void* card)
{
    HWND window = OPEN_WINDOW(g_data + record, flags, title, static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
        static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom));
    if (!window)
        return 0;
    // The card stands where its design places it; the window paints it from then on.
    auto x = static_cast<int16_t>(coding::get_u16(static_cast<uint8_t*>(card) + kOriginX));
    auto y = static_cast<int16_t>(coding::get_u16(static_cast<uint8_t*>(card) + kOriginY));
    SHOW_CARD(card, 0, nullptr, x, y, 0, 0);
    return window;
}

// The about card in a window of its own. It has no card input: the flow waits for a key instead
// (TAVREL_READ_KEY), and a key typed, a double-click or the card's OK button (which ends the input as
// Escape does) closes it. The key is kept in AboutKey (0 for the button).
void show_about()
{
    HWND window = show_card_in_window(data::AboutWindow, 0, "About the sample", { 150, 120, 470, 290 }, g_about);
    if (!window)
        return;
    // Outside a card input a shown card is inert; its button must answer while the key read waits.
    ACTIVATECARD(window, 0, g_about);
    // Keys typed earlier that no control took wait in the program's key queue; they are not the answer.
    while (SendMessage(window, shell::private_message::kTakeKey, 0, 0) != 0) { }
    uint16_t high = 0, low = 0;
    TAVREL_READ_KEY(window, 0x0001, 0, event_link(), &high, &low, nullptr, nullptr, nullptr);
    coding::put_u16(g_data + data::AboutKey, low);
    DEACTIVATECARD(1, g_about, window);
    CLOSE_WINDOW(g_data + data::AboutWindow);
}

// The order card as it starts: cleared (numbers 0, texts empty, lists holding the items of their
// design), then the start values, and the link to the about card (a link without a card is not shown).
void clear_order()
{
    DO_CLEAR_CARD(g_order);
    assign("OrderCard.Tickets = 1");
    assign("OrderCard.Game = {2}");
    assign("OrderCard.Price = 2.5");
    assign("OrderCard.Total = 2.5");
    const uint8_t about_card[8] = { 1, 0, 0, 0, 0, 0, 0, 0 };
    SET_CARD_LINK(g_order + cards::OrderCard::var::About, about_card, "About");
}

// The card input of the order card until the user leaves it; what ended it, in words.
const char* run_order_card(HWND main)
{
    for (;;) {
        RUN_CARD(g_order, 0, 0, 0, nullptr, event_link(), 0, 0, 0, 0);
        if (test("EventLink = OrderCard.Done"))
            return "done";
        if (test("EventLink = link(0)"))
            return "escape"; // Escape, or the program was asked to quit
        if (test("EventLink = link(9)"))
            return "closed";
        if (test("EventLink = link(5)"))
            return "no card";
        if (test("EventLink = OrderCard.Tone")) {
            TAVREL_SOUND(880, 150);
        } else if (test("EventLink = OrderCard.Clear")) {
            clear_order();
            DISPLAYCARD(2, 0, g_order, 0, main, 0);
        } else if (test("EventLink = OrderCard.About")) {
            show_about();
        }
    }
}

// ---- The record of the card's variables, written when the flow ends.

std::string decimal_text(uint16_t var, HWND window)
{
    char text[32] {};
    double value = 0;
    std::memcpy(&value, g_order + var, sizeof value);
    bound<decltype(DECIMAL_TO_TEXT)>(routine_slots::Decimal_to_Text)(&value, sizeof text, text, 1, 2, 0, window);
    return text;
}

uint16_t chosen_item(uint16_t var) { return coding::get_u16(g_order + var + tav::list_format::kCurrentIndex); }

void write_record(const std::string& path, const char* ended, HWND window)
{
    namespace var = cards::OrderCard::var;
    char name[32] {};
    bound<decltype(CONVERT_TO_UPPER_CASE)>(routine_slots::Convert_to_Upper_Case)(
        reinterpret_cast<const char*>(g_order + var::Name), sizeof name, name, window);
    std::FILE* out = path.empty() ? stdout : std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "sample_card: the record %s cannot be written\n", path.c_str());
        return;
    }
    std::fprintf(out, "ended=%s\n", ended);
    std::fprintf(out, "Name=%s\n", reinterpret_cast<const char*>(g_order + var::Name));
    std::fprintf(out, "Name in capitals=%s\n", name);
    std::fprintf(out, "Tickets=%d\n", coding::get_i16(g_order + var::Tickets));
    std::fprintf(out, "Price=%s\n", decimal_text(var::Price, window).c_str());
    std::fprintf(out, "Total=%s\n", decimal_text(var::Total, window).c_str());
    std::fprintf(out, "Game=%d\n", g_order[var::Game]);
    std::fprintf(out, "Extras=%d\n", g_order[var::Extras]);
    std::fprintf(out, "Lottery=%d\n", chosen_item(var::Lottery));
    std::fprintf(out, "DrawDay=%d\n", chosen_item(var::DrawDay));
    std::fprintf(out, "AboutKey=%d\n", coding::get_i16(g_data + data::AboutKey));
    if (out != stdout)
        std::fclose(out);
}

} // namespace

shell::StartUp sample_start_up()
{
    shell::StartUp start;
    g_data = static_cast<uint8_t*>(TAVALLOC(kDataSize));
    if (!g_data)
        return start;
    std::memcpy(g_data, kDataImage, kDataSize);
    start.instance = kernel::register_module(kModule, "SAMPLE.EXE");
    start.resources = start.instance;
    start.data = { g_data, kDataSize };
    start.text_stack = kTextStack;
    return start;
}

void main_flow(const std::string& record_path)
{
    g_order = static_cast<uint8_t*>(COPY_CARD_DESIGN(g_data + card_records::OrderCard));
    g_about = static_cast<uint8_t*>(COPY_CARD_DESIGN(g_data + card_records::AboutCard));
    if (!g_order || !g_about)
        return;
    // The designs name their event procedures; the flow gives each binding its procedure's address.
    coding::put_u32(
        g_order + cards::OrderCard::binding::Tickets + kBindingProcedure, kernel::far_proc(tickets_changed));
    coding::put_u32(g_order + cards::OrderCard::binding::Game + kBindingProcedure, kernel::far_proc(game_chosen));
    clear_order();

    HWND main = show_card_in_window(data::MainWindow, -1, "Sample Card", { 10, 10, 630, 420 }, g_order);
    if (!main)
        return;
    const char* ended = run_order_card(main);
    write_record(record_path, ended, main);
    DEACTIVATECARD(1, g_order, main);
    CLOSE_WINDOW(g_data + data::MainWindow);
    FREE_CARD_DESIGN(g_data + card_records::AboutCard);
    FREE_CARD_DESIGN(g_data + card_records::OrderCard);
}

} // namespace sample
