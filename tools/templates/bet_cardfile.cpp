/*
 * Writes and reads cardfiles whose cards follow a BetCard design. BetCardfile compiles the design
 * source, finds five objects in it and copies the compiled bytes into a card buffer. It then opens
 * the file through the runtime library and closes it in its destructor when close was not called.
 * write_bet_cardfile fills the card's variables and number list for each value set and adds the
 * card. read_bet_cardfile walks every card from the start and reads the same fields back.
 */
#include "tools/templates/bet_cardfile.h"

#include "runtime/tavlib.h"
#include "tools/rc/design_source.h"

#include <cctype>
#include <cstring>
#include <memory>

namespace templates {

namespace {

constexpr uint32_t kHandleSize = 120;
constexpr uint16_t kNumberListHeader = 0x0205; // 32767 numbers, the list header itself
constexpr uint16_t kBetListCapacity = 1600;

// Frees its allocation when it goes out of scope, so each early return from open, write or read
// releases the card buffer and the handle.
struct Block {
    void* p = nullptr;
    ~Block() { TAVDEALLOC(p); }
};

// The open cardfile with its card descriptor; closed when it goes.
class BetCardfile {
public:
    std::string open(const std::string& design_source, const std::string& dos_path, uint16_t mode)
    {
        rc::CompiledDesign design;
        try {
            design = rc::compile_design(design_source, "BetCard design");
        } catch (const std::exception& e) {
            return e.what();
        }
        // The order of these names must match the Field enum, since variable() indexes m_objects
        // by Len..Code.
        for (const char* name : { "BetLen", "BetWid", "BetList", "BetNums", "BetCode" }) {
            const rc::DesignObject* o = design.find(name);
            if (!o)
                return std::string("the design has no ") + name;
            m_objects.push_back(o->record_offset);
        }
        m_card.p = TAVALLOC(static_cast<uint32_t>(design.bytes.size()));
        m_handle.p = TAVALLOC(kHandleSize);
        if (!m_card.p || !m_handle.p)
            return "no memory";
        std::memcpy(m_card.p, design.bytes.data(), design.bytes.size());
        uint8_t status = 0;
        OPEN_CARDFILE(mode, m_handle.p, dos_path.c_str(), m_card.p, &status);
        // Only status 1 counts as opened. On failure m_open stays false, so the destructor does
        // not close.
        if (status != 1)
            return dos_path + ": the cardfile cannot be opened (status " + std::to_string(status) + ")";
        m_open = true;
        return {};
    }
    ~BetCardfile()
    {
        uint8_t status = 0;
        if (m_open)
            CLOSE_CARDFILE(m_handle.p, &status);
    }
    std::string close()
    {
        // m_open is cleared first, so the destructor never closes a second time, even when this
        // close fails.
        uint8_t status = 0;
        m_open = false;
        CLOSE_CARDFILE(m_handle.p, &status);
        return status == 1 ? std::string() : "the cardfile cannot be closed (status " + std::to_string(status) + ")";
    }

    void* handle() const { return m_handle.p; }
    void* card() const { return m_card.p; }
    void* variable(size_t field) const
    {
        // Resolves the object's record offset into a pointer to its variable inside the card
        // buffer.
        return LC_CARD_GET_DATA_PTR(m_card.p, static_cast<uint8_t*>(m_card.p) + m_objects[field]);
    }

    enum Field : size_t { Len, Wid, List, Nums, Code };

private:
    Block m_card, m_handle;
    std::vector<uint16_t> m_objects;
    bool m_open = false;
};

// Variables hold 16-bit numbers; the cast wraps values outside that range, so 40000 is stored as
// -25536.
void put_number(void* variable, int value)
{
    int16_t v = static_cast<int16_t>(value);
    std::memcpy(variable, &v, 2);
}

int get_number(const void* variable)
{
    int16_t v = 0;
    std::memcpy(&v, variable, 2);
    return v;
}

} // namespace

// bet_len is the row count, and the list is the rows laid end to end: rows {1,2},{3} give the list
// 1,2,3 and bet_len 2.
BetCardValues bet_card_of(const BetTemplate& t)
{
    BetCardValues c;
    c.bet_len = static_cast<int>(t.rows.size());
    c.bet_wid = t.width;
    c.bet_nums = t.size;
    c.bet_code = t.code();
    for (const Row& r : t.rows)
        for (uint8_t p : r)
            c.bet_list.push_back(p);
    return c;
}

std::string write_bet_cardfile(
    const std::string& design_source, const std::string& dos_path, const std::vector<BetCardValues>& cards)
{
    BetCardfile file;
    std::string error = file.open(design_source, dos_path, 3);
    if (!error.empty())
        return error;
    for (const BetCardValues& c : cards) {
        // Size limits are checked before the card is touched: at most 1600 list entries and 15
        // code characters.
        if (c.bet_list.size() > kBetListCapacity || c.bet_code.size() > 15)
            return c.bet_code + ": the template does not fit the BetCard design";
        // The card is cleared for each entry so values from the previous card do not carry over.
        DO_CLEAR_CARD(file.card());
        put_number(file.variable(BetCardfile::Len), c.bet_len);
        put_number(file.variable(BetCardfile::Wid), c.bet_wid);
        put_number(file.variable(BetCardfile::Nums), c.bet_nums);
        std::strncpy(static_cast<char*>(file.variable(BetCardfile::Code)), c.bet_code.c_str(), 15);
        void* list = file.variable(BetCardfile::List);
        if (!list)
            return "no memory for BetList";
        // List positions count from 1.
        for (size_t i = 0; i < c.bet_list.size(); ++i) {
            int16_t v = static_cast<int16_t>(c.bet_list[i]);
            if (REPLACE_LIST_VAR(&v, kNumberListHeader, kBetListCapacity, list, static_cast<uint16_t>(i + 1)) != 1)
                return c.bet_code + ": BetList refused an entry";
        }
        uint8_t status = 0;
        ADD_CARD(file.handle(), &status);
        if (status != 1)
            return c.bet_code + ": the card cannot be added (status " + std::to_string(status) + ")";
    }
    // An empty string means every card was added and the file closed.
    return file.close();
}

std::string read_bet_cardfile(
    const std::string& design_source, const std::string& dos_path, std::vector<BetCardValues>& cards)
{
    BetCardfile file;
    std::string error = file.open(design_source, dos_path, 2);
    if (!error.empty())
        return error;
    uint32_t position = 0;
    uint8_t status = 0;
    // The loop runs while status is 1: retrieve the card, read its fields, then step to the next
    // card.
    GOTO_CARDFILE_CARD(3, file.handle(), 0, &position, &status);
    while (status == 1) {
        RETRIEVE_CARD(file.handle(), &status);
        if (status != 1)
            return "card " + std::to_string(position) + " cannot be retrieved (status " + std::to_string(status) + ")";
        BetCardValues c;
        c.bet_len = get_number(file.variable(BetCardfile::Len));
        c.bet_wid = get_number(file.variable(BetCardfile::Wid));
        c.bet_nums = get_number(file.variable(BetCardfile::Nums));
        const char* code = static_cast<const char*>(file.variable(BetCardfile::Code));
        c.bet_code.assign(code, strnlen(code, 16));
        void* list = file.variable(BetCardfile::List);
        uint16_t current = 0, count = 0;
        GET_LIST_INFO(list, &current, &count);
        for (uint16_t i = 1; i <= count; ++i)
            c.bet_list.push_back(get_number(GET_LIST_DATA_PTR(kNumberListHeader, kBetListCapacity, list, i)));
        cards.push_back(std::move(c));
        GOTO_CARDFILE_CARD(1, file.handle(), 0, &position, &status);
    }
    // Status 2 ends the walk normally; any other status is reported as an error.
    return status == 2 ? file.close() : "the cardfile cannot be walked (status " + std::to_string(status) + ")";
}

// Drops characters below 32 from the card code, cuts the key at the first CR or LF and lowercases
// both. The key may then appear anywhere: "AB12" matches "b1", and an empty key matches every
// code.
bool bet_code_matches(const std::string& card_code, const std::string& key)
{
    std::string text;
    for (char c : card_code)
        if (static_cast<unsigned char>(c) >= 32)
            text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string k;
    for (char c : key) {
        if (c == '\r' || c == '\n')
            break;
        k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text.find(k) != std::string::npos;
}

} // namespace templates
