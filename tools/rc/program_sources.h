// The program's other sources: its variables (program.vars), its string table (strings) and the
// routines it binds from the routine libraries (routines). From them and the card designs comes the
// layout of the program's data segment: its variables, one card resource record per design, each
// library's handle slot and each routine's slot, and the data segment's initial bytes.
#pragma once

#include "tools/rc/design_source.h"
#include "tools/rc/program_resources.h"
#include "tools/rc/symbols.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

class TokenReader;

struct ProgramVariable {
    std::string name;
    uint8_t type = 0; // value type code; 0 for plain bytes and the text stack
    uint16_t size = 0;
    uint16_t offset = 0;
    bool box_set = false;
    bool text_stack = false;
    // A list of the program's data: a list header and its items in the segment (inline), or a list
    // cell whose block the list routines make on first use (detached).
    bool list = false;
    bool detached = false;
    uint16_t capacity = 0;        // number lists: items; text lists: bytes of text
    std::vector<uint8_t> initial; // the variable's first bytes in the data image (a list's header and items)
};

struct RoutineLibrary {
    std::string file_name; // as the loader is asked for it: "BASLIB.DLL"
    std::string where;     // file:line:column of its library line
    uint16_t handle_slot = 0;
    std::vector<std::pair<std::string, uint16_t>> routines; // exported name and its 4-byte slot
};

// The data segment starts with 16 bytes that hold no variable, so that address 0 names nothing.
constexpr uint16_t kFirstVariable = 16;
// Texts in quotes in the flow's expressions take the free string numbers from this one on.
constexpr uint16_t kFirstFlowString = 1000;

class Program : public Symbols {
public:
    // Each reader throws CompileError naming the file and line.
    void read_variables(std::string_view source, const std::string& file);
    void read_strings(std::string_view source, const std::string& file);
    void read_routines(std::string_view source, const std::string& file);
    void read_resources(std::string_view source, const std::string& file);
    void add_design(CompiledDesign design);
    // Places the card resource records (designs, then font records) and the routine slots behind the
    // variables, and gives the designs' font bindings their fonts' records. Call once, after reading
    // everything and before assembling expressions.
    void lay_out();

    const std::vector<ProgramVariable>& variables() const { return m_variables; }
    const std::vector<CompiledDesign>& designs() const { return m_designs; }
    const ProgramResources& resources() const { return m_resources; }
    const std::map<std::string, uint16_t>& card_records() const { return m_card_records; }
    const std::vector<RoutineLibrary>& libraries() const { return m_libraries; }
    const std::map<uint16_t, std::string>& strings() const { return m_strings; }
    uint16_t data_size() const { return m_data_size; }
    uint16_t text_stack() const { return m_text_stack; }
    // The data segment's initial bytes: zeros, and each card resource record's design number.
    std::vector<uint8_t> data_image() const;
    // Resource RCDATA 9: library groups {count, handle slot, file name, {slot, name}...}, then a 0 count.
    std::vector<uint8_t> binding_table() const;

    std::optional<Symbol> find(const std::string& card, const std::string& name) const override;
    std::optional<std::string> string_text(uint16_t number) const override;
    uint16_t intern_string(const std::string& text) override;

private:
    // The next `size` bytes of the data segment; `where` names the source of what takes them.
    uint16_t place(uint32_t size, const std::string& where);

    void read_list(TokenReader& in, ProgramVariable& v);

    std::vector<ProgramVariable> m_variables;
    ProgramResources m_resources;
    std::vector<CompiledDesign> m_designs;
    std::map<std::string, uint16_t> m_card_records;
    std::vector<RoutineLibrary> m_libraries;
    std::map<uint16_t, std::string> m_strings;
    uint32_t m_next = kFirstVariable;
    uint16_t m_data_size = 0;
    uint16_t m_text_stack = 0;
    bool m_laid_out = false;
};

} // namespace rc
