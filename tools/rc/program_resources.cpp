/*
 * Compiles a line-based resource description into module resources. Each line is tokenized alone
 * and must open with font, bitmap, icon, accelerator or dialogs; helpers turn the rest into bytes,
 * add stores them in m_resources with a unique type and number, and name records each name unique
 * within its kind. Fonts and bitmaps are also kept with their names for lookup; accelerator lines
 * sharing a name build one table, and an icon yields a group resource plus an image resource
 * numbered from m_next_icon_image.
 */
#include "tools/rc/program_resources.h"

#include "platform/kernel/modules.h"
#include "platform/user/accelerators.h"
#include "platform/user/dialog_template.h"
#include "platform/virtual_keys.h"
#include "tools/rc/source_tokens.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace rc {

namespace {

void append_u16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void append_u32(std::vector<uint8_t>& out, uint32_t v)
{
    append_u16(out, static_cast<uint16_t>(v));
    append_u16(out, static_cast<uint16_t>(v >> 16));
}

// Named virtual keys; a single letter or digit is its own upper-case code, F1 to F24 the function keys.
const std::map<std::string, uint8_t> kKeys = {
    { "BACK", VK_BACK },
    { "TAB", VK_TAB },
    { "RETURN", VK_RETURN },
    { "ESCAPE", VK_ESCAPE },
    { "SPACE", VK_SPACE },
    { "PRIOR", VK_PRIOR },
    { "NEXT", VK_NEXT },
    { "END", VK_END },
    { "HOME", VK_HOME },
    { "LEFT", VK_LEFT },
    { "UP", VK_UP },
    { "RIGHT", VK_RIGHT },
    { "DOWN", VK_DOWN },
    { "INSERT", 0x2D },
    { "DELETE", 0x2E },
};

std::string in_directory(const std::string& file, const std::string& name)
{
    // A relative name is taken from the describing file's directory: file "res/app.rc" with name
    // "pic.png" gives "res/pic.png"; an absolute name is kept.
    std::filesystem::path path(name);
    if (path.is_relative())
        path = std::filesystem::path(file).parent_path() / path;
    return path.string();
}

uint16_t read_bits(TokenReader& in, uint16_t otherwise)
{
    // Without "bits" the caller's default stands, which read passes as the image file's own bits.
    if (!in.accept_word("bits"))
        return otherwise;
    // Saved so the refusal points at the number: "bits 16" passes the range 1 to 24 and is then
    // refused there.
    size_t at = in.position();
    long bits = in.expect_integer("the bits per pixel", 1, 24);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        in.set_position(at);
        in.fail("bits 1, 4, 8 or 24 was expected");
    }
    return static_cast<uint16_t>(bits);
}

// The logical font, its colour and the resource's own tail (a word 100 and zeros).
std::vector<uint8_t> font_record(TokenReader& in)
{
    int16_t words[5] = {};                 // height, width, escapement, orientation, weight
    uint8_t bytes[8] = {};                 // italic, underline, strike-out, character set, precisions, quality, pitch
    // Alpha 0xFF marks no colour; giving a colour sets it to 0.
    uint8_t colour[4] = { 0, 0, 0, 0xFF }; // no colour of its own
    std::string face;
    bool height = false;
    static const std::map<std::string, int> kWords
        = { { "height", 0 }, { "width", 1 }, { "escapement", 2 }, { "orientation", 3 }, { "weight", 4 } };
    static const std::map<std::string, int> kFlags = { { "italic", 0 }, { "underline", 1 }, { "strikeout", 2 } };
    static const std::map<std::string, int> kBytes
        = { { "charset", 3 }, { "precision", 4 }, { "clip", 5 }, { "quality", 6 }, { "pitch", 7 } };
    // Attributes run to the end of the line in any order; a repeated one overwrites the earlier
    // value.
    while (!in.at_end()) {
        std::string attribute = in.expect_word("a font attribute");
        if (attribute == "face") {
            face = in.expect_text("the face name");
            // With the 18 bytes before it the face field runs to byte 50, 32 bytes, so 31
            // characters always leave a terminating zero.
            if (face.size() > 31)
                in.fail("a face name holds at most 31 characters");
        } else if (kWords.contains(attribute)) {
            words[kWords.at(attribute)] = static_cast<int16_t>(in.expect_integer(attribute, -32768, 32767));
            // Any height, 0 included, counts as given; face and height are the two required
            // attributes.
            height = height || attribute == "height";
        } else if (kFlags.contains(attribute)) {
            bytes[kFlags.at(attribute)] = 1;
        } else if (kBytes.contains(attribute)) {
            bytes[kBytes.at(attribute)] = static_cast<uint8_t>(in.expect_integer(attribute, 0, 255));
        } else if (attribute == "colour") {
            for (int i = 0; i < 3; ++i)
                colour[i] = static_cast<uint8_t>(in.expect_integer("red, green and blue", 0, 255));
            colour[3] = 0;
        } else {
            // Steps back one token so the message points at the unknown word.
            in.set_position(in.position() - 1);
            in.fail("unknown font attribute " + attribute);
        }
    }
    if (face.empty() || !height)
        in.fail("a font needs face \"<name>\" and height <n>");
    std::vector<uint8_t> out;
    for (int16_t w : words)
        append_u16(out, static_cast<uint16_t>(w));
    out.insert(out.end(), std::begin(bytes), std::end(bytes));
    out.insert(out.end(), face.begin(), face.end());
    out.resize(50, 0);
    // Colour at bytes 50 to 53, then the word 100, then zeros up to kFontResourceSize.
    out.insert(out.end(), std::begin(colour), std::end(colour));
    append_u16(out, 100);
    out.resize(kFontResourceSize, 0);
    return out;
}

// One accelerator: the key, its command and modifiers, as the table's five bytes.
std::vector<uint8_t> accelerator(TokenReader& in)
{
    if (!in.accept_word("key"))
        in.fail("expected key <key>");
    uint8_t flags = 0;
    uint16_t key = 0;
    const Token& t = in.peek();
    // A quoted character is sent as its character code without FVIRTKEY; a vk code or a key name
    // sets FVIRTKEY.
    if (t.kind == Token::Kind::Text) {
        std::string c = in.next().text;
        if (c.size() != 1)
            in.fail("a character key is one character in quotes");
        key = static_cast<uint8_t>(c[0]);
    } else if (in.accept_word("vk")) {
        key = static_cast<uint16_t>(in.expect_integer("the virtual-key code", 1, 255));
        flags = FVIRTKEY;
    } else {
        std::string name = in.expect_word("a key: \"c\", a key name or vk <code>");
        flags = FVIRTKEY;
        // A single letter or digit is its upper-case code, so "s" and "S" give the same key; F1
        // gives 0x70 and each following number the next code, up to F24.
        if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
            key = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(name[0])));
        else if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))
            && std::stoi(name.substr(1)) >= 1 && std::stoi(name.substr(1)) <= 24)
            key = static_cast<uint16_t>(0x70 + std::stoi(name.substr(1)) - 1);
        else if (kKeys.contains(name))
            key = kKeys.at(name);
        else
            in.fail("unknown key " + name);
    }
    if (!in.accept_word("command"))
        in.fail("expected command <number>");
    auto command = static_cast<uint16_t>(in.expect_integer("the command", 0, 0xFFFF));
    static const std::map<std::string, uint8_t> kModifiers
        = { { "shift", FSHIFT }, { "control", FCONTROL }, { "alt", FALT }, { "noinvert", FNOINVERT } };
    while (!in.at_end()) {
        const std::string& modifier = in.peek().text;
        if (in.peek().kind != Token::Kind::Word || !kModifiers.contains(modifier))
            in.fail("expected shift, control, alt or noinvert");
        // A character key takes only noinvert; the other modifiers need a virtual key.
        if ((flags & FVIRTKEY) == 0 && modifier != "noinvert")
            in.fail("a character key takes no " + modifier + "; name the key (S, F1, vk 83) to give it one");
        flags = static_cast<uint8_t>(flags | kModifiers.at(modifier));
        in.next();
    }
    // Five bytes: flags, key, command; read sets FLASTENTRY on the last entry of a table.
    std::vector<uint8_t> out = { flags };
    append_u16(out, key);
    append_u16(out, command);
    return out;
}

} // namespace

// Linear search by name; the pointer is into m_bitmaps, and a later read that adds bitmaps can
// move it.
const BitmapResource* ProgramResources::bitmap(const std::string& name) const
{
    for (const BitmapResource& b : m_bitmaps) {
        if (b.name == name)
            return &b;
    }
    return nullptr;
}

const FontResource* ProgramResources::font(const std::string& name) const
{
    for (const FontResource& f : m_fonts) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

void ProgramResources::add(uint16_t type, uint16_t id, std::vector<uint8_t> bytes, const std::string& where)
{
    // A type and number may be used once across all resources, dialogs and icon images included.
    for (const ModuleResource& r : m_resources) {
        if (r.type == type && r.id == id)
            throw CompileError(
                where + ": a second resource of type " + std::to_string(type) + " numbered " + std::to_string(id));
    }
    m_resources.push_back({ type, id, std::move(bytes) });
}

void ProgramResources::name(const std::string& kind, const std::string& name, uint16_t number, const std::string& where)
{
    // Names are unique within one kind only: a font and a bitmap may share a name.
    for (const NamedResource& n : m_names) {
        if (n.kind == kind && n.name == name)
            throw CompileError(where + ": a second resource named " + name + " among the " + kind);
    }
    m_names.push_back({ kind, name, number });
}

void ProgramResources::read(std::string_view source, const std::string& file)
{
    size_t start = 0, line_number = 0;
    std::map<std::string, size_t> tables; // accelerator table by name: its resource's index
    // The "<=" handles a last line without a newline; text ending in a newline yields one empty
    // last line, skipped below.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        std::string where = file + ":" + std::to_string(++line_number);
        // Each line is tokenized alone, so no statement spans lines; where is "file:line".
        TokenReader in(tokenize(source.substr(start, end - start), where), where);
        start = end + 1;
        if (in.at_end())
            continue;
        // Adds the first token's column, the place named by every later failure of this line.
        std::string here = place(where, in.peek().column, Columns::AfterColon);
        std::string keyword = in.peek().kind == Token::Kind::Word ? in.peek().text : std::string();
        if (keyword != "font" && keyword != "bitmap" && keyword != "icon" && keyword != "accelerator"
            && keyword != "dialogs")
            in.fail("expected font, bitmap, icon, accelerator or dialogs");
        in.next();
        if (keyword == "dialogs") {
            if (!in.accept_word("file"))
                in.fail("expected file \"<dialog source>\"");
            std::string path = in_directory(file, in.expect_text("the dialog source"));
            in.expect_end();
            std::ifstream stream(path, std::ios::binary);
            if (!stream)
                in.fail(path + " cannot be read");
            std::ostringstream text;
            text << stream.rdbuf();
            dialog::DialogSourceResult compiled = dialog::compile_dialog_source(text.str());
            if (!compiled.error.empty()) {
                // The dialog compiler says "line N: what"; it keeps no column.
                std::string error = compiled.error;
                if (error.rfind("line ", 0) == 0 && error.find(": ") != std::string::npos)
                    error = error.substr(5, error.find(": ") - 5) + error.substr(error.find(": "));
                throw CompileError(path + ":" + error);
            }
            for (const dialog::CompiledDialog& d : compiled.dialogs)
                add(kernel::RT_DIALOG, d.id, dialog::encode_dialog_template(d.dialog), here);
            continue;
        }
        std::string resource_name = in.expect_word("the resource's name");
        if (!in.accept_word("resource"))
            in.fail("expected resource <number>");
        // Kept so a table's mismatched number can be pointed at.
        size_t number_at = in.position();
        auto number = static_cast<uint16_t>(in.expect_integer("the resource number", 1, 0xFFFF));
        if (keyword == "font") {
            FontResource f { resource_name, number, font_record(in) };
            // The name is checked before the number, so a line repeating both reports the name.
            name("fonts", resource_name, number, here);
            add(kernel::RT_RCDATA, number, f.bytes, here);
            m_fonts.push_back(std::move(f));
        } else if (keyword == "bitmap" || keyword == "icon") {
            if (!in.accept_word("file"))
                in.fail("expected file \"<PNG or BMP file>\"");
            Image image = read_image(in_directory(file, in.expect_text("the picture file")), here);
            // Without bits the file's own bits are used, 24 for a PNG.
            uint16_t bits = read_bits(in, image.file_bits);
            in.expect_end();
            if (keyword == "bitmap") {
                BitmapResource b { resource_name, number, packed_dib(image, bits, here) };
                name("bitmaps", resource_name, number, here);
                add(kernel::RT_BITMAP, number, b.dib.bytes, here);
                m_bitmaps.push_back(std::move(b));
            } else {
                Dib dib = icon_image(image, bits, here);
                // Icon images take their numbers from a running counter, apart from the group's
                // own number.
                uint16_t image_number = m_next_icon_image++;
                // The group: reserved, type 1, one image; the image's entry names it by number.
                std::vector<uint8_t> group;
                append_u16(group, 0);
                append_u16(group, 1);
                append_u16(group, 1);
                group.push_back(static_cast<uint8_t>(dib.width));
                group.push_back(static_cast<uint8_t>(dib.height));
                // Colour count byte: 2 to the power of bits below 8 bits (16 for 4), 0 for 8 and
                // 24.
                group.push_back(static_cast<uint8_t>(bits < 8 ? 1u << bits : 0u));
                group.push_back(0);
                // Then planes 1, the bit count, the image's byte count and the image's number.
                append_u16(group, 1);
                append_u16(group, bits);
                append_u32(group, static_cast<uint32_t>(dib.bytes.size()));
                append_u16(group, image_number);
                name("icons", resource_name, number, here);
                add(kGroupIconType, number, std::move(group), here);
                add(kernel::RT_ICON, image_number, std::move(dib.bytes), here);
            }
        } else {
            std::vector<uint8_t> entry = accelerator(in);
            auto it = tables.find(resource_name);
            if (it == tables.end()) {
                // The first line naming a table registers the name and adds an empty accelerator
                // resource, remembering its index; tables lives for one read call, so the same
                // name in a later call is refused by name.
                name("accelerators", resource_name, number, here);
                add(kernel::RT_ACCELERATOR, number, {}, here);
                it = tables.emplace(resource_name, m_resources.size() - 1).first;
            } else if (m_resources[it->second].id != number) {
                in.set_position(number_at);
                in.fail("the table " + resource_name + " is resource " + std::to_string(m_resources[it->second].id));
            }
            std::vector<uint8_t>& table = m_resources[it->second].bytes;
            // Only the table's last entry carries FLASTENTRY: the previous last entry, five bytes
            // from the end, loses it and the new one gets it.
            if (!table.empty())
                table[table.size() - 5] = static_cast<uint8_t>(table[table.size() - 5] & ~FLASTENTRY);
            entry[0] = static_cast<uint8_t>(entry[0] | FLASTENTRY);
            table.insert(table.end(), entry.begin(), entry.end());
        }
    }
}

} // namespace rc
