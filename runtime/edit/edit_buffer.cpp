// The buffer a field edits, built by the object's kind when the control is created or reloaded, and
// written back into the variable when the field loses the focus.
#include "platform/kernel/segments.h"
#include "platform/user/message_box.h"
#include "platform/user/user.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/edit/field.h"
#include "runtime/tavlib.h"
#include "runtime/values/list_format.h"

#include <algorithm>
#include <cstring>

namespace edit {

using namespace coding;

using namespace format;
namespace design = cards::design;
namespace lf = tav::list_format;

namespace {

// Any kind other than the two integer kinds is taken as 8 bytes wide.
uint16_t number_width(uint8_t kind)
{
    return kind == design::kNumber2Billion ? 4 : kind == design::kNumber32767 ? 2 : 8;
}

// Keeps the two format bits of the kind word, plus its high byte for decimals, as the flags for
// VAR2STRING.
uint16_t number_format(const cards::ObjectRecord& o)
{
    uint16_t flags = o.kind_word() & (design::kFormat2 | design::kFormat4);
    if (o.kind() == design::kDecimal)
        flags = static_cast<uint16_t>(flags | (o.kind_word() & 0xFF00));
    return flags;
}

// The binding at the object's extra offset is tried first. Only when it is missing, of another
// type or aimed at another object are the card's bindings searched by type and target.
std::optional<cards::Binding> bound(const Field& f, uint8_t type)
{
    auto c = f.card();
    auto o = f.object();
    if (!c || !o)
        return std::nullopt;
    auto b = c->binding_at(o->extra_offset());
    if (!b || b->type() != type || b->target() != o->design_offset())
        return c->find_binding(type, 0, o->design_offset());
    return b;
}

// A block of `capacity` bytes that the control owns, holding `bytes`.
bool own_buffer(Field& f, uint16_t capacity, const std::string& bytes)
{
    // A capacity of 0 becomes 1 so the terminator has a place. At most capacity - 1 bytes are
    // copied, and used counts them plus one: with capacity 10 and 15 bytes, 9 are copied and used
    // is 10.
    capacity = std::max<uint16_t>(capacity, 1);
    auto* b = static_cast<uint8_t*>(TAVALLOC(capacity));
    if (!b)
        return false;
    size_t n = std::min<size_t>(bytes.size(), capacity - 1u);
    std::memcpy(b, bytes.data(), n);
    put_u32(f.state() + kBuffer, kernel::far_of(b));
    f.set_word(kCapacity, capacity);
    f.set_word(kUsed, static_cast<uint16_t>(n + 1));
    f.set_mode(kOwnBuffer, true);
    return true;
}

// Where the text ends: its first zero byte, except that the zeros inside an embedded-object record
// (framed by the byte 4 at both ends) belong to the record when the text may hold objects.
uint32_t text_end(const uint8_t* text, uint32_t used, bool objects)
{
    if (!objects) {
        const auto* zero = static_cast<const uint8_t*>(std::memchr(text, 0, used));
        return zero ? static_cast<uint32_t>(zero - text) : used;
    }
    // A kObjectByte that begins a whole kObjectUnit record ending in the same byte is stepped over
    // at once, so zeros inside the record do not end the text.
    uint32_t pos = 0;
    while (pos < used && text[pos]) {
        bool record
            = text[pos] == kObjectByte && pos + kObjectUnit <= used && text[pos + kObjectUnit - 1] == kObjectByte;
        pos += record ? kObjectUnit : 1;
    }
    return std::min(pos, used);
}

// Edits the variable in place: at most `capacity` bytes, the last of them always a zero.
void in_place(Field& f, uint8_t* text, uint32_t capacity, uint32_t used, bool objects = false)
{
    // Capacity is cut to what is left of the block, so the zero written at used - 1 stays inside
    // it.
    capacity = std::min<uint32_t>(capacity, kernel::bytes_after(kernel::far_of(text)));
    if (capacity == 0 || !text) {
        put_u32(f.state() + kBuffer, 0);
        return;
    }
    // used is held within 1..capacity and then shortened to the text end plus its zero. With
    // capacity 20, used 20 and the text "abc" followed by a zero, end is 3 and used becomes 4.
    used = std::clamp<uint32_t>(used, 1, capacity);
    uint32_t end = text_end(text, used, objects);
    used = end < used ? end + 1 : used;
    text[used - 1] = 0;
    put_u32(f.state() + kBuffer, kernel::far_of(text));
    f.set_word(kCapacity, static_cast<uint16_t>(capacity));
    f.set_word(kUsed, static_cast<uint16_t>(used));
}

std::string template_text(const cards::Binding& b, uint16_t size, const char* variable, uint32_t variable_room)
{
    std::span<uint8_t> bytes = b.span();
    std::string out;
    size_t v = 0;
    size_t vlen = variable ? strnlen(variable, variable_room) : 0;
    // The template is copied until its zero, the binding's end or size - 1 bytes. A fixed marker
    // followed by a nonzero byte becomes kFixedByte plus that byte. Any other template byte is a
    // slot, filled with the variable's next character or, once the variable runs out, with the
    // template byte itself. v advances once per template position, fixed pairs included.
    for (size_t p = design::initial_value_binding::kTemplate; p < bytes.size() && bytes[p] && out.size() + 1 < size;) {
        bool fixed = bytes[p] == design::initial_value_binding::kFixedMarker && p + 1 < bytes.size() && bytes[p + 1];
        if (fixed) {
            if (out.size() + 2 >= size)
                break;
            out.push_back(static_cast<char>(kFixedByte));
            out.push_back(static_cast<char>(bytes[p + 1]));
            p += 2;
        } else {
            out.push_back(v < vlen ? variable[v] : static_cast<char>(bytes[p]));
            p += 1;
        }
        ++v;
    }
    return out;
}

std::string number_text(const cards::ObjectRecord& o, const uint8_t* values, uint16_t count)
{
    std::string out;
    // Each item is formatted into its own kNumberText buffer. Items are joined by "\n\r", with
    // nothing after the last one.
    for (uint16_t i = 0; i < count; ++i) {
        char item[kNumberText] {};
        VAR2STRING(o.kind(), number_format(o), values + i * number_width(o.kind()), kNumberText, item);
        if (i)
            out += "\n\r";
        out += item;
    }
    return out;
}

bool outside_range(const Field& f, const uint8_t* value);

bool build_number(Field& f, const cards::ObjectRecord& o, uint8_t* variable)
{
    uint16_t width = number_width(o.kind());
    uint32_t room = kernel::bytes_after(kernel::far_of(variable));
    // A variable too small for its width gets an empty owned buffer instead of failing.
    if (!o.is_list()) {
        if (room < width)
            return own_buffer(f, kNumberItem, {});
        // kChanged marks a stored value that already lies outside the range, so store_field
        // converts and checks it again.
        bool out = outside_range(f, variable);
        bool ok = own_buffer(f, kNumberItem, number_text(o, variable, 1));
        f.set_mode(kChanged, out);
        return ok;
    }
    uint16_t capacity = std::max<uint16_t>(o.list_capacity(), 1);
    // The stored count is limited by the capacity and by how many items fit behind the header.
    // With capacity 10 but room for 6 items, 6 are shown.
    uint16_t count = room >= lf::kHeaderSize ? get_u16(variable + lf::kCount) : 0;
    count = static_cast<uint16_t>(
        std::min<uint32_t>({ count, capacity, (room - std::min<uint32_t>(room, lf::kHeaderSize)) / width }));
    bool out = false;
    for (uint16_t i = 0; i < count; ++i)
        out = out || outside_range(f, variable + lf::kHeaderSize + i * width);
    // kNumberItem bytes are allowed per item, capped at 0xFFF0 so the total fits the 16-bit
    // capacity word.
    uint32_t size = std::min<uint32_t>(kNumberItem * static_cast<uint32_t>(capacity), 0xFFF0);
    bool ok = own_buffer(f, static_cast<uint16_t>(size), number_text(o, variable + lf::kHeaderSize, count));
    f.set_mode(kChanged, out);
    return ok;
}

} // namespace

namespace {

// Both pointers point into the range binding's bytes, so they are valid only while the design is.
struct Range {
    const uint8_t* minimum;
    const uint8_t* maximum;
};

// Only number kinds with the range flag have a range. The binding must hold both values, each
// taking its width plus one byte: a 4-byte kind needs kMinimum + 9 bytes.
std::optional<Range> range_of(const Field& f)
{
    auto o = f.object();
    if (!o || o->kind() < design::kNumber2Billion || o->kind() > design::kDecimal
        || !(o->kind_word() & design::kRangeBound))
        return std::nullopt;
    auto b = bound(f, design::kRangeBinding);
    uint16_t width = number_width(o->kind());
    if (!b || b->length() < design::range_binding::kMinimum + 2u * width + 1u)
        return std::nullopt;
    const uint8_t* min = b->bytes() + design::range_binding::kMinimum;
    return Range { min, min + width + 1 };
}

int compare(uint8_t kind, const uint8_t* a, const uint8_t* b)
{
    // Returns -1, 0 or 1. The integer kinds compare as signed values, and all other kinds as
    // 64-bit floating numbers.
    if (kind == design::kNumber2Billion)
        return get_i32(a) < get_i32(b) ? -1 : get_i32(a) > get_i32(b);
    if (kind == design::kNumber32767)
        return get_i16(a) < get_i16(b) ? -1 : get_i16(a) > get_i16(b);
    return get_f64(a) < get_f64(b) ? -1 : get_f64(a) > get_f64(b);
}

bool outside_range(const Field& f, const uint8_t* value)
{
    auto r = range_of(f);
    return r && (compare(f.kind(), value, r->minimum) < 0 || compare(f.kind(), value, r->maximum) > 0);
}

bool build_text(Field& f, const cards::ObjectRecord& o, uint8_t* v)
{
    uint32_t room = kernel::bytes_after(kernel::far_of(v));
    // A kFurtherField text is taken as 8 bytes, whatever its declared length.
    uint16_t declared = o.kind() == design::kFurtherField ? 8 : o.declared_length();
    if (o.is_list()) {
        if (room < lf::kHeaderSize)
            return false;
        uint16_t used = get_u16(v + lf::kUsedBytes);
        // An empty list gets a zero at its first data byte, so text_end finds an empty text.
        if (used == 0 && room > lf::kHeaderSize)
            v[lf::kHeaderSize] = 0;
        in_place(f, v + lf::kHeaderSize, std::min<uint32_t>(declared, room - lf::kHeaderSize), used,
            o.options() & design::kEmbeddedObjects);
        f.set_mode(kInsert, true);
        f.set_mode(kWrap, o.flags() & design::kCheckBoxes);
        // Success means in_place set a buffer pointer.
        return f.far(kBuffer) != 0;
    }
    auto initial = (o.flags() & design::kInitialValue) ? bound(f, design::kInitialValueBinding) : std::nullopt;
    // The template size is the word at byte 6 of the initial-value binding, read only when the
    // binding has at least 8 bytes.
    uint16_t template_size = initial && initial->length() >= 8 ? get_u16(initial->bytes() + 6) : 0;
    // The buffer shows one asterisk per stored character, counted up to the declared length or the
    // room, in a block the control owns.
    if (o.options() & design::kPassword) {
        uint16_t capacity = initial ? std::min(template_size, declared) : declared;
        size_t n = strnlen(reinterpret_cast<const char*>(v), std::min<uint32_t>(declared, room));
        f.set_mode(kInsert, true);
        return own_buffer(f, capacity, std::string(n, '*'));
    }
    if (initial) {
        std::string t = template_text(*initial, std::max<uint16_t>(template_size, 1), reinterpret_cast<const char*>(v),
            std::min<uint32_t>(declared, room));
        return own_buffer(f, template_size, t);
    }
    // Passing the declared length as both capacity and used lets in_place find the end at the
    // first zero.
    in_place(f, v, declared, declared);
    f.set_mode(kInsert, true);
    return f.far(kBuffer) != 0;
}

} // namespace

bool build_buffer(Field& f, bool keep_insert_choice)
{
    auto c = f.card();
    auto o = f.object();
    if (!c || !o)
        return false;
    // The insert choice is read before the mode word is cut down to the three kept bits.
    bool insert_was = f.has_mode(kInsert);
    f.set_word(kMode, static_cast<uint16_t>(f.mode() & (kObjectsLoaded | kSelectionHidden | kItalicOverhang)));
    // The variable pointer is recorded, and the buffer cleared, before any building, so a failed
    // build leaves no buffer.
    auto* v = static_cast<uint8_t*>(LC_CARD_GET_DATA_PTR(c->base(), o->bytes()));
    put_u32(f.state() + kVariable, kernel::far_of(v));
    put_u32(f.state() + kBuffer, 0);
    if (!v)
        return false;
    bool ok = false;
    if (o->kind() >= design::kNumber2Billion && o->kind() <= design::kDecimal) {
        ok = build_number(f, *o, v);
        f.set_mode(kRightAligned, o->kind_word() & design::kRightAligned);
    } else {
        ok = build_text(f, *o, v);
    }
    // A rebuild may restore the earlier insert choice, but never for template fields.
    if (ok && keep_insert_choice && !f.is_template())
        f.set_mode(kInsert, insert_was);
    f.set_word(kAnchor, kNone);
    f.set_word(kSelectionEnd, kNone);
    // The build also fails when the buffer yields no text.
    return ok && f.text();
}

void free_buffer(Field& f)
{
    // Only a block the control allocated is freed. An in-place buffer is the variable itself.
    if (f.has_mode(kOwnBuffer))
        if (void* b = f.text())
            TAVDEALLOC(b);
    put_u32(f.state() + kBuffer, 0);
    f.set_mode(kOwnBuffer, false);
}

namespace {

void show_range_message(const Field& f, HWND card_window, const Range& r)
{
    char minimum[kNumberText] {}, maximum[kNumberText] {};
    auto o = f.object();
    VAR2STRING(f.kind(), o ? number_format(*o) : 0, r.minimum, kNumberText, minimum);
    VAR2STRING(f.kind(), o ? number_format(*o) : 0, r.maximum, kNumberText, maximum);
    // Both bounds are formatted as the field formats its values, and the library's three strings
    // go around them. When the box cannot be shown, MessageBox returns 0 and a beep is given
    // instead.
    std::string text = cardfile::tavlib_string(kRangeBefore) + minimum + cardfile::tavlib_string(kRangeBetween)
        + maximum + cardfile::tavlib_string(kRangeAfter);
    // No caption of its own: the box reads "Error", as every box without one does.
    if (MessageBox(card_window, text.c_str(), nullptr, MB_OK | MB_ICONHAND) == 0)
        MessageBeep(0);
}

// Converts the lines of a number field into its variable; false when a value lies outside the range.
bool store_numbers(Field& f, HWND card_window, const cards::ObjectRecord& o)
{
    auto* v = static_cast<uint8_t*>(kernel::near_of(f.far(kVariable)));
    uint16_t width = number_width(o.kind());
    uint32_t room = kernel::bytes_after(f.far(kVariable));
    uint8_t* values = o.is_list() ? v + lf::kHeaderSize : v;
    uint32_t values_room = o.is_list() ? room - std::min<uint32_t>(room, lf::kHeaderSize) : room;
    // A scalar takes at most one value, a list at most its capacity, and neither more than the
    // room holds.
    uint32_t most = o.is_list() ? std::min<uint32_t>(std::max<uint16_t>(o.list_capacity(), 1), values_room / width)
                                : std::min<uint32_t>(1, values_room / width);
    uint16_t lines = std::max<uint16_t>(f.word(kLineCount), 1);
    // lines is at least 1, so one value is written whenever one fits. With most 5 and 3 lines,
    // count is 3. With most 0, count is 0.
    uint32_t count = std::max<uint32_t>(std::min<uint32_t>(lines, most), std::min<uint32_t>(most, 1));
    Line line = line_at(f.text(), 0, f.length());
    auto range = range_of(f);
    for (uint32_t i = 0; i < count; ++i) {
        std::string item(reinterpret_cast<const char*>(f.text()) + line.start, line.end - line.start);
        uint8_t value[8] {};
        // Each line is parsed into an 8-byte scratch value, and its first width bytes go into the
        // variable before the range check. Values up to and including a failing one are already
        // stored when the store fails.
        STRING2NUMBER(o.kind(), value, item.c_str());
        std::memcpy(values + i * width, value, width);
        if (range && outside_range(f, value)) {
            show_range_message(f, card_window, *range);
            // The link tells the card window that the field keeps the focus. The whole text is
            // then selected and the store reports failure.
            uint8_t* l = card_windows::event_link_or_main(card_window);
            if (l) {
                l[link::kSubKind] = link::kFieldKeepsFocus;
                put_u16(l + link::kControl, f.window());
            }
            select_range(f, 0, kNone);
            return false;
        }
        line = line_at(f.text(), line.next, f.length());
    }
    if (o.is_list() && room >= lf::kHeaderSize) {
        put_u16(v + lf::kCount, static_cast<uint16_t>(count));
        put_u16(v + lf::kUsedBytes, static_cast<uint16_t>(count * width));
        put_u16(v + lf::kTopIndex, f.word(kFirstLine));
        put_u16(v + lf::kTopOffset, static_cast<uint16_t>(f.word(kFirstLine) * width));
        put_u16(v + lf::kCurrentIndex, f.word(kCaretLine));
        put_u16(v + lf::kCurrentOffset, static_cast<uint16_t>(f.word(kCaretLine) * width));
    }
    return true;
}

} // namespace

bool store_field(Field& f, HWND card_window)
{
    auto o = f.object();
    if (!o || !f.text())
        return true;
    if (f.is_number()) {
        // Only an edited number field in its own buffer has anything to convert.
        if (!f.has_mode(kChanged) || !f.has_mode(kOwnBuffer))
            return true;
        if (!store_numbers(f, card_window, *o))
            return false;
        // The buffer is rebuilt from the stored values so they show in their formatted text. The
        // caret goes back to where it was, and kChanged is set again afterwards.
        uint16_t caret = f.caret();
        free_buffer(f);
        build_buffer(f, true);
        f.measure_all();
        f.place_caret(caret);
        f.set_mode(kChanged, true);
        InvalidateRect(f.window(), nullptr, 1);
        return true;
    }
    auto* v = static_cast<uint8_t*>(kernel::near_of(f.far(kVariable)));
    if (o->is_list() && kernel::bytes_after(f.far(kVariable)) >= lf::kHeaderSize) {
        // An empty text stores zero items and zero bytes. Otherwise the counts come from the line
        // count and the used word.
        bool empty = f.length() == 0;
        put_u16(v + lf::kCount, empty ? 0 : f.word(kLineCount));
        put_u16(v + lf::kUsedBytes, empty ? 0 : f.word(kUsed));
        put_u16(v + lf::kTopIndex, f.word(kFirstLine));
        put_u16(v + lf::kTopOffset, f.word(kFirstLineOffset));
        put_u16(v + lf::kCurrentIndex, f.word(kCaretLine));
        put_u16(v + lf::kCurrentOffset, f.caret());
    } else if (f.is_template() && v) {
        uint32_t room = std::min<uint32_t>(o->declared_length(), kernel::bytes_after(f.far(kVariable)));
        std::string plain;
        const uint8_t* t = f.text();
        // Each kFixedByte marker is dropped but the fixed character after it is kept, so the
        // variable gets one character per template position. The result is cut to room - 1 bytes
        // and ends in a zero.
        for (uint16_t p = 0; p < f.length(); ++p)
            if (t[p] != kFixedByte)
                plain.push_back(static_cast<char>(t[p]));
        if (room) {
            plain.resize(std::min<size_t>(plain.size(), room - 1));
            std::memcpy(v, plain.data(), plain.size());
            v[plain.size()] = 0;
        }
    }
    return true;
}

} // namespace edit
