/*
 * Turns one line or expression text into tokens and lets parsers walk them. tokenize scans left to
 * right, skipping whitespace and stopping at a '#'. It sorts each token into a word, a backquoted
 * name, a number, a text or a symbol, and ends the list with an End token. TokenReader holds that
 * list and a cursor; it never moves past the End token. Every expect_ method reports trouble
 * through fail, which throws CompileError with `where`, the column and what stands there.
 */
#include "tools/rc/source_tokens.h"

#include "platform/ascii.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace rc {

namespace {

// The cast to unsigned char keeps bytes above 127 from reaching isalpha/isalnum as negative
// values, which those functions do not accept.
bool word_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

} // namespace

std::string place(const std::string& where, size_t column, Columns style)
{
    return where + (style == Columns::AfterColon ? ":" : ", column ") + std::to_string(column);
}

std::vector<Token> tokenize(std::string_view text, const std::string& where, Columns style)
{
    std::vector<Token> tokens;
    size_t i = 0;
    // fail captures this by reference, so an error points at the first character of the token
    // being read, counted from 1, not at where scanning stopped.
    size_t start_of_token = 0;
    auto fail = [&](const std::string& message) {
        throw CompileError(place(where, start_of_token + 1, style) + ": " + message);
    };
    while (i < text.size()) {
        char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // A '#' ends the line at once; texts and backquoted names are consumed whole, so a '#'
        // inside them never reaches this test.
        if (c == '#')
            break;
        Token t;
        start_of_token = i;
        t.column = i + 1;
        if (word_start(c)) {
            size_t start = i;
            while (i < text.size() && word_char(text[i]))
                ++i;
            t.kind = Token::Kind::Word;
            t.text = std::string(text.substr(start, i - start));
        } else if (c == '`') {
            // Everything between the backquotes is taken verbatim, spaces included. The quoted
            // flag makes is_word ignore the word, so `if` in backquotes never matches a keyword.
            size_t close = text.find('`', i + 1);
            if (close == std::string_view::npos)
                fail("a name in backquotes is not closed");
            t.kind = Token::Kind::Word;
            t.quoted = true;
            t.text = std::string(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = i;
            t.kind = Token::Kind::Number;
            // Hex digits accumulate into a long: "0x1F" gives 1*16+15 = 31. A bare "0x" fails with
            // the column of the 0.
            if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
                i += 2;
                long value = 0;
                while (i < text.size() && ascii::hex_digit_value(text[i]) >= 0)
                    value = value * 16 + ascii::hex_digit_value(text[i++]);
                if (i == start + 2)
                    fail("a hexadecimal number without digits");
                t.number = static_cast<double>(value);
                t.integral = true;
            } else {
                while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                    ++i;
                t.integral = true;
                // A point counts only when a digit follows it. "3.x" gives the number 3, the
                // symbol "." and the word x.
                if (i < text.size() && text[i] == '.' && i + 1 < text.size()
                    && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
                    t.integral = false;
                    ++i;
                    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                        ++i;
                }
                // An exponent is taken only when a digit follows the e and its optional sign.
                // "1e3" gives 1000 with integral false, while "2e" gives the number 2 followed by
                // the word e.
                if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
                    size_t e = i + 1;
                    if (e < text.size() && (text[e] == '+' || text[e] == '-'))
                        ++e;
                    if (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) {
                        t.integral = false;
                        i = e;
                        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                            ++i;
                    }
                }
                // strtod reads only the span already scanned; the token's text keeps the spelling
                // as written.
                t.number = std::strtod(std::string(text.substr(start, i - start)).c_str(), nullptr);
            }
            t.text = std::string(text.substr(start, i - start));
        } else if (c == '"') {
            t.kind = Token::Kind::Text;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char d = text[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    t.text.push_back(d);
                    continue;
                }
                // A backslash as the last character leaves closed false, so it is reported as an
                // unclosed text.
                if (i >= text.size())
                    break;
                char e = text[i++];
                switch (e) {
                case 'n': t.text.push_back('\n'); break;
                case 'r': t.text.push_back('\r'); break;
                case 't': t.text.push_back('\t'); break;
                case '\\': t.text.push_back('\\'); break;
                case '"': t.text.push_back('"'); break;
                // Exactly two hex digits are required: "\x41" pushes the byte 65.
                case 'x': {
                    int hi = i < text.size() ? ascii::hex_digit_value(text[i]) : -1;
                    int lo = i + 1 < text.size() ? ascii::hex_digit_value(text[i + 1]) : -1;
                    if (hi < 0 || lo < 0)
                        fail("\\x needs two hexadecimal digits");
                    t.text.push_back(static_cast<char>(hi * 16 + lo));
                    i += 2;
                    break;
                }
                default: fail(std::string("unknown escape \\") + e);
                }
            }
            if (!closed)
                fail("a text is not closed");
        } else {
            // Pairs are tried before single characters so "<=" is not split into "<" and "=". Near
            // the end of the text, substr returns fewer than two characters, so no pair matches.
            static constexpr std::string_view kPairs[] = { "<=", ">=", "<>" };
            static constexpr std::string_view kSingles = "+-*/^()[]{},=<>?.:";
            t.kind = Token::Kind::Symbol;
            for (std::string_view pair : kPairs) {
                if (text.substr(i, 2) == pair) {
                    t.text = std::string(pair);
                    break;
                }
            }
            if (t.text.empty()) {
                if (kSingles.find(c) == std::string_view::npos)
                    fail(std::string("unexpected character '") + c + "'");
                t.text = std::string(1, c);
            }
            // Advances by one or two characters, the length of the symbol found.
            i += t.text.size();
        }
        tokens.push_back(std::move(t));
    }
    Token end;
    // The End token sits one past the last character, so errors at the end point just behind the
    // text.
    end.column = text.size() + 1;
    tokens.push_back(end);
    return tokens;
}

const Token& TokenReader::peek(size_t ahead) const
{
    // Looking ahead past the end clamps to the last token, which is End for any list from
    // tokenize. An empty list is not allowed.
    size_t at = std::min(m_at + ahead, m_tokens.size() - 1);
    return m_tokens[at];
}

const Token& TokenReader::next()
{
    const Token& t = peek();
    // The cursor never moves beyond the last token, so calling next at the end keeps returning
    // End.
    if (m_at + 1 < m_tokens.size())
        ++m_at;
    return t;
}

bool TokenReader::is_symbol(std::string_view symbol, size_t ahead) const
{
    return peek(ahead).kind == Token::Kind::Symbol && peek(ahead).text == symbol;
}

bool TokenReader::is_word(std::string_view word, size_t ahead) const
{
    // Backquoted words never match, so a name in backquotes can use a keyword's spelling.
    return peek(ahead).kind == Token::Kind::Word && !peek(ahead).quoted && peek(ahead).text == word;
}

bool TokenReader::accept_symbol(std::string_view symbol)
{
    if (!is_symbol(symbol))
        return false;
    next();
    return true;
}

bool TokenReader::accept_word(std::string_view word)
{
    if (!is_word(word))
        return false;
    next();
    return true;
}

void TokenReader::expect_symbol(std::string_view symbol)
{
    if (!accept_symbol(symbol))
        fail("expected '" + std::string(symbol) + "'");
}

std::string TokenReader::expect_word(std::string_view what)
{
    if (peek().kind != Token::Kind::Word)
        fail("expected " + std::string(what));
    return next().text;
}

std::string TokenReader::expect_text(std::string_view what)
{
    if (peek().kind != Token::Kind::Text)
        fail("expected " + std::string(what) + " in double quotes");
    return next().text;
}

// The sign is its own token, so "-3" and "- 3" both give -3.
double TokenReader::expect_number(std::string_view what)
{
    double sign = 1;
    if (accept_symbol("-"))
        sign = -1;
    else
        accept_symbol("+");
    if (peek().kind != Token::Kind::Number)
        fail("expected " + std::string(what));
    return sign * next().number;
}

long TokenReader::expect_integer(std::string_view what, long low, long high)
{
    // If the check fails, the cursor is restored so the message points at the number, or at its
    // sign. For example, 2.5 or 11 against a range 0..10 is refused there.
    size_t start = m_at;
    double value = expect_number(what);
    if (value != std::floor(value) || value < static_cast<double>(low) || value > static_cast<double>(high)) {
        m_at = start; // the refusal points at the number
        fail(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return static_cast<long>(value);
}

void TokenReader::expect_end()
{
    if (!at_end())
        fail("unexpected '" + peek().text + "'");
}

void TokenReader::fail(const std::string& message) const
{
    // At the end the message says "at the end"; otherwise it quotes the current token's text.
    std::string near = at_end() ? "the end" : "'" + peek().text + "'";
    throw CompileError(place(m_where, peek().column, m_style) + ": " + message + " (at " + near + ")");
}

} // namespace rc
