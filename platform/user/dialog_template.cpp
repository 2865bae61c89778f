// Reading and writing dialog templates in their binary layout (dialog_template_format.h). The reader
// checks every length against the bytes it was given, since templates may come from any module.
#include "platform/user/dialog_template.h"

#include "platform/user/dialog_template_format.h"

#include <strings.h>

namespace dialog {

namespace {

// Ordered to match the one-byte codes kClassButton to kClassComboBox, so that code minus
// kClassButton indexes this table in both the reader and the writer. Reordering the table breaks
// round trips.
constexpr const char* kStandardClasses[] = { "BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX" };

// Reads little-endian values from a byte span. A read past the end does not throw: it clears ok(),
// returns 0 and leaves the position unchanged. Callers can therefore read on and check ok() once
// at the end.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) { }
    bool ok() const { return m_ok; }
    size_t at() const { return m_at; }
    uint8_t u8()
    {
        if (m_at + 1 > m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        return m_bytes[m_at++];
    }
    uint16_t u16()
    {
        uint16_t lo = u8();
        uint16_t hi = u8();
        return static_cast<uint16_t>(lo | (hi << 8));
    }
    uint32_t u32()
    {
        uint32_t lo = u16();
        uint32_t hi = u16();
        return lo | (hi << 16);
    }
    // Reads up to the next zero byte and consumes that zero. If the bytes end first, ok() turns
    // false and the partial text is returned.
    std::string text()
    {
        std::string s;
        while (m_ok) {
            uint8_t c = u8();
            if (!m_ok || c == 0)
                break;
            s.push_back(static_cast<char>(c));
        }
        return s;
    }
    // Looks at the next byte without consuming it. At the end it gives 0, which is neither the
    // ordinal mark nor a class code, so the text read that follows fails.
    uint8_t peek() const { return m_at < m_bytes.size() ? m_bytes[m_at] : 0; }
    // Copies n bytes, or on overrun copies none and clears ok().
    void bytes(std::vector<uint8_t>& out, size_t n)
    {
        if (m_at + n > m_bytes.size()) {
            m_ok = false;
            return;
        }
        out.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at),
            m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at + n));
        m_at += n;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

// Appends values in the same little-endian layout the Reader reads; each text is followed by its
// terminating zero.
class Writer {
public:
    void u8(uint8_t v) { m_out.push_back(v); }
    void u16(uint16_t v)
    {
        u8(static_cast<uint8_t>(v & 0xFF));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(static_cast<uint16_t>(v & 0xFFFF));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void text(const std::string& s)
    {
        for (char c : s)
            u8(static_cast<uint8_t>(c));
        u8(0);
    }
    std::vector<uint8_t> take() { return std::move(m_out); }

private:
    std::vector<uint8_t> m_out;
};

} // namespace

// The encoder sets this bit whenever a font is named. The parser reads the point size and face
// only when the bit is set, so both sides agree on whether the font fields exist.
constexpr DWORD kSetFont = 0x40; // DS_SETFONT

std::optional<DialogTemplate> parse_dialog_template(std::span<const uint8_t> bytes)
{
    Reader r(bytes);
    DialogTemplate t;
    t.style = r.u32();
    uint8_t count = r.u8();
    t.x = static_cast<int16_t>(r.u16());
    t.y = static_cast<int16_t>(r.u16());
    t.cx = static_cast<int16_t>(r.u16());
    t.cy = static_cast<int16_t>(r.u16());
    // 0xFF introduces a 16-bit menu number; anything else is a zero-terminated name, e.g. a single
    // 0 byte for no menu.
    if (r.peek() == dialog_format::kOrdinalMark) {
        r.u8();
        t.menu_ordinal = r.u16();
    } else {
        t.menu = r.text();
    }
    if (r.peek() == dialog_format::kOrdinalMark)
        r.u8(); // the standard dialog class
    else
        t.class_name = r.text();
    t.caption = r.text();
    if (t.style & kSetFont) {
        t.point_size = r.u16();
        t.font = r.text();
    }
    // Stops early once a read has failed. The whole template is then refused below rather than
    // returning the items read so far.
    for (uint8_t i = 0; i < count && r.ok(); ++i) {
        DialogItem item;
        item.x = static_cast<int16_t>(r.u16());
        item.y = static_cast<int16_t>(r.u16());
        item.cx = static_cast<int16_t>(r.u16());
        item.cy = static_cast<int16_t>(r.u16());
        item.id = r.u16();
        item.style = r.u32();
        uint8_t cls = r.peek();
        // Bytes 0x80 to 0x85 are standard class codes and become their names; any other byte
        // starts a class name text.
        if (cls >= dialog_format::kClassButton && cls <= dialog_format::kClassComboBox) {
            r.u8();
            item.class_name = kStandardClasses[cls - dialog_format::kClassButton];
        } else {
            item.class_name = r.text();
        }
        if (r.peek() == dialog_format::kOrdinalMark) {
            r.u8();
            item.text_ordinal = r.u16();
        } else {
            item.text = r.text();
        }
        // A count byte comes first, then that many bytes of creation data; a count of 0 means no
        // data.
        uint8_t extra = r.u8();
        r.bytes(item.data, extra);
        t.items.push_back(std::move(item));
    }
    if (!r.ok())
        return std::nullopt;
    return t;
}

std::vector<uint8_t> encode_dialog_template(const DialogTemplate& t)
{
    Writer w;
    DWORD style = t.style;
    // A named font forces DS_SETFONT so that the point size and face are written.
    if (!t.font.empty())
        style |= kSetFont;
    w.u32(style);
    w.u8(static_cast<uint8_t>(t.items.size()));
    w.u16(static_cast<uint16_t>(t.x));
    w.u16(static_cast<uint16_t>(t.y));
    w.u16(static_cast<uint16_t>(t.cx));
    w.u16(static_cast<uint16_t>(t.cy));
    if (t.menu_ordinal) {
        w.u8(dialog_format::kOrdinalMark);
        w.u16(*t.menu_ordinal);
    } else {
        w.text(t.menu);
    }
    // The class name is always written as text, so an empty name is a single 0 byte, which the
    // parser reads as the standard dialog class.
    w.text(t.class_name);
    w.text(t.caption);
    if (style & kSetFont) {
        w.u16(t.point_size);
        w.text(t.font);
    }
    for (const DialogItem& item : t.items) {
        w.u16(static_cast<uint16_t>(item.x));
        w.u16(static_cast<uint16_t>(item.y));
        w.u16(static_cast<uint16_t>(item.cx));
        w.u16(static_cast<uint16_t>(item.cy));
        w.u16(item.id);
        w.u32(item.style);
        bool standard = false;
        // Class names are matched without regard to case, so "button" is written as 0x80 and read
        // back as "BUTTON".
        for (uint8_t i = 0; i < std::size(kStandardClasses); ++i) {
            if (strcasecmp(item.class_name.c_str(), kStandardClasses[i]) == 0) {
                w.u8(static_cast<uint8_t>(dialog_format::kClassButton + i));
                standard = true;
                break;
            }
        }
        if (!standard)
            w.text(item.class_name);
        if (item.text_ordinal) {
            w.u8(dialog_format::kOrdinalMark);
            w.u16(*item.text_ordinal);
        } else {
            w.text(item.text);
        }
        // The count must fit in one byte, so only the first 255 bytes of creation data are
        // written.
        w.u8(static_cast<uint8_t>(std::min<size_t>(item.data.size(), 255)));
        for (size_t i = 0; i < std::min<size_t>(item.data.size(), 255); ++i)
            w.u8(item.data[i]);
    }
    return w.take();
}

} // namespace dialog
