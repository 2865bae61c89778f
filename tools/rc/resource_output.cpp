#include "tools/rc/resource_output.h"

#include "platform/kernel/modules.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace rc {

namespace {

// The code ends with bytes that belong to no record, as the program's resource always has.
constexpr uint8_t kCodeTrailer[] = { 0xFF, 0xFF, 0, 0, 0 };

std::string bytes_literal(const std::vector<uint8_t>& bytes)
{
    std::ostringstream out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out << (i % 24 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ",";
    }
    if (bytes.empty())
        out << " 0";
    return out.str();
}

std::string string_literal(const std::string& text)
{
    std::ostringstream out;
    out << '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            out << '\\' << c;
        else if (c >= 32 && c < 127)
            out << c;
        else
            out << "\\" << std::oct << ((c >> 6) & 7) << ((c >> 3) & 7) << (c & 7) << std::dec;
    }
    out << '"';
    return out.str();
}

std::string location(const engine::Location& l)
{
    std::ostringstream out;
    out << "{ " << int(l.type) << ", " << int(l.flags) << ", " << l.size << ", " << l.address << ", " << l.design_offset
        << " }";
    return out.str();
}

const char* index_name(engine::Destination::Index index)
{
    switch (index) {
    case engine::Destination::Index::Caller: return "Caller";
    case engine::Destination::Index::Number: return "Number";
    case engine::Destination::Index::Variable: return "Variable";
    default: return "None";
    }
}

// The key by which the generated lookup finds a text (64-bit FNV-1a of its bytes); the header computes
// the same at compile time.
constexpr uint64_t kTextKeyBasis = 14695981039346656037u;
constexpr uint64_t kTextKeyPrime = 1099511628211u;

// The keys of a table's texts in ascending order, and for each the row of its text; texts that share
// a key stand side by side and are told apart by their whole text.
template<typename Row>
void lookup_keys(std::ostringstream& out, const std::string& table, const std::vector<Row>& rows)
{
    std::vector<std::pair<uint64_t, size_t>> keys;
    for (size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(text_key(rows[i].text), i);
    std::sort(keys.begin(), keys.end());
    out << "inline constexpr size_t k" << table << "Count = " << keys.size() << ";\n"
        << "inline constexpr uint64_t k" << table << "Keys[] = {";
    for (size_t i = 0; i < keys.size(); ++i)
        out << (i % 6 == 0 ? "\n    " : " ") << keys[i].first << "u,";
    if (keys.empty())
        out << " 0";
    out << "\n};\ninline constexpr uint16_t k" << table << "Rows[] = {";
    for (size_t i = 0; i < keys.size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << keys[i].second << ",";
    if (keys.empty())
        out << " 0";
    out << "\n};\n\n";
}

} // namespace

uint64_t text_key(std::string_view text)
{
    uint64_t key = kTextKeyBasis;
    for (unsigned char c : text) {
        key ^= c;
        key *= kTextKeyPrime;
    }
    return key;
}

std::string identifier(const std::string& name)
{
    std::string out;
    for (char c : name)
        out.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0])))
        out.insert(out.begin(), '_');
    return out;
}

AssembledFlow assemble_flow(Program& program, const std::vector<std::string>& assignments,
    const std::vector<std::string>& conditions, const std::map<std::string, std::string>& places)
{
    AssembledFlow flow;
    ExpressionAssembler assembler(program);
    auto append = [&](const Bytes& record) {
        if (flow.code.size() + record.size() + sizeof kCodeTrailer > 0xFFFF)
            throw CompileError("the expression code outgrows 64 KB");
        auto at = static_cast<uint16_t>(flow.code.size());
        flow.code.insert(flow.code.end(), record.begin(), record.end());
        return at;
    };
    // A refusal names where the flow names the text.
    auto placed = [&](const std::string& text, auto assemble) {
        try {
            return assemble();
        } catch (const CompileError& e) {
            auto it = places.find(text);
            if (it == places.end())
                throw;
            throw CompileError(it->second + ": " + e.what());
        }
    };
    for (const std::string& text : assignments) {
        AssembledAssignment a = placed(text, [&] { return assembler.assignment(text); });
        flow.assignments.push_back({ text, placed(text, [&] { return append(a.record); }), a.destination });
    }
    for (const std::string& text : conditions)
        flow.conditions.push_back({ text, placed(text, [&] { return append(assembler.condition(text)); }) });
    flow.code.insert(flow.code.end(), std::begin(kCodeTrailer), std::end(kCodeTrailer));
    return flow;
}

std::string resource_source(
    const Program& program, const AssembledFlow& flow, const std::string& name_space, const std::string& header_name)
{
    std::ostringstream out;
    out << "// Generated by the resource compiler from the program's resource sources. Do not edit.\n"
        << "#include \"" << header_name << "\"\n\n"
        << "namespace " << name_space << " {\n\nnamespace {\n";
    std::vector<std::string> rows;
    auto resource = [&](const std::string& type, uint16_t id, const std::vector<uint8_t>& bytes) {
        std::string array = "kResource" + std::to_string(rows.size());
        out << "const uint8_t " << array << "[] = {" << bytes_literal(bytes) << "\n};\n";
        rows.push_back(
            "{ " + type + ", " + std::to_string(id) + ", " + array + ", " + std::to_string(bytes.size()) + " }");
    };
    resource("kernel::RT_RCDATA", 8, flow.code);
    resource("kernel::RT_RCDATA", 9, program.binding_table());
    for (const CompiledDesign& design : program.designs())
        resource("kernel::RT_RCDATA", design.number, design.bytes);
    for (const auto& [number, text] : program.strings())
        resource("kernel::RT_STRING", number, std::vector<uint8_t>(text.begin(), text.end()));
    for (const ModuleResource& r : program.resources().resources())
        resource(std::to_string(r.type), r.id, r.bytes);
    out << "} // namespace\n\n"
        << "const kernel::ResourceEntry kResources[] = {\n";
    for (const std::string& row : rows)
        out << "    " << row << ",\n";
    out << "};\nconst size_t kResourceCount = " << rows.size() << ";\n\n"
        << "const uint8_t kDataImage[kDataSize] = {" << bytes_literal(program.data_image()) << "\n};\n\n"
        << "} // namespace " << name_space << "\n";
    return out.str();
}

std::string resource_header(const Program& program, const AssembledFlow& flow, const std::string& name_space)
{
    std::ostringstream out;
    out << "// Generated by the resource compiler from the program's resource sources. Do not edit.\n"
        << "#pragma once\n\n"
        << "#include \"engine/flow_expressions.h\"\n"
        << "#include \"platform/kernel/modules.h\"\n\n"
        << "#include <cstddef>\n#include <cstdint>\n#include <string_view>\n\n"
        << "namespace " << name_space << " {\n\n"
        << "// The module's resources: expression code, binding table, card designs, strings.\n"
        << "extern const kernel::ResourceEntry kResources[];\n"
        << "extern const size_t kResourceCount;\n\n"
        << "// The program's data segment: its size and initial bytes (card resource records numbered).\n"
        << "constexpr uint16_t kDataSize = " << program.data_size() << ";\n"
        << "extern const uint8_t kDataImage[kDataSize];\n"
        << "constexpr uint16_t kTextStack = " << program.text_stack() << ";\n\n"
        << "// Offsets of the program's variables in its data segment.\nnamespace data {\n";
    for (const ProgramVariable& v : program.variables())
        out << "constexpr uint16_t " << identifier(v.name) << " = " << v.offset << "; // " << v.size << " bytes\n";
    out << "} // namespace data\n\n"
        << "// The program's lists: the type word (element type, and the storage kind: 2 a list header in the\n"
        << "// segment, 1 a list cell) and the capacity the list routines are handed with them.\n"
        << "namespace lists {\n";
    for (const ProgramVariable& v : program.variables()) {
        if (!v.list)
            continue;
        out << "namespace " << identifier(v.name)
            << " {\nconstexpr uint16_t kTypeWord = " << (v.type | ((v.detached ? 1 : 2) << 8))
            << ";\nconstexpr uint16_t kCapacity = " << v.capacity << ";\n} // namespace " << identifier(v.name) << "\n";
    }
    out << "} // namespace lists\n\n"
        << "// The program's other resources by name: font records (RCDATA, loaded through their card resource\n"
        << "// records), bitmaps, icons and accelerator tables.\n";
    for (const char* kind : { "fonts", "bitmaps", "icons", "accelerators" }) {
        out << "namespace " << kind << " {\n";
        for (const NamedResource& r : program.resources().names()) {
            if (r.kind == kind)
                out << "constexpr uint16_t " << identifier(r.name) << " = " << r.number << ";\n";
        }
        out << "} // namespace " << kind << "\n";
    }
    out << "\n// Offsets of the card resource records in the data segment.\nnamespace "
           "card_records {\n";
    for (const auto& [card, offset] : program.card_records())
        out << "constexpr uint16_t " << identifier(card) << " = " << offset << ";\n";
    out << "} // namespace card_records\n\n// Library handle slots and routine slots in the data segment.\nnamespace "
           "routine_slots {\n";
    for (const RoutineLibrary& library : program.libraries()) {
        out << "constexpr uint16_t library_" << identifier(library.file_name) << " = " << library.handle_slot << ";\n";
        for (const auto& [name, slot] : library.routines)
            out << "constexpr uint16_t " << identifier(name) << " = " << slot << ";\n";
    }
    out << "} // namespace routine_slots\n\n"
        << "// Each design: its resource number, its data area's offset, and per object the record's offset\n"
        << "// and the variable's offset, both from the start of the design.\nnamespace cards {\n";
    for (const CompiledDesign& design : program.designs()) {
        out << "namespace " << identifier(design.name) << " {\n"
            << "constexpr uint16_t kResource = " << design.number << ";\n"
            << "constexpr uint16_t kDataOffset = " << design.data_offset << ";\n"
            << "namespace object {\n";
        for (const DesignObject& o : design.objects)
            out << "constexpr uint16_t " << identifier(o.name) << " = " << o.record_offset << ";\n";
        out << "} // namespace object\nnamespace var {\n";
        for (const DesignObject& o : design.objects) {
            if (o.has_variable)
                out << "constexpr uint16_t " << identifier(o.name) << " = " << design.data_offset + o.variable_offset
                    << ";\n";
        }
        out << "} // namespace var\n"
            << "// Event bindings: the procedure's far address goes at offset 8 of the binding.\n"
            << "namespace binding {\n";
        for (const auto& [name, offset] : design.event_bindings)
            out << "constexpr uint16_t " << identifier(name) << " = " << offset << ";\n";
        out << "} // namespace binding\n} // namespace " << identifier(design.name) << "\n";
    }
    out << "} // namespace cards\n\n"
        << "// The flow's expressions: text, record offset and, for assignments, the destination.\n"
        << "inline constexpr engine::AssignmentEntry kAssignments[] = {\n";
    for (const FlowAssignment& a : flow.assignments) {
        const engine::Destination& d = a.destination;
        out << "    { " << string_literal(a.text) << ", " << a.record << ",\n"
            << "      { engine::Destination::Form::"
            << (d.form == engine::Destination::Form::Variable ? "Variable" : "ListElement") << ", " << location(d.where)
            << ", " << d.assign_flags << ", engine::Destination::Index::" << index_name(d.index) << ", "
            << d.index_number << ", " << location(d.index_variable) << " } },\n";
    }
    if (flow.assignments.empty())
        out << "    { \"\", 0, {} },\n";
    out << "};\ninline constexpr engine::ConditionEntry kConditions[] = {\n";
    for (const FlowCondition& c : flow.conditions)
        out << "    { " << string_literal(c.text) << ", " << c.record << " },\n";
    if (flow.conditions.empty())
        out << "    { \"\", 0 },\n";
    out << "};\n\n";
    lookup_keys(out, "Assignment", flow.assignments);
    lookup_keys(out, "Condition", flow.conditions);
    out << "// assign(\"...\") and test(\"...\") take only texts that were assembled: the lookup runs at compile\n"
        << "// time and fails to compile for any other text. A text is found by its key in the sorted keys and\n"
        << "// then compared whole, so a call costs the same however many texts the flow has.\n"
        << "consteval bool same_text(std::string_view known, const char* text, size_t length)\n{\n"
        << "    if (known.size() != length)\n"
        << "        return false;\n"
        << "    for (size_t i = 0; i < length; ++i) {\n"
        << "        if (known[i] != text[i])\n"
        << "            return false;\n"
        << "    }\n"
        << "    return true;\n}\n\n"
        << "template<typename Entry, size_t N>\n"
        << "consteval const Entry* find_expression(const Entry (&table)[N], const uint64_t (&keys)[N],\n"
        << "    const uint16_t (&rows)[N], size_t count, const char* text)\n{\n"
        << "    uint64_t key = " << kTextKeyBasis << "u;\n"
        << "    size_t length = 0;\n"
        << "    for (; text[length] != 0; ++length) {\n"
        << "        key ^= static_cast<unsigned char>(text[length]);\n"
        << "        key *= " << kTextKeyPrime << "u;\n"
        << "    }\n"
        << "    size_t low = 0, high = count;\n"
        << "    while (low < high) {\n"
        << "        size_t middle = (low + high) / 2;\n"
        << "        if (keys[middle] < key)\n"
        << "            low = middle + 1;\n"
        << "        else\n"
        << "            high = middle;\n"
        << "    }\n"
        << "    for (; low < count && keys[low] == key; ++low) {\n"
        << "        if (same_text(table[rows[low]].text, text, length))\n"
        << "            return &table[rows[low]];\n"
        << "    }\n"
        << "    throw \"this expression text was not assembled into the expression code\";\n}\n\n"
        << "struct AssignmentText {\n"
        << "    consteval AssignmentText(const char* text)\n"
        << "        : entry(find_expression(kAssignments, kAssignmentKeys, kAssignmentRows, kAssignmentCount, text))\n"
        << "    {\n    }\n"
        << "    const engine::AssignmentEntry* entry;\n};\n"
        << "struct ConditionText {\n"
        << "    consteval ConditionText(const char* text)\n"
        << "        : entry(find_expression(kConditions, kConditionKeys, kConditionRows, kConditionCount, text))\n"
        << "    {\n    }\n"
        << "    const engine::ConditionEntry* entry;\n};\n\n"
        << "// Runs an assignment; `index` is the element of a \"[?]\" destination.\n"
        << "inline int16_t assign(AssignmentText text, uint16_t index = 0) { return "
           "engine::run_assignment(*text.entry, index); }\n"
        << "inline bool test(ConditionText text) { return engine::run_condition(*text.entry); }\n\n"
        << "} // namespace " << name_space << "\n";
    return out.str();
}

} // namespace rc
