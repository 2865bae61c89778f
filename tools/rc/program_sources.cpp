/*
 * Reads the program's variable, string and routine sources, collects its card designs and lays out
 * its data segment. Each reader passes every line that holds tokens to a lambda through
 * for_each_line; variables take segment bytes at once through place, in reading order, from
 * kFirstVariable on. lay_out then puts the design and font card records and the routine slots
 * behind them, patches the designs' font references and fixes the segment size, so every variable
 * must be read before it runs. data_image and binding_table turn that layout into bytes, and find,
 * string_text and intern_string answer symbol queries from the parsed tables.
 */
#include "tools/rc/program_sources.h"

#include "engine/card_resource_format.h"
#include "engine/text_stack.h"
#include "runtime/designs/design_format.h"
#include "runtime/values/list_format.h"
#include "runtime/values/value_types.h"
#include "tools/rc/source_tokens.h"

#include <algorithm>
#include <functional>
#include <map>

namespace rc {

namespace {

// Calls `each` with a reader for every line that holds tokens.
void for_each_line(std::string_view source, const std::string& file, const std::function<void(TokenReader&)>& each)
{
    size_t start = 0;
    size_t line_number = 0;
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        ++line_number;
        std::string where = file + ":" + std::to_string(line_number);
        TokenReader in(tokenize(source.substr(start, end - start), where), where);
        start = end + 1;
        if (!in.at_end())
            each(in);
    }
}

// Maps a source type word to its value type code and byte size. Type 0 ("bytes", "textstack")
// marks storage that find refuses as a value. Size 0 ("text", "bytes") makes read_variables read
// the size from the line.
struct VariableType {
    std::string_view source;
    uint8_t type;
    uint16_t size; // 0: the size follows in the source
};
constexpr VariableType kVariableTypes[] = {
    { "int8", tav::type_code::kByte, 1 },
    { "int16", tav::type_code::k32767, 2 },
    { "int32", tav::type_code::kBillion, 4 },
    { "decimal", tav::type_code::kDecimal, 8 },
    { "text", tav::type_code::kText, 0 },
    { "link", tav::type_code::kEventLink, tav::kEventLinkSize },
    { "checkbox", tav::type_code::kCheckBox, 1 },
    { "bytes", 0, 0 },
    { "textstack", 0, static_cast<uint16_t>(engine::text_stack::kSize) },
};

std::string place_of(const std::string& where, size_t column) { return place(where, column, Columns::AfterColon); }

} // namespace

// Hands out the segment as a bump allocator. m_next is 32-bit, so the sum cannot wrap. From m_next
// 0xFFF0, 0x10 bytes fit exactly and leave m_next at 0x10000, while 0x20 bytes reach 0x10010 and
// throw.
uint16_t Program::place(uint32_t size, const std::string& what)
{
    if (m_next + size > 0x10000)
        throw CompileError(what + ": the program's data segment overflows 64 KB here");
    auto at = static_cast<uint16_t>(m_next);
    m_next += size;
    return at;
}

void Program::read_list(TokenReader& in, ProgramVariable& v)
{
    namespace lf = tav::list_format;
    // Element width in the segment. Text's 1 makes the capacity and size arithmetic below count
    // bytes rather than items.
    static const std::map<std::string, std::pair<uint8_t, uint16_t>> kElements
        = { { "int16", { tav::type_code::k32767, 2 } }, { "int32", { tav::type_code::kBillion, 4 } },
              { "decimal", { tav::type_code::kDecimal, 8 } }, { "text", { tav::type_code::kText, 1 } } };
    if (in.peek().kind != Token::Kind::Word || !kElements.contains(in.peek().text))
        in.fail("a list holds int16, int32, decimal or text");
    std::string element = in.next().text;
    auto [type, width] = kElements.at(element);
    v.type = type;
    v.list = true;
    v.name = in.expect_word("the list's name");
    bool text = type == tav::type_code::kText;
    if (!in.accept_word(text ? "length" : "capacity"))
        in.fail(text ? "expected length <bytes of text>" : "expected capacity <items>");
    // A number list's capacity is capped at kMaxDataBytes / width items, so its data bytes stay
    // within kMaxDataBytes.
    long limit = text ? lf::kMaxDataBytes : lf::kMaxDataBytes / width;
    v.capacity = static_cast<uint16_t>(in.expect_integer(text ? "the length" : "the capacity", 1, limit));
    v.detached = in.accept_word("detached");
    std::vector<uint8_t> items;
    uint16_t count = 0;
    if (in.accept_word("items")) {
        if (v.detached) {
            // Moves back one token so the error points at the word "items".
            in.set_position(in.position() - 1);
            in.fail("a detached list's block is made when it is first used: it starts empty");
        }
        while (!in.at_end()) {
            // Each text item is stored as its characters followed by LF and CR, and one 0 byte
            // ends a non-empty set. Items "ab" and "c" give a, b, LF, CR, c, LF, CR, 0: 8 bytes
            // and a count of 2, so the length must be at least 8.
            if (text) {
                std::string item = in.expect_text("an item in quotes");
                items.insert(items.end(), item.begin(), item.end());
                items.push_back(lf::kLineFeed);
                items.push_back(lf::kCarriageReturn);
            } else {
                std::vector<uint8_t> bytes(width, 0);
                double value = in.expect_number("an item");
                if (width == 2)
                    tav::put_u16(bytes.data(), static_cast<uint16_t>(static_cast<int16_t>(value)));
                else if (width == 4)
                    tav::put_u32(bytes.data(), static_cast<uint32_t>(static_cast<int32_t>(value)));
                else
                    tav::put_f64(bytes.data(), value);
                items.insert(items.end(), bytes.begin(), bytes.end());
            }
            ++count;
        }
        if (text && count > 0)
            items.push_back(0);
        // Text lists compare bytes with the length; number lists compare bytes with capacity ×
        // width.
        if (items.size() > (text ? v.capacity : static_cast<size_t>(v.capacity) * width))
            in.fail("the items do not fit in the list");
    }
    in.expect_end();
    // A detached list holds only a list cell in the segment. Its initial stays empty, so
    // data_image leaves it zero.
    if (v.detached) {
        v.size = lf::kCellSize;
        return;
    }
    // An inline list reserves its header plus its full capacity. An int32 list of capacity 10
    // takes kHeaderSize + 40 bytes. Only the header and the given items go into initial, so the
    // unused tail stays zero in the zero-filled image.
    v.size = static_cast<uint16_t>(lf::kHeaderSize + (text ? v.capacity : v.capacity * width));
    v.initial.assign(lf::kHeaderSize, 0);
    tav::put_u16(v.initial.data() + lf::kUsedBytes, static_cast<uint16_t>(items.size()));
    tav::put_u16(v.initial.data() + lf::kCount, count);
    tav::put_u16(v.initial.data() + lf::kCapacity, v.capacity);
    v.initial.insert(v.initial.end(), items.begin(), items.end());
}

void Program::read_variables(std::string_view source, const std::string& file)
{
    for_each_line(source, file, [&](TokenReader& in) {
        std::string type_name = in.expect_word("a variable type");
        ProgramVariable v;
        if (type_name == "list") {
            read_list(in, v);
        } else {
            const VariableType* type = nullptr;
            for (const VariableType& t : kVariableTypes) {
                if (t.source == type_name)
                    type = &t;
            }
            if (!type) {
                // Position 0 points the error at the type word.
                in.set_position(0);
                in.fail("unknown variable type " + type_name);
            }
            v.name = in.expect_word("the variable name");
            v.type = type->type;
            v.size = type->size;
            v.text_stack = type_name == "textstack";
            // Only "text" and "bytes" reach here, and they must give 1 to 0xFFF0 bytes.
            if (v.size == 0)
                v.size = static_cast<uint16_t>(in.expect_integer("the size in bytes", 1, 0xFFF0));
            if (type->type == tav::type_code::kCheckBox && in.accept_word("boxes")) {
                long boxes = in.expect_integer("the number of boxes", 1, 255);
                // Boxes are stored one bit each, rounded up to whole bytes: 10 boxes give (10 + 7)
                // / 8 = 2.
                v.size = static_cast<uint16_t>((boxes + 7) / 8);
                v.box_set = true;
            }
            in.expect_end();
        }
        // The check runs after parsing, so it covers lists too. Position 1 points at the name.
        for (const ProgramVariable& other : m_variables) {
            if (other.name == v.name) {
                in.set_position(1);
                in.fail("a second variable named " + v.name);
            }
        }
        if (v.text_stack) {
            // 0 can mean "no text stack yet" because placed offsets start at kFirstVariable, never
            // 0.
            if (m_text_stack != 0) {
                in.set_position(0);
                in.fail("the program has one text stack");
            }
        }
        // Offsets follow the order of the lines, and the first variable sits at 16.
        v.offset = place(v.size, place_of(in.where(), 1));
        if (v.text_stack)
            m_text_stack = v.offset;
        m_variables.push_back(v);
    });
}

void Program::read_strings(std::string_view source, const std::string& file)
{
    for_each_line(source, file, [&](TokenReader& in) {
        auto number = static_cast<uint16_t>(in.expect_integer("the string number", 0, 0xFFFF));
        std::string text = in.expect_text("the string");
        in.expect_end();
        // The limit counts the bytes of the string.
        if (text.size() > 255)
            in.fail("a string holds at most 255 characters");
        // A declared number is final. intern_string never takes it, even from 1000 on.
        if (m_strings.contains(number)) {
            in.set_position(0);
            in.fail("a second string numbered " + std::to_string(number));
        }
        m_strings[number] = text;
    });
}

void Program::read_routines(std::string_view source, const std::string& file)
{
    for_each_line(source, file, [&](TokenReader& in) {
        if (in.accept_word("library")) {
            RoutineLibrary library;
            library.where = place_of(in.where(), 1);
            library.file_name = in.expect_text("the library's file name");
            in.expect_end();
            m_libraries.push_back(library);
            return;
        }
        // Each routine line binds to the most recent library line, so a routine before any library
        // line is an error.
        if (m_libraries.empty())
            in.fail("routines follow a line: library \"NAME.DLL\"");
        std::string name = in.expect_word("a routine name");
        in.expect_end();
        // The slot stays 0 until lay_out places it.
        m_libraries.back().routines.emplace_back(name, 0);
    });
}

void Program::read_resources(std::string_view source, const std::string& file) { m_resources.read(source, file); }

void Program::add_design(CompiledDesign design)
{
    for (const CompiledDesign& other : m_designs) {
        // Names and numbers must both be unique across designs. The message cites both
        // definitions.
        if (other.name == design.name || other.number == design.number)
            throw CompileError(design.where + ": a second design named " + design.name + " or numbered "
                + std::to_string(design.number) + " (the first: " + other.where + ")");
    }
    m_designs.push_back(std::move(design));
}

void Program::lay_out()
{
    // A second call returns at once, so records and slots are placed only once.
    if (m_laid_out)
        return;
    m_laid_out = true;
    for (const CompiledDesign& design : m_designs)
        m_card_records[design.name] = place(engine::card_resource::kSize, design.where);
    // Font records share m_card_records and carry a number like design records, so a font may not
    // reuse a design's name or number.
    for (const FontResource& font : m_resources.fonts()) {
        for (const CompiledDesign& design : m_designs) {
            if (design.name == font.name || design.number == font.number)
                throw CompileError(design.where + ": the design " + design.name + " and the font " + font.name
                    + " share a name or the number " + std::to_string(font.number));
        }
        m_card_records[font.name] = place(engine::card_resource::kSize, "the resource record of the font " + font.name);
    }
    for (CompiledDesign& design : m_designs) {
        for (const FontReference& reference : design.fonts) {
            // The reference must name a font resource. Its record then exists in m_card_records,
            // so at() below finds it.
            if (!m_resources.font(reference.font))
                throw CompileError(reference.where + ": no font " + reference.font + " among the program's resources");
            // Writes the font record's segment address into the design's bytes at the reference's
            // offset.
            tav::put_u16(design.bytes.data() + reference.at, m_card_records.at(reference.font));
        }
    }
    for (RoutineLibrary& library : m_libraries) {
        // binding_table ends at the first 0 count, so an empty library would hide every library
        // after it.
        if (library.routines.empty())
            throw CompileError(library.where + ": the library " + library.file_name
                + " binds no routine; a count of 0 would end the table");
        // Each library takes a 2-byte handle slot, then a 4-byte slot for each routine.
        library.handle_slot = place(2, library.where);
        for (auto& [name, slot] : library.routines)
            slot = place(4, library.where + ": the slot of " + name);
    }
    // Clamped to fit the 16-bit size.
    m_data_size = static_cast<uint16_t>(std::min<uint32_t>(m_next, 0xFFFF));
}

std::vector<uint8_t> Program::data_image() const
{
    // Reads records with at(), so lay_out must have run for any design or font. Each record starts
    // with only its number, and each variable's initial bytes are copied in at its offset.
    std::vector<uint8_t> image(m_data_size, 0);
    for (const CompiledDesign& design : m_designs)
        tav::put_u16(image.data() + m_card_records.at(design.name) + engine::card_resource::kNumber, design.number);
    for (const FontResource& font : m_resources.fonts())
        tav::put_u16(image.data() + m_card_records.at(font.name) + engine::card_resource::kNumber, font.number);
    for (const ProgramVariable& v : m_variables)
        std::copy(v.initial.begin(), v.initial.end(), image.begin() + v.offset);
    return image;
}

std::vector<uint8_t> Program::binding_table() const
{
    std::vector<uint8_t> out;
    // Words are little-endian, and texts end with a 0 byte. With handle slot 0x011E, file "A.DLL"
    // and routine "F" at 0x0120, the bytes are 01 00 1E 01 'A' '.' 'D' 'L' 'L' 00 20 01 'F' 00,
    // and then 00 00 ends the table.
    auto word = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto text = [&](const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    };
    for (const RoutineLibrary& library : m_libraries) {
        word(static_cast<uint16_t>(library.routines.size()));
        word(library.handle_slot);
        text(library.file_name);
        for (const auto& [name, slot] : library.routines) {
            word(slot);
            text(name);
        }
    }
    word(0);
    return out;
}

std::optional<Symbol> Program::find(const std::string& card, const std::string& name) const
{
    // An empty card name looks among the program's variables.
    if (card.empty()) {
        for (const ProgramVariable& v : m_variables) {
            if (v.name != name)
                continue;
            if (v.type == 0)
                return std::nullopt; // plain bytes and the text stack are not values
            Symbol s;
            // A list is still returned, with a refusal the caller can report.
            if (v.list)
                s.refusal = name
                    + " is a list of the program's data, which the expression code does not reach; "
                      "hand it to the list routines";
            s.type = v.type;
            s.address = v.offset;
            s.size = v.size;
            s.box_set = v.box_set;
            return s;
        }
        return std::nullopt;
    }
    // Otherwise the object is looked up in the design of that name. Its address is the card
    // record, and its variable offset is relative to the design's data offset.
    for (const CompiledDesign& design : m_designs) {
        if (design.name != card)
            continue;
        const DesignObject* o = design.find(name);
        if (!o)
            return std::nullopt;
        Symbol s;
        s.card = true;
        s.type = o->kind;
        s.address = m_card_records.at(design.name);
        s.object_offset = o->record_offset;
        s.has_variable = o->has_variable;
        s.design_offset = static_cast<uint16_t>(design.data_offset + o->variable_offset);
        s.size = static_cast<uint16_t>(std::min<uint32_t>(o->variable_size, 0xFFFF));
        s.is_list = o->is_list;
        s.inline_list = o->is_list && !o->detached;
        // Text objects pass kind_word as the list parameter; the others pass their capacity.
        s.list_parameter = o->kind == cards::design::kText ? o->kind_word : o->capacity;
        s.box_set = o->kind == cards::design::kCheckBoxGroup && (o->flags & cards::design::kCheckBoxes) != 0;
        return s;
    }
    return std::nullopt;
}

std::optional<std::string> Program::string_text(uint16_t number) const
{
    auto it = m_strings.find(number);
    return it == m_strings.end() ? std::nullopt : std::optional(it->second);
}

uint16_t Program::intern_string(const std::string& text)
{
    // Any equal text is reused, declared strings included, by a linear scan.
    for (const auto& [number, existing] : m_strings) {
        if (existing == text)
            return number;
    }
    // Texts written in the flow take free numbers from 1000 on; a declared string keeps its number.
    for (uint32_t number = kFirstFlowString; number <= 0xFFFF; ++number) {
        if (!m_strings.contains(static_cast<uint16_t>(number))) {
            m_strings[static_cast<uint16_t>(number)] = text;
            return static_cast<uint16_t>(number);
        }
    }
    throw CompileError("the string table has no free number from " + std::to_string(kFirstFlowString)
        + " to 65535 for the text \"" + text + "\"");
}

} // namespace rc
