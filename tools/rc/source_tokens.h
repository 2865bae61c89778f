// The tokens of every source the resource compiler reads: card design sources, the program's
// variables, the string table, the routine list and the expression texts of the flow.
//
//   word      letters, digits and underscores, not starting with a digit; or any text in backquotes
//             (`RunCancel Card`), for names that hold spaces
//   number    decimal (12, 2.5, 1e3) or hexadecimal (0x1000); a sign is a token of its own
//   text      "..." with the escapes \n \r \t \\ \" and \xNN
//   symbol    <= >= <> and the single characters + - * / ^ ( ) [ ] { } , = < > ? . :
// A # outside a text starts a comment that runs to the end of the line.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

// A source that cannot be compiled: the message names the file, line and column (or the expression
// text and the column in it) and what was expected there.
class CompileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Token {
    enum class Kind { Word, Number, Text, Symbol, End };
    Kind kind = Kind::End;
    std::string text; // the word, the symbol, or the text with its escapes resolved
    double number = 0;
    bool integral = false; // a number written without a point or exponent
    bool quoted = false;   // a word in backquotes
    size_t column = 1;     // where the token starts in its line or text, counted from 1
};

// How a position is added to `where` in a message: "file:3" becomes "file:3:7"; an expression text
// "\"A = B\"" becomes "\"A = B\", column 7".
enum class Columns { AfterColon, Named };
std::string place(const std::string& where, size_t column, Columns style);

// The tokens of one line or one expression text, ended by an End token. Throws CompileError with
// `where` and the column in its message for a character that starts no token or an unfinished text.
std::vector<Token> tokenize(std::string_view text, const std::string& where, Columns style = Columns::AfterColon);

// Walks a token list; every reader fails with the position in its message.
class TokenReader {
public:
    TokenReader(std::vector<Token> tokens, std::string where, Columns style = Columns::AfterColon)
        : m_tokens(std::move(tokens))
        , m_where(std::move(where))
        , m_style(style)
    {
    }

    const Token& peek(size_t ahead = 0) const;
    const Token& next();
    bool at_end() const { return peek().kind == Token::Kind::End; }
    bool is_symbol(std::string_view symbol, size_t ahead = 0) const;
    bool is_word(std::string_view word, size_t ahead = 0) const;
    bool accept_symbol(std::string_view symbol);
    bool accept_word(std::string_view word);
    void expect_symbol(std::string_view symbol);
    std::string expect_word(std::string_view what);
    std::string expect_text(std::string_view what);
    // A number with an optional leading sign.
    double expect_number(std::string_view what);
    long expect_integer(std::string_view what, long low, long high);
    void expect_end();

    size_t position() const { return m_at; }
    void set_position(size_t at) { m_at = at; }
    // Fails at the current token: where, its column, the message and what stands there.
    [[noreturn]] void fail(const std::string& message) const;
    const std::string& where() const { return m_where; }

private:
    std::vector<Token> m_tokens;
    size_t m_at = 0;
    std::string m_where;
    Columns m_style = Columns::AfterColon;
};

} // namespace rc
