/*
 * Turns assignment and condition texts into Node and ConditionNode trees by recursive descent.
 * Parser owns the TokenReader built from the text, and each of its levels calls the next tighter
 * one: sum, product, signed_power, power, primary. ConditionParser holds a reference to that same
 * reader and calls Parser::expression for each side of a clause, so both move one shared position.
 * parse_assignment and parse_condition each build a Parser, run their top rule and then demand the
 * end of the text.
 */
#include "tools/rc/expression_parser.h"

#include "engine/expression_format.h"

namespace rc {

namespace {

// True when the next token, left untaken, is a symbol or an unquoted word spelled like one of the
// engine's comparisons; a quoted word never counts.
bool is_comparison(const TokenReader& in)
{
    for (const auto& spelling : engine::code::kComparisonSpellings) {
        const Token& t = in.peek();
        if ((t.kind == Token::Kind::Symbol || (t.kind == Token::Kind::Word && !t.quoted)) && t.text == spelling.source)
            return true;
    }
    return false;
}

class Parser {
public:
    // The text in double quotes is the place name for both the tokenizer and the reader, so
    // messages name the expression itself.
    explicit Parser(const std::string& text)
        : m_in(tokenize(text, "\"" + text + "\"", Columns::Named), "\"" + text + "\"", Columns::Named)
    {
    }

    TokenReader& in() { return m_in; }

    Node expression() { return sum(); }

    // A variable name: Name, Card.Name, either with an index in brackets.
    Node name_or_element()
    {
        // Example: "Card.Name[?]" gives an Element with card "Card", name "Name" and one
        // CallerIndex child; "Name" alone stays a Name with an empty card.
        Node n;
        n.type = Node::Type::Name;
        n.column = m_in.peek().column;
        n.name = m_in.expect_word("a name");
        if (m_in.accept_symbol(".")) {
            n.card = n.name;
            n.name = m_in.expect_word("an object name after the card name");
        }
        if (m_in.accept_symbol("[")) {
            n.type = Node::Type::Element;
            if (m_in.accept_symbol("?")) {
                Node caller;
                caller.type = Node::Type::CallerIndex;
                n.children.push_back(caller);
            } else if (m_in.peek().kind == Token::Kind::Number) {
                Node index;
                index.column = m_in.peek().column;
                // The index is marked integral whatever the token says; a signed index such as
                // "-1" is not taken here and falls to the name branch, which refuses it.
                index.number = m_in.next().number;
                index.integral = true;
                n.children.push_back(index);
            } else {
                // A nested index recurses, as in "List[Other[2]]".
                n.children.push_back(name_or_element());
            }
            m_in.expect_symbol("]");
        }
        return n;
    }

private:
    Node binary(char op, Node left, Node right)
    {
        Node n;
        n.type = Node::Type::Binary;
        n.column = left.column;
        n.op = op;
        n.children.push_back(std::move(left));
        n.children.push_back(std::move(right));
        return n;
    }

    Node sum()
    {
        Node left = product();
        while (m_in.is_symbol("+") || m_in.is_symbol("-")) {
            char op = m_in.next().text[0];
            // Rebuilding left on each turn nests to the left: "a - b - c" becomes (a - b) - c.
            left = binary(op, std::move(left), product());
        }
        return left;
    }

    Node product()
    {
        Node left = signed_power();
        while (m_in.is_symbol("*") || m_in.is_symbol("/")) {
            char op = m_in.next().text[0];
            left = binary(op, std::move(left), signed_power());
        }
        return left;
    }

    Node signed_power()
    {
        if (m_in.is_symbol("-") || m_in.is_symbol("+")) {
            size_t column = m_in.peek().column;
            char op = m_in.next().text[0];
            // The operand is another signed_power, so "--a" nests two signs and "-a ^ 2" wraps the
            // whole power: Unary('-', a ^ 2).
            Node operand = signed_power();
            // A sign on a number is part of the number.
            if (operand.type == Node::Type::Number) {
                // Only a bare number folds: "-3" becomes Number -3 at the number's column, while
                // "-3 ^ 2" stays a Unary around the power.
                if (op == '-')
                    operand.number = -operand.number;
                return operand;
            }
            Node n;
            n.type = Node::Type::Unary;
            n.column = column;
            n.op = op;
            n.children.push_back(std::move(operand));
            return n;
        }
        return power();
    }

    Node power()
    {
        Node base = primary();
        if (m_in.accept_symbol("^"))
            return binary('^', std::move(base), signed_power());
        return base;
    }

    Node primary()
    {
        Node n = primary_at();
        if (n.column == 0)
            n.column = m_in.peek().column;
        return n;
    }

    Node primary_at()
    {
        const Token& t = m_in.peek();
        size_t column = t.column;
        if (t.kind == Token::Kind::Number) {
            Node n;
            n.column = column;
            n.number = t.number;
            n.integral = t.integral;
            m_in.next();
            return n;
        }
        if (t.kind == Token::Kind::Text) {
            Node n;
            n.column = column;
            n.type = Node::Type::TextLiteral;
            n.text = m_in.next().text;
            return n;
        }
        if (m_in.accept_symbol("(")) {
            Node inner = sum();
            m_in.expect_symbol(")");
            // Parentheses leave no node of their own: "(a)" gives the same tree as "a".
            return inner;
        }
        if (m_in.accept_symbol("{")) {
            Node n;
            n.column = column;
            n.type = Node::Type::Set;
            if (!m_in.accept_symbol("}")) {
                do {
                    // Members are signed powers, not sums, so "{a + b}" is refused at the "+"
                    // unless the member is parenthesised; "{}" gives an empty Set.
                    n.children.push_back(signed_power());
                } while (m_in.accept_symbol(","));
                m_in.expect_symbol("}");
            }
            return n;
        }
        // A call is an unquoted word directly followed by "(", seen by looking one token ahead;
        // its arguments are full sums, and "f()" has none.
        if (t.kind == Token::Kind::Word && !t.quoted && m_in.is_symbol("(", 1)) {
            Node n;
            n.column = column;
            n.type = Node::Type::Call;
            n.name = m_in.next().text;
            m_in.next();
            if (!m_in.accept_symbol(")")) {
                do {
                    n.children.push_back(sum());
                } while (m_in.accept_symbol(","));
                m_in.expect_symbol(")");
            }
            return n;
        }
        if (t.kind == Token::Kind::Word)
            return name_or_element();
        // Anything else, such as ")" or the end of the text, is refused here.
        m_in.fail("expected a number, a name, a text or a group");
    }

    // ConditionParser keeps a reference to this reader, so the Parser must outlive it.
    TokenReader m_in;
};

class ConditionParser {
public:
    explicit ConditionParser(Parser& parser) : m_parser(parser), m_in(parser.in()) { }

    ConditionNode any()
    {
        ConditionNode left = all();
        // "or" is the loosest join and nests to the left: "a or b or c" is (a or b) or c.
        while (m_in.accept_word("or"))
            left = join(ConditionNode::Type::Or, std::move(left), all());
        return left;
    }

private:
    static ConditionNode join(ConditionNode::Type type, ConditionNode left, ConditionNode right)
    {
        ConditionNode n;
        n.type = type;
        n.left = std::make_unique<ConditionNode>(std::move(left));
        n.right = std::make_unique<ConditionNode>(std::move(right));
        return n;
    }

    ConditionNode all()
    {
        ConditionNode left = single();
        // "and" is read below "or", so "a or b and c" is a or (b and c).
        while (m_in.accept_word("and"))
            left = join(ConditionNode::Type::And, std::move(left), single());
        return left;
    }

    // A clause, or a condition in parentheses. A parenthesis may also open a clause's expression
    // ("(a + b) > 3"), so a clause is tried first and the group only when that fails.
    ConditionNode single()
    {
        if (!m_in.is_symbol("("))
            return clause();
        // Example: in "(a = 1 or b = 2)" the clause attempt reads "(a" as an expression and fails
        // at the "=", so reading restarts just after the "(" as a group. The clause attempt's
        // error is dropped; only the group attempt's error is reported.
        size_t start = m_in.position();
        try {
            return clause();
        } catch (const CompileError&) {
            m_in.set_position(start + 1);
        }
        ConditionNode inner = any();
        m_in.expect_symbol(")");
        return inner;
    }

    ConditionNode clause()
    {
        auto c = std::make_unique<ClauseNode>();
        c->left = m_parser.expression();
        // Both sides are whole expressions; the comparison token's text is kept as its spelling.
        if (!is_comparison(m_in))
            m_in.fail("expected a comparison");
        c->comparison = m_in.next().text;
        c->right = m_parser.expression();
        ConditionNode n;
        n.clause = std::move(c);
        return n;
    }

    Parser& m_parser;
    TokenReader& m_in;
};

} // namespace

AssignmentNode parse_assignment(const std::string& text)
{
    Parser parser(text);
    AssignmentNode a;
    // The destination is only a Name or an Element, so "VarCard.List[?] = 2" is taken but "a + b =
    // 2" fails at the "+".
    a.destination = parser.name_or_element();
    parser.in().expect_symbol("=");
    a.value = parser.expression();
    parser.in().expect_end();
    return a;
}

ConditionNode parse_condition(const std::string& text)
{
    Parser parser(text);
    ConditionParser conditions(parser);
    ConditionNode c = conditions.any();
    parser.in().expect_end();
    return c;
}

} // namespace rc
