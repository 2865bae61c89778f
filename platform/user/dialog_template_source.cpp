// The dialog source compiler: the readable form of dialog templates that modules keep beside their
// code, turned into templates (and by the build's dialog compiler into module resources).
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <strings.h>

namespace dialog {

namespace {

// Maps the style names accepted in STYLE statements and item style expressions to their values;
// the map is built once, on first use. Lookup is case-sensitive, so "ws_popup" is an unknown
// style.
const std::map<std::string, DWORD>& style_names()
{
    static const std::map<std::string, DWORD> names = {
        { "WS_OVERLAPPED", WS_OVERLAPPED },
        { "WS_POPUP", WS_POPUP },
        { "WS_CHILD", WS_CHILD },
        { "WS_VISIBLE", WS_VISIBLE },
        { "WS_DISABLED", WS_DISABLED },
        { "WS_CLIPSIBLINGS", WS_CLIPSIBLINGS },
        { "WS_CLIPCHILDREN", WS_CLIPCHILDREN },
        { "WS_CAPTION", WS_CAPTION },
        { "WS_BORDER", WS_BORDER },
        { "WS_DLGFRAME", WS_DLGFRAME },
        { "WS_VSCROLL", WS_VSCROLL },
        { "WS_HSCROLL", WS_HSCROLL },
        { "WS_SYSMENU", WS_SYSMENU },
        { "WS_THICKFRAME", WS_THICKFRAME },
        { "WS_GROUP", WS_GROUP },
        { "WS_TABSTOP", WS_TABSTOP },
        { "WS_MINIMIZEBOX", WS_MINIMIZEBOX },
        { "WS_MAXIMIZEBOX", WS_MAXIMIZEBOX },
        { "DS_ABSALIGN", DS_ABSALIGN },
        { "DS_SYSMODAL", DS_SYSMODAL },
        { "DS_LOCALEDIT", DS_LOCALEDIT },
        { "DS_SETFONT", DS_SETFONT },
        { "DS_MODALFRAME", DS_MODALFRAME },
        { "DS_NOIDLEMSG", DS_NOIDLEMSG },
        { "BS_PUSHBUTTON", BS_PUSHBUTTON },
        { "BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON },
        { "BS_CHECKBOX", BS_CHECKBOX },
        { "BS_AUTOCHECKBOX", BS_AUTOCHECKBOX },
        { "BS_RADIOBUTTON", BS_RADIOBUTTON },
        { "BS_3STATE", BS_3STATE },
        { "BS_AUTO3STATE", BS_AUTO3STATE },
        { "BS_GROUPBOX", BS_GROUPBOX },
        { "BS_USERBUTTON", BS_USERBUTTON },
        { "BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON },
        { "BS_OWNERDRAW", BS_OWNERDRAW },
        { "BS_LEFTTEXT", BS_LEFTTEXT },
        { "SS_LEFT", SS_LEFT },
        { "SS_CENTER", SS_CENTER },
        { "SS_RIGHT", SS_RIGHT },
        { "SS_ICON", SS_ICON },
        { "SS_BLACKRECT", SS_BLACKRECT },
        { "SS_GRAYRECT", SS_GRAYRECT },
        { "SS_WHITERECT", SS_WHITERECT },
        { "SS_BLACKFRAME", SS_BLACKFRAME },
        { "SS_GRAYFRAME", SS_GRAYFRAME },
        { "SS_WHITEFRAME", SS_WHITEFRAME },
        { "SS_SIMPLE", SS_SIMPLE },
        { "SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP },
        { "SS_NOPREFIX", SS_NOPREFIX },
        { "ES_LEFT", ES_LEFT },
        { "ES_CENTER", ES_CENTER },
        { "ES_RIGHT", ES_RIGHT },
        { "ES_MULTILINE", ES_MULTILINE },
        { "ES_UPPERCASE", ES_UPPERCASE },
        { "ES_LOWERCASE", ES_LOWERCASE },
        { "ES_PASSWORD", ES_PASSWORD },
        { "ES_AUTOVSCROLL", ES_AUTOVSCROLL },
        { "ES_AUTOHSCROLL", ES_AUTOHSCROLL },
        { "ES_NOHIDESEL", ES_NOHIDESEL },
        { "ES_OEMCONVERT", ES_OEMCONVERT },
        { "ES_READONLY", ES_READONLY },
        { "ES_WANTRETURN", ES_WANTRETURN },
        { "LBS_NOTIFY", LBS_NOTIFY },
        { "LBS_SORT", LBS_SORT },
        { "LBS_NOREDRAW", LBS_NOREDRAW },
        { "LBS_MULTIPLESEL", LBS_MULTIPLESEL },
        { "LBS_OWNERDRAWFIXED", LBS_OWNERDRAWFIXED },
        { "LBS_OWNERDRAWVARIABLE", LBS_OWNERDRAWVARIABLE },
        { "LBS_HASSTRINGS", LBS_HASSTRINGS },
        { "LBS_USETABSTOPS", LBS_USETABSTOPS },
        { "LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT },
        { "LBS_MULTICOLUMN", LBS_MULTICOLUMN },
        { "LBS_WANTKEYBOARDINPUT", LBS_WANTKEYBOARDINPUT },
        { "LBS_EXTENDEDSEL", LBS_EXTENDEDSEL },
        { "LBS_DISABLENOSCROLL", LBS_DISABLENOSCROLL },
        { "LBS_STANDARD", LBS_STANDARD },
        { "CBS_SIMPLE", CBS_SIMPLE },
        { "CBS_DROPDOWN", CBS_DROPDOWN },
        { "CBS_DROPDOWNLIST", CBS_DROPDOWNLIST },
        { "CBS_OWNERDRAWFIXED", CBS_OWNERDRAWFIXED },
        { "CBS_OWNERDRAWVARIABLE", CBS_OWNERDRAWVARIABLE },
        { "CBS_AUTOHSCROLL", CBS_AUTOHSCROLL },
        { "CBS_OEMCONVERT", CBS_OEMCONVERT },
        { "CBS_SORT", CBS_SORT },
        { "CBS_HASSTRINGS", CBS_HASSTRINGS },
        { "CBS_NOINTEGRALHEIGHT", CBS_NOINTEGRALHEIGHT },
        { "CBS_DISABLENOSCROLL", CBS_DISABLENOSCROLL },
        { "SBS_HORZ", SBS_HORZ },
        { "SBS_VERT", SBS_VERT },
    };
    return names;
}

// End also stands for a lexer error. In that case the lexer sets error(), so an End token does not
// by itself mean the line is finished.
enum class TokenKind : uint8_t { Word, Number, Text, Comma, Bar, End };

// text holds the word, the digits as written, or the unquoted text; number is set only for Number
// tokens.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    long number = 0;
};

// Splits one comment-free line into tokens. On an error it returns an End token and keeps the
// message in error(), so the parser stops consuming and reports that message.
class Lexer {
public:
    explicit Lexer(const std::string& line) : m_line(line) { }
    // Skips whitespace, then chooses the token by its first character: comma, bar, quote, digit or
    // minus, letter or underscore. Any other character is an error.
    Token next()
    {
        while (m_at < m_line.size() && std::isspace(static_cast<unsigned char>(m_line[m_at])))
            ++m_at;
        if (m_at >= m_line.size())
            return {};
        char c = m_line[m_at];
        if (c == ',') {
            ++m_at;
            return { TokenKind::Comma, ",", 0 };
        }
        if (c == '|') {
            ++m_at;
            return { TokenKind::Bar, "|", 0 };
        }
        if (c == '"') {
            ++m_at;
            std::string s;
            while (m_at < m_line.size()) {
                char d = m_line[m_at++];
                if (d == '"') {
                    if (m_at < m_line.size() && m_line[m_at] == '"') {
                        s.push_back('"');
                        ++m_at;
                        continue;
                    }
                    return { TokenKind::Text, s, 0 };
                }
                if (d == '\\' && m_at < m_line.size()) {
                    char e = m_line[m_at++];
                    s.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
                    continue;
                }
                s.push_back(d);
            }
            m_error = "a text has no closing quote";
            return {};
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            size_t start = m_at;
            ++m_at;
            // The number runs over all following letters and digits, so hexadecimal like 0x20
            // stays one token. strtol with base 0 reads a leading 0 as octal, and leftovers such
            // as 12ab are rejected.
            while (m_at < m_line.size() && std::isalnum(static_cast<unsigned char>(m_line[m_at])))
                ++m_at;
            std::string word = m_line.substr(start, m_at - start);
            char* end = nullptr;
            long v = std::strtol(word.c_str(), &end, 0);
            // A lone "-" leaves end at the start of the word, so it is rejected too.
            if (!end || *end) {
                m_error = "\"" + word + "\" is not a number";
                return {};
            }
            return { TokenKind::Number, word, v };
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = m_at;
            while (
                m_at < m_line.size() && (std::isalnum(static_cast<unsigned char>(m_line[m_at])) || m_line[m_at] == '_'))
                ++m_at;
            return { TokenKind::Word, m_line.substr(start, m_at - start), 0 };
        }
        m_error = std::string("unexpected character '") + c + "'";
        return {};
    }
    const std::string& error() const { return m_error; }

private:
    // Held by reference, so the line must outlive the Lexer; compile_dialog_source keeps it in a
    // local for the whole line.
    const std::string& m_line;
    size_t m_at = 0;
    std::string m_error;
};

// One row per simple item statement: its keyword, its control class, the default style added to
// WS_CHILD | WS_VISIBLE, and whether a quoted text comes before the id.
struct ItemKind {
    const char* statement;
    const char* class_name;
    DWORD style;
    bool has_text;
};

constexpr ItemKind kItemKinds[] = {
    { "PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true },
    { "DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true },
    { "CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, true },
    { "AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true },
    { "RADIOBUTTON", "BUTTON", BS_RADIOBUTTON, true },
    { "AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON, true },
    { "GROUPBOX", "BUTTON", BS_GROUPBOX, true },
    { "LTEXT", "STATIC", SS_LEFT | WS_GROUP, true },
    { "CTEXT", "STATIC", SS_CENTER | WS_GROUP, true },
    { "RTEXT", "STATIC", SS_RIGHT | WS_GROUP, true },
    { "EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, false },
    { "LISTBOX", "LISTBOX", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, false },
    { "COMBOBOX", "COMBOBOX", CBS_SIMPLE | WS_TABSTOP, false },
    { "SCROLLBAR", "SCROLLBAR", SBS_HORZ, false },
};

// Reads one line with one token of lookahead. Each reader checks the current token. On a mismatch
// it records the first failure and returns a default without advancing. A statement can therefore
// call its readers in sequence and check error() once at the end.
class Parser {
public:
    // Advancing here makes peek() the first token, and a lexer error on that token shows in
    // failed() at once.
    explicit Parser(const std::string& line) : m_lexer(line) { advance(); }

    const Token& peek() const { return m_token; }
    bool at_end() const { return m_token.kind == TokenKind::End; }
    // A lexer error takes priority, because it also produces an End token that makes the next
    // reader fail with a less useful message.
    std::string error() const { return m_lexer.error().empty() ? m_error : m_lexer.error(); }
    bool failed() const { return !error().empty(); }

    void advance() { m_token = m_lexer.next(); }

    bool comma()
    {
        if (m_token.kind != TokenKind::Comma) {
            fail("a comma is missing");
            return false;
        }
        advance();
        return true;
    }
    // Used only after the dialog id, where the comma may be left out, as in "DIALOG 103 0, 0, 103,
    // 63".
    void optional_comma()
    {
        if (m_token.kind == TokenKind::Comma)
            advance();
    }

    long number()
    {
        if (m_token.kind != TokenKind::Number) {
            fail("a number is missing");
            return 0;
        }
        long v = m_token.number;
        advance();
        return v;
    }

    std::string text()
    {
        if (m_token.kind != TokenKind::Text) {
            fail("a quoted text is missing");
            return {};
        }
        std::string v = m_token.text;
        advance();
        return v;
    }

    // A style expression: names and numbers joined by "|"; "NOT name" clears bits from `base`.
    DWORD style(DWORD base)
    {
        // Example: with base WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, "NOT WS_TABSTOP"
        // clears only the tab stop, while "ES_PASSWORD | 0x20" ors both parts in. NOT is matched
        // in any case, but style names only in exact case. On an unknown or missing part the
        // function returns the value built so far, with the failure recorded.
        DWORD value = base;
        for (;;) {
            bool negate = false;
            if (m_token.kind == TokenKind::Word && strcasecmp(m_token.text.c_str(), "NOT") == 0) {
                negate = true;
                advance();
            }
            DWORD part = 0;
            if (m_token.kind == TokenKind::Number) {
                part = static_cast<DWORD>(m_token.number);
            } else if (m_token.kind == TokenKind::Word) {
                auto it = style_names().find(m_token.text);
                if (it == style_names().end()) {
                    fail("unknown style \"" + m_token.text + "\"");
                    return value;
                }
                part = it->second;
            } else {
                fail("a style is missing");
                return value;
            }
            advance();
            value = negate ? (value & ~part) : (value | part);
            if (m_token.kind != TokenKind::Bar)
                return value;
            advance();
        }
    }

    // Keeps only the first message, so the report names the first thing wrong on the line.
    void fail(const std::string& what)
    {
        if (m_error.empty())
            m_error = what;
    }

private:
    Lexer m_lexer;
    Token m_token;
    std::string m_error;
};

// Cuts the line at the first ; or // outside quotes. The quote state flips at each ", so "a;b"
// keeps its semicolon, and a doubled quote inside a text leaves the state as it was.
std::string strip_comment(const std::string& line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        if (quoted)
            continue;
        if (line[i] == ';' || (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/'))
            return line.substr(0, i);
    }
    return line;
}

// Fills item from the rest of a statement line and returns the parser's error, which is empty on
// success. Numbers are cast without range checks, so an id of -1 becomes 0xFFFF.
std::string parse_item(Parser& p, const std::string& statement, DialogItem& item)
{
    constexpr DWORD kItemBase = WS_CHILD | WS_VISIBLE;
    if (statement == "CONTROL") {
        item.text = p.text();
        p.comma();
        item.id = static_cast<uint16_t>(p.number());
        p.comma();
        // The class may be quoted or a bare word, e.g. "TavEdit" or BUTTON.
        if (p.peek().kind == TokenKind::Text || p.peek().kind == TokenKind::Word) {
            item.class_name = p.peek().text;
            p.advance();
        } else {
            p.fail("a class name is missing");
        }
        p.comma();
        // CONTROL gives its full style before the position; that style is only ored onto the
        // visible child bits, and CONTROL takes no trailing style.
        item.style = p.style(kItemBase);
        p.comma();
    } else if (statement == "ICON") {
        // A numeric name becomes an icon ordinal; a quoted name becomes the item text.
        if (p.peek().kind == TokenKind::Number)
            item.text_ordinal = static_cast<uint16_t>(p.number());
        else
            item.text = p.text();
        p.comma();
        item.id = static_cast<uint16_t>(p.number());
        p.comma();
        item.class_name = "STATIC";
        item.x = static_cast<int16_t>(p.number());
        p.comma();
        item.y = static_cast<int16_t>(p.number());
        item.style = kItemBase | SS_ICON;
        // ICON takes only x and y, so its size stays 0, and it skips both the shared position
        // reading and the trailing style below.
        return p.error();
    } else {
        const ItemKind* kind = nullptr;
        for (const ItemKind& k : kItemKinds)
            if (statement == k.statement)
                kind = &k;
        if (!kind)
            return "unknown statement \"" + statement + "\"";
        item.class_name = kind->class_name;
        if (kind->has_text) {
            item.text = p.text();
            p.comma();
        }
        item.id = static_cast<uint16_t>(p.number());
        p.comma();
        item.style = kItemBase | kind->style;
    }
    item.x = static_cast<int16_t>(p.number());
    p.comma();
    item.y = static_cast<int16_t>(p.number());
    p.comma();
    item.cx = static_cast<int16_t>(p.number());
    p.comma();
    item.cy = static_cast<int16_t>(p.number());
    // An optional trailing style starts from the statement's defaults, so NOT can remove them.
    if (statement != "CONTROL" && p.peek().kind == TokenKind::Comma) {
        p.advance();
        item.style = p.style(item.style);
    }
    return p.error();
}

} // namespace

DialogSourceResult compile_dialog_source(const std::string& source)
{
    DialogSourceResult result;
    // Outside expects DIALOG. Header takes the dialog statements until BEGIN. Items takes items
    // until END, which stores the dialog and returns to Outside.
    enum class Where : uint8_t { Outside, Header, Items } where = Where::Outside;
    CompiledDialog current;
    size_t line_number = 0;
    size_t start = 0;
    // Any failure empties the dialogs, so a caller gets either all the dialogs or an error naming
    // the line.
    auto fail = [&](const std::string& what) {
        result.error = "line " + std::to_string(line_number) + ": " + what;
        result.dialogs.clear();
        return result;
    };
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        std::string line = strip_comment(source.substr(start, end - start));
        start = end + 1;
        ++line_number;
        Parser p(line);
        if (p.failed())
            return fail(p.error());
        if (p.at_end())
            continue;
        if (p.peek().kind != TokenKind::Word)
            return fail("a statement must start the line");
        std::string statement = p.peek().text;
        // Statements are upper-cased so keywords match in any case; style names are not
        // upper-cased.
        for (char& c : statement)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        p.advance();
        switch (where) {
        case Where::Outside:
            if (statement != "DIALOG")
                return fail("DIALOG expected");
            current = {};
            current.id = static_cast<uint16_t>(p.number());
            p.optional_comma();
            current.dialog.x = static_cast<int16_t>(p.number());
            p.comma();
            current.dialog.y = static_cast<int16_t>(p.number());
            p.comma();
            current.dialog.cx = static_cast<int16_t>(p.number());
            p.comma();
            current.dialog.cy = static_cast<int16_t>(p.number());
            // This default style applies until a STYLE statement replaces it.
            current.dialog.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
            where = Where::Header;
            break;
        case Where::Header:
            if (statement == "STYLE") {
                // STYLE replaces the whole style, including WS_CAPTION and DS_SETFONT added by an
                // earlier CAPTION or FONT. DS_SETFONT is restored at END, but WS_CAPTION is not.
                current.dialog.style = p.style(0);
            } else if (statement == "CAPTION") {
                current.dialog.caption = p.text();
                current.dialog.style |= WS_CAPTION;
            } else if (statement == "FONT") {
                current.dialog.point_size = static_cast<uint16_t>(p.number());
                p.comma();
                current.dialog.font = p.text();
                current.dialog.style |= DS_SETFONT;
            } else if (statement == "CLASS") {
                current.dialog.class_name = p.text();
            } else if (statement == "MENU") {
                current.dialog.menu_ordinal = static_cast<uint16_t>(p.number());
            } else if (statement == "BEGIN") {
                where = Where::Items;
            } else {
                return fail("unknown dialog statement \"" + statement + "\"");
            }
            break;
        case Where::Items:
            if (statement == "END") {
                // Restores DS_SETFONT in case a STYLE statement after FONT cleared it.
                if (!current.dialog.font.empty())
                    current.dialog.style |= DS_SETFONT;
                result.dialogs.push_back(std::move(current));
                where = Where::Outside;
                break;
            } else {
                DialogItem item;
                std::string error = parse_item(p, statement, item);
                if (!error.empty())
                    return fail(error);
                // The binary layout counts items in one byte, so a 256th item is refused.
                if (current.dialog.items.size() == 255)
                    return fail("a dialog holds at most 255 items");
                current.dialog.items.push_back(std::move(item));
            }
            break;
        }
        // Catches failures the statement code recorded without returning, such as a missing comma.
        if (p.failed())
            return fail(p.error());
        // Anything left over on the line is an error, including text after END or BEGIN.
        if (!p.at_end())
            return fail("unexpected \"" + p.peek().text + "\" at the end of the line");
    }
    if (where != Where::Outside)
        return fail("the last dialog has no END");
    return result;
}

} // namespace dialog
