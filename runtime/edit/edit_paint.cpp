// Drawing a field: its lines from the first visible one, fixed characters without their markers,
// embedded objects as boxes, right alignment, the selection inverted, grey when disabled.
#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "runtime/edit/field.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <string>
#include <vector>

namespace edit {

using namespace coding;

using namespace format;
namespace design = cards::design;

namespace {

// Holds what one paint pass shares: the field, the device context and the drawing rectangle.
// `clip` is the client area shrunk by the border margins, and line drawing stops at its right
// edge.
struct Painter {
    const Field& f;
    HDC dc;
    RECT clip;

    // One line: runs of characters with their widths from the field's own table, so the caret and
    // the mouse land where the characters are drawn.
    void line(const Line& l, int y)
    {
        const uint8_t* t = f.text();
        uint16_t n = f.length();
        int x = f.line_x(l);
        std::string run;
        std::vector<int16_t> dx;
        int run_x = x;
        // Draws the gathered run at run_x with one width per byte, then empties both vectors. It
        // runs before each object box and after the loop, so no gathered character is lost.
        auto flush = [&] {
            if (!run.empty())
                ExtTextOut(dc, static_cast<int16_t>(run_x), static_cast<int16_t>(y), 0, nullptr, run.data(),
                    static_cast<UINT>(run.size()), dx.data());
            run.clear();
            dx.clear();
        };
        // Characters that start at or past clip.right are never gathered. p advances by
        // unit_length, so a two-byte fixed unit counts as one character with one width.
        for (uint16_t p = l.start; p < l.end && x < clip.right;) {
            uint16_t len = unit_length(t, p, n);
            int16_t w = f.unit_width(p);
            if (t[p] == kObjectByte) {
                flush();
                // The box is inset one pixel inside its unit, whose width unit_width gives as the
                // line height. At x 10, y 20 with 16-pixel lines the frame spans (11,21) to
                // (25,35).
                RECT box { static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), static_cast<int16_t>(x + w - 1),
                    static_cast<int16_t>(y + f.line_height() - 1) };
                FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
            } else {
                // A run starts where its first character lands, which may be just after a box that
                // ended the previous run.
                if (run.empty())
                    run_x = x;
                // A two-byte fixed unit draws only the byte after its marker; any other unit draws
                // its first byte.
                run.push_back(static_cast<char>(t[p] == kFixedByte && len == 2 ? t[p + 1] : t[p]));
                dx.push_back(w);
            }
            x += w;
            p = static_cast<uint16_t>(p + len);
        }
        flush();
    }

    // Inverts the part of the selection on this line. It is called after line(), so the inversion
    // covers the drawn glyphs.
    void selection(const Line& l, int y)
    {
        if (!f.has_selection() || f.has_mode(kSelectionHidden))
            return;
        uint16_t from = std::max(f.selection_from(), l.start);
        // Clipping against l.next rather than l.end lets the selection include the line-break
        // bytes between them.
        uint16_t to = std::min(f.selection_to(), l.next);
        if (from >= to)
            return;
        int x0 = f.line_x(l) + f.width_of(l.start, from);
        // x1 is measured only up to l.end, since break bytes have no width.
        int x1 = f.line_x(l) + f.width_of(l.start, std::min(to, l.end));
        if (to > l.end && !l.last)
            x1 += 4; // the selected line break shows as a little room after the line
        RECT r { static_cast<int16_t>(x0), static_cast<int16_t>(y), static_cast<int16_t>(x1),
            static_cast<int16_t>(y + f.line_height()) };
        InvertRect(dc, &r);
    }
};

} // namespace

namespace {

// A detached list's block may have been moved by a list routine since the buffer was taken from it.
void find_list_again(Field& f)
{
    auto c = f.card();
    auto o = f.object();
    // Only a detached list that reads its text from the card's block is re-found; a field with
    // kOwnBuffer set is left alone.
    if (!c || !o || !o->is_detached_list() || f.has_mode(kOwnBuffer))
        return;
    auto* v = static_cast<uint8_t*>(LC_CARD_GET_DATA_PTR(c->base(), o->bytes()));
    FarPtr far = kernel::far_of(v);
    // When the block's far address still equals kVariable, it has not moved and the buffer stays
    // as it is.
    if (!v || far == f.far(kVariable))
        return;
    put_u32(f.state() + kVariable, far);
    uint32_t room = kernel::bytes_after(far);
    // The text starts 16 bytes into the block. With 16 bytes or fewer after the block start, the
    // buffer is cleared, and paint then only begins and ends.
    if (room <= 16) {
        put_u32(f.state() + kBuffer, 0);
        return;
    }
    put_u32(f.state() + kBuffer, kernel::far_of(v + 16));
    // Capacity shrinks to the room past the 16-byte header: 100 bytes after the block start leave
    // 84. The used count is then cut to that capacity, and the last used byte is set as the
    // terminator.
    f.set_word(kCapacity, static_cast<uint16_t>(std::min<uint32_t>(f.capacity(), room - 16)));
    f.set_word(kUsed, std::min(f.word(kUsed), f.capacity()));
    f.text()[f.word(kUsed) - 1] = 0;
}

} // namespace

// Re-finds a moved list block before anything reads the text, then draws each line that meets the
// update rectangle.
void paint(Field& f)
{
    find_list_again(f);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(f.window(), &ps);
    // BeginPaint and EndPaint stay paired even when there is nothing to draw.
    if (!f.text()) {
        EndPaint(f.window(), &ps);
        return;
    }
    RECT clip;
    GetClientRect(f.window(), &clip);
    // A bordered field draws 4 pixels in from the sides and 2 from the top and bottom, the same
    // amounts as margin_x and margin_y, and the DC is clipped to that rectangle.
    if (f.margin_x()) {
        clip.left = static_cast<int16_t>(clip.left + 4);
        clip.right = static_cast<int16_t>(clip.right - 4);
        clip.top = static_cast<int16_t>(clip.top + 2);
        clip.bottom = static_cast<int16_t>(clip.bottom - 2);
        IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    }
    HGDIOBJ old_font = SelectObject(dc, static_cast<HFONT>(f.word(kFont)));
    // State value 3 in the object's flags is drawn as disabled, in the system grey-text colour
    // instead of the colour bytes kept in the state.
    bool disabled = (f.object_flags() & design::kStateMask) == 3;
    const uint8_t* c = f.state() + kColour;
    SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : RGB(c[0], c[1], c[2]));
    SetBkMode(dc, TRANSPARENT);
    Painter painter { f, dc, clip };
    Line l = f.first_line();
    // The first visible line lands on the top margin, because kOriginY is the margin minus that
    // line's pixel offset. Lines are laid down until the clip bottom.
    for (int y = f.line_y(f.word(kFirstLine)); y < clip.bottom; y += f.line_height()) {
        // Lines outside rcPaint are skipped but still walked, so l stays in step with y.
        if (y + f.line_height() > ps.rcPaint.top && y < ps.rcPaint.bottom) {
            painter.line(l, y);
            painter.selection(l, y);
        }
        if (l.last)
            break;
        l = line_at(f.text(), l.next, f.length());
    }
    SelectObject(dc, old_font);
    EndPaint(f.window(), &ps);
}

} // namespace edit
