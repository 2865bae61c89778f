// Drives random keys, characters, pastes and messages into every kind of field on the headless
// screen: a text field, a list (with and without wrap mode), a template, a password field and number
// fields, each over variable bytes taken from the input (a text without its zero, a list header that
// lies about its size, a template without fill positions). The control must stay inside its buffer.
#include "platform/backend/backend.h"
#include "platform/coding.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/segments.h"
#include "platform/user/clipboard.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/designs/design_builder.h"
#include "runtime/edit/edit_control.h"
#include "runtime/edit/field.h"
#include "runtime/tavlib.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

namespace d = cards::design;

// Answers the private kMainWindow message with this window's own handle and leaves every other
// message to DefWindowProc.
LRESULT card_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == card_windows::private_message::kMainWindow)
        return hwnd;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND card_window()
{
    // Runs once per process, so every input shares one parent window. The headless backend is
    // selected before user::start(), because the backend is chosen before the windowing services
    // start.
    static HWND w = [] {
        backend::select_backend(backend::BackendKind::Headless);
        user::start();
        edit::register_edit_class(cardfile::tavlib_instance());
        WNDCLASS wc {};
        wc.lpfnWndProc = card_proc;
        wc.cbWndExtra = 16;
        wc.lpszClassName = "FuzzCard";
        RegisterClass(&wc);
        return CreateWindow("FuzzCard", "Card", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
    }();
    return w;
}

// Reader hands out input bytes from the front. Once they run out, byte() gives 0 and bytes() gives
// a shorter or empty string, so a short input still reaches every step, with zeros.
struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() { return n ? (--n, *p++) : uint8_t { 0 }; }
    uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    std::string bytes(size_t k)
    {
        // Clamped to what is left: with n = 3 and k = 10, three bytes come back and n becomes 0.
        k = std::min(k, n);
        std::string s(reinterpret_cast<const char*>(p), k);
        p += k, n -= k;
        return s;
    }
};

// choice % 7 picks one of seven field kinds, and every size taken from the input is at least 1
// (e.g. 1 + byte % 64 gives 1..64). Kind 6 is a plain text here; the caller makes it a password
// field.
size_t add_field(cards::DesignBuilder& b, uint8_t choice, Reader& in)
{
    switch (choice % 7) {
    case 0: return b.add_text("Text", static_cast<uint16_t>(1 + in.byte() % 64));
    // The list capacity from one input word is 1..4000.
    case 1: return b.add_text_list("List", static_cast<uint16_t>(1 + in.word() % 4000), cards::ListForm::Inline);
    case 2: {
        size_t t = b.add_text("Template", static_cast<uint16_t>(1 + in.byte() % 32));
        // The template is 0..23 bytes long, or fewer if the input runs out, and may hold no fill
        // position at all.
        b.set_text_template(t, in.bytes(in.byte() % 24));
        return t;
    }
    case 3: return b.add_number(d::kNumber2Billion, "Big", in.byte(), in.byte());
    case 4: {
        size_t n = b.add_number(d::kNumber32767, "Small", 0x10);
        b.set_range(n, { 1, 0 }, { 49, 0 });
        return n;
    }
    case 5:
        return b.add_number_list(
            d::kDecimal, "Decimals", static_cast<uint16_t>(1 + in.byte() % 40), cards::ListForm::Inline);
    default: return b.add_text("Secret", static_cast<uint16_t>(1 + in.byte() % 40));
    }
}

void drive(HWND w, Reader& in)
{
    static const uint8_t keys[] = { VK_BACK, VK_TAB, VK_RETURN, VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_UP,
        VK_RIGHT, VK_DOWN, VK_INSERT, VK_DELETE, 'C', 'X', 'V', 'Z', 'P' };
    // Stops after 64 steps, when the input is used up, or once w is no longer a window.
    for (int step = 0; step < 64 && in.n && IsWindow(w); ++step) {
        uint8_t op = in.byte();
        switch (op % 8) {
        // The index is reduced modulo the table's size, so any byte names one of its 18 keys.
        case 0: SendMessage(w, WM_KEYDOWN, keys[in.byte() % sizeof keys], 0); break;
        case 1: SendMessage(w, WM_CHAR, in.byte(), 0); break;
        case 2: {
            // In one case of four (byte % 4 == 0), 70000 'w's follow the input's bytes: a paste
            // longer than a 16-bit count can hold.
            std::string text = in.bytes(in.byte()) + std::string(in.byte() % 4 ? 0 : 70000, 'w');
            // One byte more than the text, for the terminating zero that c_str() provides and
            // memcpy copies.
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
            std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
            GlobalUnlock(h);
            OpenClipboard(w);
            EmptyClipboard();
            SetClipboardData(CF_TEXT, h);
            CloseClipboard();
            SendMessage(w, WM_PASTE, 0, 0);
            break;
        }
        case 3:
            SendMessage(w, edit::format::kSetSelection, 0, static_cast<LPARAM>(MAKELONG(in.word(), in.word())));
            break;
        case 4: SendMessage(w, in.byte() % 2 ? WM_UNDO : WM_CUT, 0, 0); break;
        case 5: SendMessage(w, edit::format::kReload, 0, 0); break;
        case 6: MoveWindow(w, 5, 5, static_cast<int16_t>(4 + in.byte()), static_cast<int16_t>(4 + in.byte()), 1); break;
        default: {
            uint16_t x = in.byte(), y = in.byte();
            // Presses at (x, y), moves along the same row with wParam 1, then releases.
            SendMessage(w, in.byte() % 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, 0, static_cast<LPARAM>(MAKELONG(x, y)));
            SendMessage(w, WM_MOUSEMOVE, 1, static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(x + in.byte()), y)));
            SendMessage(w, WM_LBUTTONUP, 0, 0);
            break;
        }
        }
        // The field's invariant after every step: the used count never exceeds the capacity, and
        // the byte at length() is zero. A break traps, so the fuzzer records a crash.
        if (auto f = edit::Field::of(w)) {
            if (f->text() && (f->word(edit::format::kUsed) > f->capacity() || f->text()[f->length()] != 0))
                __builtin_trap();
        }
        // Paints at once, so the drawing code also runs on each new state.
        UpdateWindow(w);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HWND window = card_window();
    Reader in { data, size };
    cards::DesignBuilder b("Fuzz");
    // The input is consumed in a fixed order: field kind, the field's own sizes, flags, options,
    // the variable's bytes, then the messages.
    uint8_t choice = in.byte();
    size_t index = add_field(b, choice, in);
    uint8_t flags = in.byte();
    uint16_t options = in.word();
    // No design could be built, so nothing is tested for this input.
    auto* card = static_cast<uint8_t*>(b.build_in_block());
    if (!card)
        return 0;
    uint8_t* object = card + cards::DesignBuilder::object_offset(index);
    // Bits 0x01 and 0x02 end clear, and bits 0x04, 0x08 and 0x10 come from the input. For example,
    // stored 0xFF and input 0x14 give 0xEC | 0x14 = 0xFC.
    object[d::object::kFlags] = static_cast<uint8_t>((object[d::object::kFlags] & ~0x13) | (flags & 0x1C));
    // Kind 6 is the "Secret" text; the password option makes it a password field.
    if (choice % 7 == 6)
        options |= d::kPassword;
    // Only the design's kDetachedList bit survives. The remaining options come from input bits
    // 0x0FC9, so the list's shape stays as built.
    coding::put_u16(object + d::object::kOptions,
        static_cast<uint16_t>((coding::get_u16(object + d::object::kOptions) & d::kDetachedList) | (options & 0x0FC9)));
    // The variable's bytes as any program or cardfile may have left them.
    if (auto* v = static_cast<uint8_t*>(LC_CARD_GET_DATA_PTR(card, object))) {
        // The copy is bounded by the bytes left in the variable's block. This lets it leave a text
        // without its zero or a lying list header, yet never write outside the block.
        uint32_t room = kernel::bytes_after(kernel::far_of(v));
        std::string bytes = in.bytes(in.byte());
        std::memcpy(v, bytes.data(), std::min<size_t>(bytes.size(), room));
    }
    // The creation data: the card's far address at offset 0 and the object's at offset 8. Bytes
    // 4..7 are not written here.
    auto* create = static_cast<uint8_t*>(TAVALLOC(12));
    coding::put_u32(create, kernel::far_of(card));
    coding::put_u32(create + 8, kernel::far_of(object));
    HWND w = CreateWindow(
        "TAVEDIT", "", WS_CHILD | WS_VISIBLE | ((flags & 0x04) ? WS_BORDER : 0), 5, 5, 200, 80, window, 0, 0, create);
    if (w) {
        SetFocus(w);
        drive(w, in);
        DestroyWindow(w);
    }
    // Messages still queued are handled while create and card are allocated; they are freed only
    // afterwards.
    user::pump_messages();
    TAVDEALLOC(create);
    TAVDEALLOC(card);
    return 0;
}
