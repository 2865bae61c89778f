/*
 * Compiles a line-based text description of one card design into the design's binary form, and
 * reports what it placed where. compile_design reads the source line by line and requires a `card`
 * line before any other line. Card settings, display entries, bindings and objects go to a
 * DesignBuilder. Each object's geometry, flags and options are held in PendingObject records, and
 * picture bytes are built here. After build(), these held values are written over the built bytes.
 * Each object record is then read back into a DesignObject. Last, find_bindings walks the binding
 * list, pairing resource font bindings, in order, with the names collected in resource_fonts.
 */
#include "tools/rc/design_source.h"

#include "runtime/designs/coding.h"
#include "runtime/designs/design_builder.h"
#include "runtime/designs/design_format.h"
#include "runtime/designs/design_reader.h"
#include "runtime/designs/variable_layout.h"
#include "runtime/values/value_types.h"
#include "tools/rc/program_resources.h"
#include "tools/rc/source_tokens.h"

#include <map>
#include <optional>

namespace rc {

namespace {

namespace d = cards::design;

// Object kinds by their source names.
struct KindName {
    // The word that starts an object line in the source.
    std::string_view source;
    // The kind code stored in the object record. compile_design treats a result of 0 as "no such
    // kind".
    uint8_t kind;
};
// compile_design searches this table linearly for the line's keyword.
constexpr KindName kKinds[] = {
    { "picture", d::kPicture },
    { "number32", d::kNumber2Billion },
    { "number16", d::kNumber32767 },
    { "decimal", d::kDecimal },
    { "text", d::kText },
    { "field", d::kFurtherField },
    { "object9", d::kPlainObject9 },
    { "object10", d::kPlainObject10 },
    { "boxes", d::kCheckBoxGroup },
    { "cardlink", d::kCardLink },
    { "button", d::kPushButton },
};

// Flag and option names; a number may always stand instead.
const std::map<std::string, uint16_t> kCardFlags = {
    { "own_window", d::kOwnChildWindow },
    { "record_order_focus", d::kFocusInRecordOrder },
    { "line_units", d::kLineUnits },
    { "transparent_texts", d::kTransparentTexts },
    { "transparent_pictures", d::kTransparentPictures },
    { "unknown_card", d::kUnknownCard },
};
// Values here are 16-bit, but compile_design narrows the ORed result to a byte, so only bits in
// the low byte reach the record's flag byte.
const std::map<std::string, uint16_t> kObjectFlags = {
    { "display_only", 1 },
    { "hidden", 2 },
    { "disabled", 3 },
    { "framed", d::kFramed },
    { "flag08", d::kFlag08 },
    { "flag10", d::kCheckBoxes },
    { "flag20", d::kInitialValue },
};
// ORed into the built record's options word, on top of whatever options the builder already set.
const std::map<std::string, uint16_t> kOptions = {
    { "scroll_bar", d::kVerticalScroll },
    { "drop_down", d::kDropDown },
    { "shown_as_list", d::kShownAsList },
    { "enter_ends", d::kEnterEnds },
    { "hot_spot", d::kDetachedList },
    { "detached_list", d::kDetachedList },
    { "raised", d::kEnterEnds },
    { "numbers_only", d::kNumbersOnly },
    { "password", d::kPassword },
    { "pixel_height", d::kPixelHeight },
    { "transparent", d::kTransparent },
    { "embedded_objects", d::kEmbeddedObjects },
};

// Words after a keyword until the next keyword: names from the table or numbers, ORed together.
uint16_t read_bits(TokenReader& in, const std::map<std::string, uint16_t>& names)
{
    // Example: `flags own_window 4` yields kOwnChildWindow | 4. Repeated names or numbers simply
    // OR in again.
    uint16_t bits = 0;
    bool any = false;
    // Stops at the first token that is neither a number nor a name in this table, and leaves it
    // unread. That is how `options` followed by another attribute word hands control back to the
    // attribute loop.
    while (!in.at_end()) {
        const Token& t = in.peek();
        if (t.kind == Token::Kind::Number) {
            // A number outside 0..0xFFFF is rejected by expect_integer, so the cast cannot lose
            // bits.
            bits = static_cast<uint16_t>(bits | static_cast<uint16_t>(in.expect_integer("a flag value", 0, 0xFFFF)));
        } else if (t.kind == Token::Kind::Word && names.contains(t.text)) {
            bits = static_cast<uint16_t>(bits | names.at(in.next().text));
        } else {
            break;
        }
        any = true;
    }
    // A keyword with nothing usable after it is an error, rather than silently setting no bits.
    if (!any)
        in.fail("expected flag names or a number");
    return bits;
}

// Encodes a number as the stored value of the given kind. The buffer is tav::number_width(kind)
// bytes and zero-filled. Integer kinds convert through a signed type, so 3.7 as kNumber32767 gives
// 3 and -1 gives the two bytes of 0xFFFF. Kinds outside the three number kinds stay all zeros.
std::vector<uint8_t> number_bytes(double value, uint8_t kind)
{
    std::vector<uint8_t> out(tav::number_width(kind), 0);
    switch (kind) {
    case d::kNumber2Billion: tav::put_u32(out.data(), static_cast<uint32_t>(static_cast<int32_t>(value))); break;
    case d::kNumber32767: tav::put_u16(out.data(), static_cast<uint16_t>(static_cast<int16_t>(value))); break;
    case d::kDecimal: tav::put_f64(out.data(), value); break;
    default: break;
    }
    return out;
}

// What compile_design must write onto an object's record after build(): its position, size, and
// the extra flag and option bits from the source.
struct PendingObject {
    // The index the builder returned for the object; d::object_offset turns it into the record's
    // place in the built bytes.
    size_t index = 0;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    // One byte, matching the record's flag byte. It is ORed in, never assigned.
    uint8_t flags = 0;
    uint16_t options = 0;
};

// A picture's image description (38 bytes): its length, where the picture lives, the part shown (the
// whole picture), the monochrome mark, its size and bits, and for a bitmap of the program its
// resource number and size. Without a bitmap the picture lives in the card's cardfile.
constexpr uint8_t kPictureInResource = 1;
// Stored at byte 0x02 of the description, choosing between the two layouts below.
constexpr uint8_t kPictureInCardfile = 2;
// Builds the description appended to picture entries and picture buttons. It is kImageSize bytes,
// zero-filled, and starts with its own length.
std::vector<uint8_t> image_description(const BitmapResource* bitmap)
{
    std::vector<uint8_t> out(d::display::kImageSize, 0);
    cards::put_u16(out.data(), d::display::kImageSize);
    if (!bitmap) {
        // A cardfile picture keeps every size field zero and puts 0xFFFF into the first two bytes
        // of the field that holds the bitmap's byte count in the resource form.
        out[0x02] = kPictureInCardfile;
        cards::put_u16(out.data() + 0x1A, 0xFFFF);
        return out;
    }
    out[0x02] = kPictureInResource;
    // Width and height are written twice: first as the part shown, and then as the picture's size.
    // The shown part is always the whole picture.
    cards::put_u16(out.data() + 0x08, bitmap->dib.width);
    cards::put_u16(out.data() + 0x0A, bitmap->dib.height);
    // The monochrome mark is 1 for a 1-bit bitmap and 3 for any other depth.
    cards::put_u16(out.data() + 0x0C, bitmap->dib.bits == 1 ? 1 : 3);
    cards::put_u16(out.data() + 0x12, bitmap->dib.width);
    cards::put_u16(out.data() + 0x14, bitmap->dib.height);
    cards::put_u16(out.data() + 0x16, bitmap->dib.bits);
    cards::put_u16(out.data() + 0x18, bitmap->number);
    // The size of the bitmap's pixel data, as the resource holds it.
    cards::put_u32(out.data() + 0x1A, static_cast<uint32_t>(bitmap->dib.bytes.size()));
    return out;
}

// A picture entry: type 1, its flags, length, rectangle, cardfile picture number, 8 zeros and the
// image description.
std::vector<uint8_t> picture_entry(
    uint8_t flags, int16_t x, int16_t y, int16_t w, int16_t h, uint32_t number, const BitmapResource* bitmap)
{
    // The fixed head is kImage bytes, zero-filled. Only type, flags, rectangle and picture number
    // are set, which leaves the eight zero bytes the header comment mentions.
    std::vector<uint8_t> out(d::display::kImage, 0);
    out[d::display::kType] = d::kDisplayPicture;
    out[d::display::kFlags] = flags;
    cards::put_u16(out.data() + d::display::kX, static_cast<uint16_t>(x));
    cards::put_u16(out.data() + d::display::kY, static_cast<uint16_t>(y));
    cards::put_u16(out.data() + d::display::kWidth, static_cast<uint16_t>(w));
    cards::put_u16(out.data() + d::display::kHeight, static_cast<uint16_t>(h));
    cards::put_u32(out.data() + d::display::kPictureNumber, number);
    std::vector<uint8_t> image = image_description(bitmap);
    out.insert(out.end(), image.begin(), image.end());
    // The length is written last, after the description is appended, so it covers head plus
    // description.
    cards::put_u16(out.data() + d::display::kLength, static_cast<uint16_t>(out.size()));
    return out;
}

// Reads a bitmap name and looks it up. With no resources, every name fails.
const BitmapResource* find_bitmap(TokenReader& in, const ProgramResources* resources)
{
    std::string name = in.expect_word("the bitmap's name");
    const BitmapResource* bitmap = resources ? resources->bitmap(name) : nullptr;
    if (!bitmap) {
        // Steps back one token so the error is reported at the bitmap's name rather than after it.
        in.set_position(in.position() - 1);
        in.fail("no bitmap " + name + " among the program's resources");
    }
    return bitmap;
}

// What the design's display list holds at entry `index`.
uint8_t* display_entry(std::vector<uint8_t>& design, size_t index)
{
    // The header word at kDisplayOffset gives the list's start. Each entry's length field leads to
    // the next one, so index 0 is the first entry. The indexes passed in come from the builder's
    // add_display_* calls.
    uint8_t* entry = design.data() + cards::get_u16(design.data() + d::kDisplayOffset);
    for (size_t i = 0; i < index; ++i)
        entry += cards::get_u16(entry + d::display::kLength);
    return entry;
}

} // namespace

// Walks the built binding list: names each event binding after its object, and notes where the font
// bindings that name a font take the offset of its card resource record.
void find_bindings(CompiledDesign& out, const std::vector<std::pair<std::string, std::string>>& resource_fonts)
{
    // Maps each object's record offset to its name, so a binding's target field can be turned back
    // into a name.
    std::map<uint16_t, std::string> names;
    for (const DesignObject& o : out.objects)
        names[o.record_offset] = o.name;
    // Counts bindings per object so that repeats get distinct names. Three event bindings on `ok`
    // become `ok`, `ok_2` and `ok_3`.
    std::map<std::string, int> seen;
    size_t next_font = 0;
    // Starts at the offset held in the design header. The walk ends at the end marker, at a header
    // that would not fit in the bytes, or at a zero length.
    size_t at = cards::get_u16(out.bytes.data() + d::kBindingOffset);
    while (at + d::binding::kHeaderSize <= out.bytes.size()
        && cards::get_u16(out.bytes.data() + at) != d::kBindingListEnd) {
        const uint8_t* b = out.bytes.data() + at;
        uint8_t type = b[d::binding::kType];
        // Event bindings whose target is not a known object record are skipped and get no name.
        if (type == d::kEventBinding || type == d::kEventBindingAlt) {
            auto target = names.find(cards::get_u16(b + d::binding::kTarget));
            if (target != names.end()) {
                int n = ++seen[target->second];
                out.event_bindings.emplace_back(
                    target->second + (n > 1 ? "_" + std::to_string(n) : ""), static_cast<uint16_t>(at));
            }
        } else if (type == d::kFontBinding
            && cards::get_u32(b + d::font_binding::kPlace) != d::font_binding::kInCardfile
            && next_font < resource_fonts.size()) {
            const auto& [font, where] = resource_fonts[next_font++];
            // An empty name comes from `bind font ... resource_record`; it uses up its slot but
            // records no font.
            if (!font.empty())
                out.fonts.push_back({ at + d::font_binding::kResourceRecord, font, where });
        }
        uint16_t length = cards::get_u16(b + d::binding::kLength);
        // A zero length would loop forever on the same binding, so the walk stops there.
        if (length == 0)
            break;
        at += length;
    }
}

// Linear search by name that returns the first match, or nullptr. compile_design rejects duplicate
// names, so at most one object matches.
const DesignObject* CompiledDesign::find(const std::string& object) const
{
    for (const DesignObject& o : objects) {
        if (o.name == object)
            return &o;
    }
    return nullptr;
}

CompiledDesign compile_design(std::string_view source, const std::string& file, const ProgramResources* resources)
{
    // Work proceeds in two phases. Lines are parsed into builder calls and pending patches. Then
    // the built bytes are patched and read back.
    CompiledDesign out;
    // Display pictures and picture buttons: the entry's index and its bytes, written over the
    // builder's entry once the design is built.
    std::vector<std::pair<size_t, std::vector<uint8_t>>> pictures;
    std::vector<size_t> picture_buttons; // object indexes
    // Font bindings in the resource form, in the order added; a name for those that name a font.
    std::vector<std::pair<std::string, std::string>> resource_fonts;
    std::optional<cards::DesignBuilder> builder;
    // Maps object names to builder indexes. An entry is added only after its line is fully
    // handled, so `bind` lines can refer only to objects defined above them.
    std::map<std::string, size_t> object_index;
    std::vector<PendingObject> pending;
    size_t line_number = 0;
    size_t start = 0;
    // Using `<=` lets a last line without a newline be read. For "a\nb" the lines are `a` and `b`.
    // For "a\n" a final empty line is seen and skipped.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        std::string_view line = source.substr(start, end - start);
        start = end + 1;
        ++line_number;
        // Each line's place is "file:N". It is used in every error raised while reading that line.
        std::string where = file + ":" + std::to_string(line_number);
        TokenReader in(tokenize(line, where), where);
        // Lines that yield no tokens are skipped.
        if (in.at_end())
            continue;
        std::string keyword = in.expect_word("a keyword");
        if (keyword == "card") {
            if (builder)
                in.fail("one design per source");
            // Records the place of the card name. Problems the builder reports later are shown at
            // this place.
            out.where = place(where, in.peek().column, Columns::AfterColon);
            out.name = in.expect_word("the card name");
            if (!in.accept_word("resource"))
                in.fail("expected resource <number>");
            // Resource number 0 is outside the accepted range, 1..0xFFFF.
            out.number = static_cast<uint16_t>(in.expect_integer("the resource number", 1, 0xFFFF));
            builder.emplace(out.name);
            in.expect_end();
            continue;
        }
        if (!builder) {
            // Moves back to the keyword so the error points at the start of the line.
            in.set_position(0);
            in.fail("the source starts with: card <name> resource <number>");
        }
        if (keyword == "flags") {
            builder->set_flags(read_bits(in, kCardFlags));
        } else if (keyword == "origin") {
            auto x = static_cast<int16_t>(in.expect_integer("x", -32768, 32767));
            auto y = static_cast<int16_t>(in.expect_integer("y", -32768, 32767));
            builder->set_origin(x, y);
        } else if (keyword == "size") {
            auto w = static_cast<uint16_t>(in.expect_integer("the width", 0, 0xFFFF));
            auto h = static_cast<uint16_t>(in.expect_integer("the height", 0, 0xFFFF));
            builder->set_card_size(w, h);
        } else if (keyword == "display") {
            bool text = in.accept_word("text");
            if (!text && !in.accept_word("picture"))
                in.fail("display text or display picture");
            cards::DesignBuilder::Rect r;
            if (!in.accept_word("at"))
                in.fail("expected at <x> <y>");
            r.x = static_cast<int16_t>(in.expect_integer("x", -32768, 32767));
            r.y = static_cast<int16_t>(in.expect_integer("y", -32768, 32767));
            if (!in.accept_word("size"))
                in.fail("expected size <width> <height>");
            r.width = static_cast<int16_t>(in.expect_integer("the width", 0, 32767));
            r.height = static_cast<int16_t>(in.expect_integer("the height", 0, 32767));
            uint8_t flags = 0;
            if (text) {
                std::string value = in.expect_text("the text");
                if (in.accept_word("flags"))
                    flags = static_cast<uint8_t>(in.expect_integer("the entry flags", 0, 255));
                size_t entry = builder->add_display_text(r, value, flags);
                // A named font is pushed onto resource_fonts in the same step as its Resource
                // binding is added. This keeps the two sequences aligned for find_bindings.
                if (in.accept_word("font")) {
                    if (in.accept_word("cardfile")) {
                        builder->add_display_font_binding(entry, cards::FontPlace::Cardfile);
                    } else {
                        std::string here = place(where, in.peek().column, Columns::AfterColon);
                        resource_fonts.emplace_back(in.expect_word("cardfile or a font's name"), here);
                        builder->add_display_font_binding(entry, cards::FontPlace::Resource);
                    }
                }
            } else {
                // A picture comes either from a cardfile picture number or from a program bitmap.
                // Neither word gives an error.
                uint32_t number = 0;
                const BitmapResource* bitmap = nullptr;
                if (in.accept_word("number"))
                    number = static_cast<uint32_t>(in.expect_integer("the picture number", 0, 0x7FFFFFFF));
                else if (in.accept_word("bitmap"))
                    bitmap = find_bitmap(in, resources);
                else
                    in.fail("expected number <picture in the cardfile> or bitmap <name>");
                if (in.accept_word("flags"))
                    flags = static_cast<uint8_t>(in.expect_integer("the entry flags", 0, 255));
                size_t entry = builder->add_display_picture(r, number, flags);
                // The builder only knows the number. The full entry built here, including its
                // image description, replaces the builder's entry after build(). Number-only
                // pictures get the cardfile form.
                pictures.emplace_back(entry, picture_entry(flags, r.x, r.y, r.width, r.height, number, bitmap));
            }
            in.expect_end();
        } else if (keyword == "bind") {
            if (in.accept_word("event")) {
                std::string object = in.expect_word("the object name");
                // The object must be defined on an earlier line. Stepping back one token makes the
                // error point at its name.
                if (!object_index.contains(object)) {
                    in.set_position(in.position() - 1);
                    in.fail("no object " + object + " above");
                }
                uint8_t flags = 0;
                if (in.accept_word("flags"))
                    flags = static_cast<uint8_t>(in.expect_integer("the binding flags", 0, 255));
                builder->add_event_binding(object_index[object], flags, in.expect_text("the procedure name"));
            } else if (in.accept_word("font")) {
                std::string object = in.expect_word("the object name");
                if (!object_index.contains(object)) {
                    in.set_position(in.position() - 1);
                    in.fail("no object " + object + " above");
                }
                if (in.accept_word("cardfile"))
                    builder->add_font_binding(object_index[object], cards::FontPlace::Cardfile);
                else if (in.accept_word("resource_record")) {
                    builder->add_font_binding(object_index[object], cards::FontPlace::Resource,
                        static_cast<uint16_t>(in.expect_integer("the record's data offset", 0, 0xFFFF)));
                    // The empty entry keeps resource_fonts aligned with the resource font
                    // bindings, even though this binding names no font.
                    resource_fonts.emplace_back();
                } else if (in.accept_word("resource")) {
                    std::string here = place(where, in.peek().column, Columns::AfterColon);
                    resource_fonts.emplace_back(in.expect_word("the font's name"), here);
                    builder->add_font_binding(object_index[object], cards::FontPlace::Resource);
                } else {
                    in.fail("bind font <object> cardfile | resource <font> | resource_record <offset>");
                }
                in.expect_end();
            } else {
                in.fail("bind event or bind font");
            }
        } else {
            // An object: <kind> <name> at <x> <y> size <w> <h> [attributes].
            uint8_t kind = 0;
            for (const KindName& k : kKinds) {
                if (k.source == keyword)
                    kind = k.kind;
            }
            // The keyword matched no entry in kKinds and no keyword above.
            if (kind == 0) {
                in.set_position(0);
                in.fail("unknown keyword or object kind " + keyword);
            }
            PendingObject p;
            std::string name = in.expect_word("the object name");
            // Duplicate object names are rejected, which keeps object_index and find unambiguous.
            if (object_index.contains(name)) {
                in.set_position(in.position() - 1);
                in.fail("a second object named " + name);
            }
            if (!in.accept_word("at"))
                in.fail("expected at <x> <y>");
            p.x = static_cast<int16_t>(in.expect_integer("x", -32768, 32767));
            p.y = static_cast<int16_t>(in.expect_integer("y", -32768, 32767));
            if (!in.accept_word("size"))
                in.fail("expected size <width> <height>");
            p.width = static_cast<uint16_t>(in.expect_integer("the width", 0, 0xFFFF));
            p.height = static_cast<uint16_t>(in.expect_integer("the height", 0, 0xFFFF));

            cards::DesignBuilder::Object o;
            o.kind = kind;
            o.name = name;
            // Check box groups are radio buttons unless the attribute `check` is given. A link or
            // button closes with code 1 unless `close` says otherwise.
            bool list = false, detached = false, radio = true;
            std::vector<std::string> labels;
            std::string label;
            uint8_t per_row = 1, close = 1, display = 0, decimals = 0;
            std::optional<std::vector<uint8_t>> initial;
            std::optional<std::string> text_template;
            std::optional<std::pair<uint16_t, std::string>> items;
            std::optional<std::pair<double, double>> range;
            const BitmapResource* picture = nullptr;
            // Attributes may come in any order. Single-valued ones keep the last value given,
            // while `flags` and `options` accumulate.
            while (!in.at_end()) {
                std::string attribute = in.expect_word("an attribute");
                if (attribute == "flags") {
                    // read_bits returns 16 bits, but only the low byte is kept for the record's
                    // flag byte.
                    p.flags = static_cast<uint8_t>(p.flags | read_bits(in, kObjectFlags));
                } else if (attribute == "options") {
                    p.options = static_cast<uint16_t>(p.options | read_bits(in, kOptions));
                } else if (attribute == "length") {
                    o.kind_word = static_cast<uint16_t>(in.expect_integer("the declared length", 1, 0xFFFF));
                } else if (attribute == "capacity") {
                    o.capacity = static_cast<uint16_t>(in.expect_integer("the capacity", 0, 0xFFFF));
                } else if (attribute == "list") {
                    list = true;
                } else if (attribute == "detached") {
                    list = detached = true;
                } else if (attribute == "display") {
                    display = static_cast<uint8_t>(in.expect_integer("the display flags", 0, 255));
                } else if (attribute == "decimals") {
                    decimals = static_cast<uint8_t>(in.expect_integer("the decimal places", 0, 255));
                } else if (attribute == "range") {
                    // The minimum is read into its own variable first. The order in which function
                    // arguments are evaluated is unspecified, so reading both inside one call
                    // could swap them.
                    double low = in.expect_number("the minimum");
                    range = std::pair(low, in.expect_number("the maximum"));
                } else if (attribute == "radio" || attribute == "check") {
                    radio = attribute == "radio";
                } else if (attribute == "per_row") {
                    per_row = static_cast<uint8_t>(in.expect_integer("boxes per row", 1, 255));
                } else if (attribute == "labels") {
                    // Takes zero or more text tokens and stops at the first token that is not
                    // text.
                    while (in.peek().kind == Token::Kind::Text)
                        labels.push_back(in.next().text);
                } else if (attribute == "label") {
                    label = in.expect_text("the label");
                } else if (attribute == "picture") {
                    if (kind != d::kCardLink && kind != d::kPushButton)
                        in.fail("only links and push buttons show a picture");
                    picture = find_bitmap(in, resources);
                } else if (attribute == "close") {
                    close = static_cast<uint8_t>(in.expect_integer("the close code", 0, 255));
                } else if (attribute == "value") {
                    if (in.peek().kind == Token::Kind::Text) {
                        std::string v = in.expect_text("the initial text");
                        initial = std::vector<uint8_t>(v.begin(), v.end());
                    } else {
                        double v = in.expect_number("the initial value");
                        // A check box group's value is a single byte taken from the number. Other
                        // kinds use number_bytes, whose width and layout follow the kind.
                        initial = kind == d::kCheckBoxGroup ? std::vector<uint8_t> { static_cast<uint8_t>(v) }
                                                            : number_bytes(v, kind);
                    }
                } else if (attribute == "template") {
                    text_template = in.expect_text("the template");
                } else if (attribute == "items") {
                    // The count is read before the text, for the same reason of argument
                    // evaluation order as `range`.
                    auto count = static_cast<uint16_t>(in.expect_integer("the item count", 0, 0xFFFF));
                    items = std::pair(count, in.expect_text("the items"));
                } else if (attribute == "var") {
                    o.variable_offset = static_cast<uint16_t>(in.expect_integer("the variable offset", 0, 0xFFFF));
                } else {
                    in.fail("unknown attribute " + attribute);
                }
            }
            // `length`, `capacity`, `var`, `list`, `detached`, `display` and `decimals` reach the
            // builder through `o` only in the last branch. The other branches use the builder's
            // own calls for their kind.
            size_t index = 0;
            if (kind == d::kCheckBoxGroup) {
                index = builder->add_check_boxes(
                    name, labels, radio ? cards::BoxKind::RadioButtons : cards::BoxKind::CheckBoxes, per_row);
            } else if (picture) {
                if (!label.empty())
                    in.fail("a picture button shows its picture, not the label \"" + label + "\"");
                // A picture button's entry has the picture form. The builder writes a label entry of the
                // same length from these bytes (its terminating zero is the description's last byte);
                // the entry's type is set once the design is built.
                std::vector<uint8_t> entry = picture_entry(
                    d::kLinkLabel, p.x, p.y, static_cast<int16_t>(p.width), static_cast<int16_t>(p.height), 0, picture);
                // The label bytes are the picture entry from kLabel onward, without its final
                // byte, since the builder supplies that byte as the label's terminating zero.
                std::string bytes(entry.begin() + d::display::kLabel, entry.end() - 1);
                index = kind == d::kCardLink ? builder->add_card_link(name, bytes)
                                             : builder->add_push_button(name, bytes, close);
                p.options = static_cast<uint16_t>(p.options | d::kShownAsList);
                picture_buttons.push_back(index);
            } else if (kind == d::kCardLink) {
                index = builder->add_card_link(name, label);
            } else if (kind == d::kPushButton) {
                index = builder->add_push_button(name, label, close);
            } else {
                if (list) {
                    o.flags = d::kListVariable;
                    if (detached)
                        o.options = d::kDetachedList;
                }
                // Number fields hold display flags in the low byte of kind_word and decimal places
                // in the high byte, which replaces any `length`. `display 2 decimals 3` gives
                // 0x0302.
                if (kind >= d::kNumber2Billion && kind <= d::kDecimal)
                    o.kind_word = static_cast<uint16_t>(display | (decimals << 8));
                index = builder->add_object(o);
            }
            if (text_template)
                builder->set_text_template(index, *text_template);
            if (items)
                builder->set_list_items(index, items->first, items->second);
            if (range) {
                // Checked after the object is added, so an object of any kind gets a template or
                // items, but a range only on number fields.
                if (kind < d::kNumber2Billion || kind > d::kDecimal)
                    in.fail("only number fields take a range");
                builder->set_range(index, number_bytes(range->first, kind), number_bytes(range->second, kind));
            }
            if (initial) {
                // A text's initial value always keeps room for its terminating zero.
                if (kind == d::kText && !list && initial->size() >= o.kind_word)
                    initial->resize(o.kind_word > 0 ? o.kind_word - 1u : 0u);
                builder->set_initial_value(index, *initial);
            }
            p.index = index;
            pending.push_back(p);
            // Stores the builder index. Later `bind` lines and the patching below use it to find
            // the record.
            object_index[name] = index;
        }
    }
    // Reached when the source holds no `card` line at all, such as an empty source.
    if (!builder)
        throw CompileError(file + ":1:1: expected card <name> resource <number>, the design's first line");
    // Problems found by the builder are reported at the card line's place.
    if (std::optional<std::string> problem = builder->problem())
        throw CompileError(out.where + ": " + *problem);
    out.bytes = builder->build();

    // The builder lays out records, bindings, labels and variables; the geometry and the flags and
    // options that do not change a variable's size are set on the built records.
    for (const PendingObject& p : pending) {
        // d::object_offset turns the builder's index into the record's place in the built bytes.
        uint8_t* r = out.bytes.data() + d::object_offset(p.index);
        cards::put_u16(r + d::object::kX, static_cast<uint16_t>(p.x));
        cards::put_u16(r + d::object::kY, static_cast<uint16_t>(p.y));
        cards::put_u16(r + d::object::kWidth, p.width);
        cards::put_u16(r + d::object::kHeight, p.height);
        // ORed, so bits the builder set for the object's kind stay in place.
        r[d::object::kFlags] = static_cast<uint8_t>(r[d::object::kFlags] | p.flags);
        cards::put_u16(
            r + d::object::kOptions, static_cast<uint16_t>(cards::get_u16(r + d::object::kOptions) | p.options));
        if (r[d::object::kKind] == d::kCheckBoxGroup) {
            // The group's labels carry the designer's copy of the box size.
            uint8_t* entry = out.bytes.data() + cards::get_u16(out.bytes.data() + d::kDisplayOffset)
                + cards::get_u16(r + d::object::kExtra);
            cards::put_u16(entry + d::display::kBoxWidth, p.width);
            cards::put_u16(entry + d::display::kBoxHeight, p.height);
        }
    }
    // Each whole picture entry is copied over the builder's entry at the same index.
    for (auto& [entry, bytes] : pictures)
        std::copy(bytes.begin(), bytes.end(), display_entry(out.bytes, entry));
    // For picture buttons, only the entry's first byte is changed, to kDisplayPicture. The rest
    // already has the picture form, because the builder wrote it from the label bytes.
    for (size_t index : picture_buttons) {
        const uint8_t* r = out.bytes.data() + d::object_offset(index);
        out.bytes[cards::get_u16(out.bytes.data() + d::kDisplayOffset) + cards::get_u16(r + d::object::kExtra)]
            = d::kDisplayPicture;
    }
    out.data_offset = cards::get_u16(out.bytes.data() + d::kDataOffset);
    // Each object is read back from the built and patched record, so DesignObject shows the final
    // layout and bits rather than the source values.
    for (const PendingObject& p : pending) {
        cards::ObjectRecord record(
            out.bytes.data() + d::object_offset(p.index), static_cast<uint16_t>(d::object_offset(p.index)));
        DesignObject o;
        o.name = std::string(record.name());
        o.kind = record.kind();
        o.flags = record.flags();
        o.options = record.options();
        o.record_offset = record.design_offset();
        o.has_variable = record.has_variable();
        o.variable_offset = o.has_variable ? record.variable_offset() : 0;
        o.variable_size = o.has_variable ? cards::variable_width(record) : 0;
        o.kind_word = record.kind_word();
        o.capacity = record.list_capacity();
        o.is_list = record.is_list();
        o.detached = record.is_detached_list();
        out.objects.push_back(o);
    }
    // Runs last because it needs each object's record_offset from out.objects.
    find_bindings(out, resource_fonts);
    return out;
}

} // namespace rc
