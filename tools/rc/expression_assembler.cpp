/*
 * Turns assignment and condition texts into expression records for the engine's byte format. The
 * parsed tree goes to an Assembly, which resolves names through the shared Symbols, decides
 * whether each side is a number, text, set or link, and writes the matching body. Number bodies
 * are flat runs of factors and operator bytes, with anything larger put in groups. Text and set
 * bodies are item lists joined by separators and closed with kEnd. Each expression is prefixed by
 * a length word and its kind byte, and record_of wraps the result in a record whose length word
 * counts itself.
 */
#include "tools/rc/expression_assembler.h"

#include "engine/expression_format.h"
#include "runtime/values/value_types.h"
#include "tools/rc/expression_parser.h"

#include <cmath>
#include <limits>

namespace rc {

namespace {

using engine::code::Kind;
namespace code = engine::code;

// Appends the bytes in the order given.
void append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
// Little-endian, low byte first: 0x1234 is written as 0x34, 0x12.
void append_word(Bytes& out, uint16_t v) { append(out, { static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8) }); }

uint8_t byte_of(code::Operator op) { return static_cast<uint8_t>(op); }

// Searches kOperatorSpellings for a one-character spelling equal to op and returns its code. It
// returns 0 when nothing matches; callers pass only the op of a Binary node that is_binary has
// already matched.
uint8_t operator_code(char op)
{
    for (const auto& spelling : code::kOperatorSpellings) {
        if (spelling.source.size() == 1 && spelling.source[0] == op)
            return spelling.code;
    }
    return 0;
}

// True only for a Binary node whose operator is one of ops.
bool is_binary(const Node& n, std::initializer_list<char> ops)
{
    if (n.type != Node::Type::Binary)
        return false;
    for (char op : ops) {
        if (n.op == op)
            return true;
    }
    return false;
}

// Holds the symbol table by reference and a copy of the text. m_at is mutable so that const
// lookups can still record where a refusal should point.
class Assembly {
public:
    Assembly(Symbols& symbols, const std::string& text) : m_symbols(symbols), m_text(text) { }

    // What the assembly is at: a refusal names its column in the text.
    void at(const Node& n) const { m_at = &n; }

    // Quotes the whole text. When the current node has a positive column, place marks that column;
    // otherwise the message carries the quoted text alone.
    [[noreturn]] void fail(const std::string& message) const
    {
        std::string where = "\"" + m_text + "\"";
        if (m_at && m_at->column > 0)
            where = place(where, m_at->column, Columns::Named);
        throw CompileError(where + ": " + message);
    }

    // Sets the position before the lookup so a failure points at this name. A qualified name is
    // reported as card.name, and a symbol that carries a refusal is refused with that message.
    Symbol resolve(const Node& n) const
    {
        at(n);
        std::optional<Symbol> s = m_symbols.find(n.card, n.name);
        if (!s)
            fail("unknown name " + (n.card.empty() ? n.name : n.card + "." + n.name));
        if (!s->refusal.empty())
            fail(s->refusal);
        return *s;
    }

    // What a sub-expression is by its own look: the first text, set or link it holds decides.
    Kind infer(const Node& n) const
    {
        // A symbol without a variable counts as a link, since it stands for its card object. A
        // check box group named whole is a set, but an element of one is a number. For '+', the
        // left side's kind wins unless it is Number: 1 + "a" is Text, taken from the right. Every
        // other operator gives Number.
        switch (n.type) {
        case Node::Type::TextLiteral: return Kind::Text;
        case Node::Type::Set: return Kind::Set;
        case Node::Type::Call:
            if (n.name == "string")
                return Kind::Text;
            if (n.name == "link")
                return Kind::Link;
            return Kind::Number;
        case Node::Type::Name:
        case Node::Type::Element: {
            Symbol s = resolve(n);
            if (!s.has_variable)
                return Kind::Link;
            if (s.type == tav::type_code::kText)
                return Kind::Text;
            if (s.type == tav::type_code::kEventLink)
                return Kind::Link;
            if (s.type == tav::type_code::kCheckBox && n.type == Node::Type::Name)
                return Kind::Set;
            return Kind::Number;
        }
        case Node::Type::Binary:
            if (n.op == '+') {
                Kind left = infer(n.children[0]);
                return left != Kind::Number ? left : infer(n.children[1]);
            }
            return Kind::Number;
        default: return Kind::Number;
        }
    }

    // ---- Operand references --------------------------------------------------------------------

    void reference(
        Bytes& out, uint8_t form, uint8_t type, uint8_t flags, uint16_t size, const Symbol& s, uint16_t design_offset)
    {
        // Nine bytes: form, type and flags, then the size, address and design-offset words. The
        // offset word is written only for card-resident symbols and is 0 otherwise.
        append(out, { form, type, flags });
        append_word(out, size);
        append_word(out, s.address);
        append_word(out, s.card ? design_offset : 0);
    }

    // An element needs a list symbol. A card-resident inline list adds kAdjust, and its size word
    // is list_parameter when on a card and the symbol's size otherwise. The index follows directly
    // after the reference. A list named without an index is refused.
    void operand(Bytes& out, const Node& n, uint8_t extra_flags = 0)
    {
        at(n);
        Symbol s = resolve(n);
        std::string name = n.card.empty() ? n.name : n.card + "." + n.name;
        if (!s.has_variable)
            fail(name + " has no variable");
        uint8_t card = s.card ? code::kCardResident : 0;
        if (n.type == Node::Type::Element) {
            if (!s.is_list)
                fail(name + " is not a list");
            uint8_t adjust = s.card && s.inline_list ? code::kAdjust : 0;
            reference(out, code::kFormListElement, s.type, static_cast<uint8_t>(card | adjust),
                s.card ? s.list_parameter : s.size, s, s.design_offset);
            index(out, n.children.at(0));
            return;
        }
        if (s.is_list)
            fail(name + " is a list: name one of its elements with [index]");
        reference(
            out, code::kFormVariable, s.type, static_cast<uint8_t>(card | extra_flags), s.size, s, s.design_offset);
    }

    // A literal index from 0 to 65535 becomes a 16-bit immediate. The caller's index (?) is
    // refused here and is accepted only by assignment destinations. Any other index must be a
    // number variable.
    void index(Bytes& out, const Node& n)
    {
        if (n.type == Node::Type::Number) {
            if (n.number < 0 || n.number > 65535)
                fail("a list index must lie from 0 to 65535");
            append(out, { code::kImmediate16 });
            append_word(out, static_cast<uint16_t>(n.number));
            return;
        }
        if (n.type == Node::Type::CallerIndex)
            fail("only the destination of an assignment takes its index from the flow");
        number_operand(out, n);
    }

    void number_operand(Bytes& out, const Node& n)
    {
        Symbol s = resolve(n);
        // Byte variables are accepted next to the number types.
        if (!s.has_variable || (!tav::is_number_type(s.type) && s.type != tav::type_code::kByte))
            fail((n.card.empty() ? n.name : n.card + "." + n.name) + " is not a number");
        operand(out, n);
    }

    // ---- Numbers --------------------------------------------------------------------------------

    void immediate(Bytes& out, double value, bool integral)
    {
        // An integral value takes the smallest form that holds it. -1 becomes kImmediate16 0xFFFF.
        // 70000 (0x11170) becomes kImmediate32 with the words 0x1170 then 0x0001. Fractions, and
        // anything outside the int32 range, become an 8-byte double.
        if (integral && value >= -32768 && value <= 32767) {
            append(out, { code::kImmediate16 });
            append_word(out, static_cast<uint16_t>(static_cast<int16_t>(value)));
        } else if (integral && value >= -2147483648.0 && value <= 2147483647.0) {
            auto v = static_cast<uint32_t>(static_cast<int32_t>(value));
            append(out, { code::kImmediate32 });
            append_word(out, static_cast<uint16_t>(v));
            append_word(out, static_cast<uint16_t>(v >> 16));
        } else {
            uint8_t bytes[8];
            tav::put_f64(bytes, value);
            append(out, { code::kImmediateDouble });
            out.insert(out.end(), bytes, bytes + 8);
        }
    }

    // Brackets a whole sequence between kFactorGroup and kCloseGroup so that it can stand where
    // one factor is read.
    void group(Bytes& out, const Node& n)
    {
        append(out, { code::kFactorGroup });
        sequence(out, n);
        append(out, { code::kCloseGroup });
    }

    // A factor; anything larger is written as a group.
    void factor(Bytes& out, const Node& n)
    {
        at(n);
        switch (n.type) {
        case Node::Type::Number: immediate(out, n.number, n.integral); return;
        case Node::Type::Name:
        case Node::Type::Element: number_operand(out, n); return;
        case Node::Type::Unary: {
            // The evaluator reads one sign before a factor: signs in a row fold into the one they make
            // together, so "- -x" and "-(-x)" are x and "- - -x" is -x.
            bool negative = false;
            const Node* signed_factor = &n;
            // Walks down nested signs; only '-' flips the result, so a '+' sign writes nothing. At
            // most one Subtract byte is emitted before the inner factor.
            for (; signed_factor->type == Node::Type::Unary; signed_factor = &signed_factor->children[0]) {
                if (signed_factor->op == '-')
                    negative = !negative;
            }
            if (negative)
                append(out, { byte_of(code::Operator::Subtract) });
            factor(out, *signed_factor);
            return;
        }
        case Node::Type::Call:
            // Only names in kFunctionSpellings are number functions, and each takes exactly one
            // argument, written as a sequence closed by kCloseGroup. string() and link() land in
            // the refusal below.
            for (const auto& spelling : code::kFunctionSpellings) {
                if (spelling.source == n.name) {
                    if (n.children.size() != 1)
                        fail(n.name + " takes one argument");
                    append(out, { code::kFactorFunction, spelling.code });
                    sequence(out, n.children[0]);
                    append(out, { code::kCloseGroup });
                    return;
                }
            }
            fail(n.name + "() is not a number");
        // A binary node reaching this point, such as a sum used as a power's operand, is written
        // as a group.
        case Node::Type::Binary: group(out, n); return;
        default: fail("a text, set or index mark cannot stand in a number");
        }
    }

    // A factor, or a factor to the power of a factor.
    void power(Bytes& out, const Node& n)
    {
        // Both operands are written as factors, so a nested power or product on either side
        // becomes a group.
        if (is_binary(n, { '^' })) {
            factor(out, n.children[0]);
            append(out, { byte_of(code::Operator::Power) });
            factor(out, n.children[1]);
            return;
        }
        factor(out, n);
    }

    // A product chain (or less) at the head of a sequence, where the accumulator takes it from the left.
    void product(Bytes& out, const Node& n)
    {
        // Left recursion keeps a chain flat: a*b/c writes a, *, b, /, c. Each right operand is a
        // power.
        if (!is_binary(n, { '*', '/' })) {
            power(out, n);
            return;
        }
        product(out, n.children[0]);
        append(out, { operator_code(n.op) });
        power(out, n.children[1]);
    }

    void sequence(Bytes& out, const Node& n)
    {
        // The head is a product written flat, but each right operand is only a factor. So a*b + c
        // writes a * b + c, while a + b*c writes a, +, then a group holding b*c.
        if (!is_binary(n, { '+', '-' })) {
            product(out, n);
            return;
        }
        sequence(out, n.children[0]);
        append(out, { operator_code(n.op) });
        factor(out, n.children[1]);
    }

    // ---- Texts, sets and links ---------------------------------------------------------------------

    // The items of a "+" chain, in order.
    static void items(const Node& n, std::vector<const Node*>& out)
    {
        // Both sides of every '+' are flattened, so any tree shape yields the items from left to
        // right.
        if (is_binary(n, { '+' })) {
            items(n.children[0], out);
            items(n.children[1], out);
        } else {
            out.push_back(&n);
        }
    }

    // Four bytes: kItemString, the character count, and the string number as a word.
    void string_item(Bytes& out, uint16_t number, size_t count)
    {
        if (count > 255)
            fail("a string-table text gives at most 255 characters");
        append(out, { code::kItemString, static_cast<uint8_t>(count) });
        append_word(out, number);
    }

    // Items are joined by kItemSeparator and closed with kEnd. A text of only empty quotes
    // therefore gives a body of kEnd alone.
    void text_body(Bytes& out, const Node& n)
    {
        std::vector<const Node*> all, list;
        items(n, all);
        // An empty text in quotes adds nothing: it is left out, and a text of nothing else is empty.
        for (const Node* item : all) {
            if (item->type != Node::Type::TextLiteral || !item->text.empty())
                list.push_back(item);
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const Node& item = *list[i];
            at(item);
            if (i > 0)
                append(out, { code::kItemSeparator });
            if (item.type == Node::Type::TextLiteral) {
                if (item.text.size() > 255)
                    fail("a text in quotes holds at most 255 characters");
                // The quoted text is interned, and the item refers to it by its string number.
                string_item(out, m_symbols.intern_string(item.text), item.text.size());
            } else if (item.type == Node::Type::Call && item.name == "string") {
                if (item.children.empty() || item.children.size() > 2 || item.children[0].type != Node::Type::Number)
                    fail("string(number) or string(number, count)");
                auto number = static_cast<uint16_t>(item.children[0].number);
                // The count is the explicit second argument if there is one; otherwise it is the
                // length of the text the table already holds for that number.
                size_t count = 0;
                if (item.children.size() == 2) {
                    count = static_cast<size_t>(item.children[1].number);
                } else {
                    std::optional<std::string> known = m_symbols.string_text(number);
                    if (!known)
                        fail("string " + std::to_string(number) + " is not in the string table");
                    count = known->size();
                }
                string_item(out, number, count);
            } else if (item.type == Node::Type::Name || item.type == Node::Type::Element) {
                // Only text symbols pass. operand then applies the list and element checks and
                // writes the reference.
                Symbol s = resolve(item);
                if (s.type != tav::type_code::kText)
                    fail(item.name + " is not a text");
                operand(out, item);
            } else {
                fail("a text joins text variables, list elements, string(n) and texts in quotes");
            }
        }
        append(out, { code::kEnd });
    }

    // Members from {...} and whole check box groups are written in order, each after a separator
    // except the first, and the body closes with kEnd.
    void set_body(Bytes& out, const Node& n)
    {
        std::vector<const Node*> list;
        items(n, list);
        bool first = true;
        auto separate = [&] {
            if (!first)
                append(out, { code::kItemSeparator });
            first = false;
        };
        for (const Node* item : list) {
            at(*item);
            if (item->type == Node::Type::Set) {
                for (const Node& member : item->children) {
                    separate();
                    if (member.type == Node::Type::Number) {
                        if (!member.integral || member.number < 0 || member.number > 255)
                            fail("a set member is a whole number from 1 to 255");
                        // A literal member from 0 to 255 is written as kItemMember8 followed by
                        // its value.
                        append(out, { code::kItemMember8, static_cast<uint8_t>(member.number) });
                    } else if (member.type == Node::Type::Name) {
                        number_operand(out, member); // its first byte is the member
                    } else {
                        fail("a set member is a number or a number variable");
                    }
                }
            } else if (item->type == Node::Type::Name) {
                // A group named alone adds its boxes. kAdjust is set when the symbol is marked
                // box_set.
                Symbol s = resolve(*item);
                if (s.type != tav::type_code::kCheckBox)
                    fail(item->name + " is not a check box group; write {" + item->name + "} for a member");
                separate();
                operand(out, *item, s.box_set ? code::kAdjust : 0);
            } else {
                fail("a set joins {members} and check box groups");
            }
        }
        append(out, { code::kEnd });
    }

    void link_body(Bytes& out, const Node& n)
    {
        at(n);
        if (n.type == Node::Type::Call && n.name == "link") {
            if (n.children.empty() || n.children.size() > 3)
                fail("link(sub-kind) or link(2, item, menu)");
            // Up to three values, each 0 to 255; missing ones stay 0, so the item is always four
            // bytes. link(2, 5) gives kItemLinkImmediate, 2, 5, 0.
            uint8_t bytes[3] = {};
            for (size_t i = 0; i < n.children.size(); ++i) {
                const Node& c = n.children[i];
                if (c.type != Node::Type::Number || c.number < 0 || c.number > 255)
                    fail("the values of link() are numbers from 0 to 255");
                bytes[i] = static_cast<uint8_t>(c.number);
            }
            append(out, { code::kItemLinkImmediate, bytes[0], bytes[1], bytes[2] });
            return;
        }
        if (n.type != Node::Type::Name)
            fail("a link is link(...), a link variable or a card object");
        Symbol s = resolve(n);
        // The reference is card-resident, uses cards_object_size as its size and object_offset as
        // its design offset.
        if (s.card) {
            // The card object itself: its record's offset in the design.
            reference(out, code::kFormVariable, s.type, code::kCardResident, cards_object_size, s, s.object_offset);
            return;
        }
        if (s.type != tav::type_code::kEventLink)
            fail(n.name + " is not a link");
        // An event link variable is never card-resident: flags 0, design offset 0 and size
        // kEventLinkSize.
        reference(out, code::kFormVariable, s.type, 0, static_cast<uint16_t>(tav::kEventLinkSize), s, 0);
    }

    // Number expressions must also infer as numbers, and they get their kEnd here. Text and set
    // bodies close themselves. The prefix word is the body size plus kExpressionBody, followed by
    // the kind byte.
    Bytes expression(Kind kind, const Node& n)
    {
        at(n);
        Bytes body;
        switch (kind) {
        case Kind::Number:
            if (infer(n) != Kind::Number)
                fail("a number was expected");
            sequence(body, n);
            append(body, { code::kEnd });
            break;
        case Kind::Text: text_body(body, n); break;
        case Kind::Set: set_body(body, n); break;
        case Kind::Link: link_body(body, n); break;
        default: fail("no such kind of expression");
        }
        Bytes out;
        append_word(out, static_cast<uint16_t>(body.size() + code::kExpressionBody));
        append(out, { static_cast<uint8_t>(kind) });
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    // Used as the size word when a card object is referenced as a link.
    static constexpr uint16_t cards_object_size = 0x30;

private:
    Symbols& m_symbols;
    std::string m_text;
    mutable const Node* m_at = nullptr;
};

// The length word counts itself: a 10-byte body gets the word 12. A body of 65534 bytes or more is
// refused.
Bytes record_of(const Bytes& body)
{
    if (body.size() + 2 > 0xFFFF)
        throw CompileError("an expression record beyond 65535 bytes");
    Bytes out;
    append_word(out, static_cast<uint16_t>(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Builds the same flags, size and design offset that operand writes, as an engine::Location for
// destinations and index variables.
engine::Location location_of(const Symbol& s, bool element)
{
    engine::Location where;
    where.type = s.type;
    where.flags = static_cast<uint8_t>(
        (s.card ? code::kCardResident : 0) | (element && s.card && s.inline_list ? code::kAdjust : 0));
    where.size = element && s.card ? s.list_parameter : s.size;
    where.address = s.address;
    where.design_offset = s.card ? s.design_offset : 0;
    return where;
}

// Flattens a condition tree into clauses and the joiners between them, left to right.
void chain(const ConditionNode& c, std::vector<const ClauseNode*>& clauses, std::vector<code::Conjunction>& joiners,
    const Assembly& assembly)
{
    // A single clause simply joins the list.
    if (c.type == ConditionNode::Type::Clause) {
        clauses.push_back(c.clause.get());
        return;
    }
    code::Conjunction joiner = c.type == ConditionNode::Type::And ? code::Conjunction::And : code::Conjunction::Or;
    const ConditionNode* left = c.left.get();
    const ConditionNode* right = c.right.get();
    // A clause that is joined to a larger condition goes after it: the clauses are evaluated anyway.
    if (right->type != ConditionNode::Type::Clause && left->type == ConditionNode::Type::Clause)
        std::swap(left, right);
    // After the swap, the right side must be a clause. (a or b) and (c or d) is refused. The left
    // side is flattened first, so joiners[i] always sits between clauses[i] and clauses[i+1]:
    // Or(And(a,b),c) gives a, b, c with And, Or.
    if (right->type != ConditionNode::Type::Clause)
        assembly.fail("the joiners apply from left to right; write the condition as a chain such as "
                      "\"(a or b) and c\" or \"a and b or c\"");
    chain(*left, clauses, joiners, assembly);
    joiners.push_back(joiner);
    clauses.push_back(right->clause.get());
}

bool allowed(Kind kind, uint8_t comparison)
{
    // Numbers take 18 to 23; sets take 18, 19 and 25 to 28; links take only 18 and 19. An
    // unmatched comparison (0) passes for no kind.
    switch (kind) {
    case Kind::Text: // texts know only equal, different and contains
        return comparison == 18 || comparison == 19 || comparison == 24;
    case Kind::Set: return comparison == 18 || comparison == 19 || (comparison >= 25 && comparison <= 28);
    case Kind::Link: return comparison == 18 || comparison == 19;
    default: return comparison >= 18 && comparison <= 23;
    }
}

} // namespace

AssembledAssignment ExpressionAssembler::assignment(const std::string& text)
{
    AssignmentNode a;
    // A parse error is thrown again as a new CompileError carrying the same message.
    try {
        a = parse_assignment(text);
    } catch (const CompileError& e) {
        throw CompileError(e.what());
    }
    Assembly assembly(m_symbols, text);
    Symbol d = assembly.resolve(a.destination);
    assembly.at(a.destination);
    bool element = a.destination.type == Node::Type::Element;
    if (!d.has_variable)
        assembly.fail(a.destination.name + " has no variable");
    // The destination must name an element exactly when its symbol is a list.
    if (element != d.is_list)
        assembly.fail(element ? a.destination.name + " is not a list"
                              : a.destination.name + " is a list: name an element with [index]");

    Kind kind = Kind::Number;
    Kind value_kind = assembly.infer(a.value);
    // The destination's type fixes the kind. The value's kind matters only for number and check
    // box destinations, where a set value makes the assembly a Set: N = {3} is assembled as a set.
    switch (d.type) {
    case tav::type_code::kText: kind = Kind::Text; break;
    case tav::type_code::kEventLink: kind = Kind::Link; break;
    case tav::type_code::kBillion:
    case tav::type_code::k32767:
    case tav::type_code::kDecimal:
    case tav::type_code::kByte:
    case tav::type_code::kCheckBox:
        // A set into a number or check box gives its smallest member (or the boxes' bits).
        kind = value_kind == Kind::Set ? Kind::Set : Kind::Number;
        break;
    default: assembly.fail(a.destination.name + " cannot be assigned by an expression");
    }
    // List elements are assignable only when their type is text or passes is_number_type.
    if (element && d.type != tav::type_code::kText && !tav::is_number_type(d.type))
        assembly.fail("list elements of this type cannot be assigned");

    AssembledAssignment out;
    // For Number, expression also checks that the value infers as a number; text, set and link
    // bodies check each of their items.
    out.record = record_of(assembly.expression(kind, a.value));
    engine::Destination& dest = out.destination;
    dest.where = location_of(d, element);
    // Flag 1 is set only for a box_set check box destination that receives a set.
    if (d.type == tav::type_code::kCheckBox && kind == Kind::Set && d.box_set)
        dest.assign_flags = 1;
    if (element) {
        dest.form = engine::Destination::Form::ListElement;
        const Node& index = a.destination.children.at(0);
        // ? takes the index from the flow. A literal is stored as a word with no range check here.
        // A scalar number or byte variable becomes a Location. Any other form is refused.
        if (index.type == Node::Type::CallerIndex) {
            dest.index = engine::Destination::Index::Caller;
        } else if (index.type == Node::Type::Number) {
            dest.index = engine::Destination::Index::Number;
            dest.index_number = static_cast<uint16_t>(index.number);
        } else if (index.type == Node::Type::Name) {
            Symbol s = assembly.resolve(index);
            if (!s.has_variable || s.is_list || !(tav::is_number_type(s.type) || s.type == tav::type_code::kByte))
                assembly.fail(index.name + " is not a number variable");
            dest.index = engine::Destination::Index::Variable;
            dest.index_variable = location_of(s, false);
        } else {
            assembly.fail("the index of a destination is a number, a number variable or ?");
        }
    }
    return out;
}

Bytes ExpressionAssembler::condition(const std::string& text)
{
    // Unlike assignment, parse errors pass through unchanged.
    ConditionNode tree = parse_condition(text);
    Assembly assembly(m_symbols, text);
    std::vector<const ClauseNode*> clauses;
    std::vector<code::Conjunction> joiners;
    chain(tree, clauses, joiners, assembly);

    Bytes body;
    for (size_t i = 0; i < clauses.size(); ++i) {
        const ClauseNode& c = *clauses[i];
        assembly.at(c.left);
        // The left side decides unless it is a number, in which case the right side decides: 3 =
        // Name, with Name a text, compares texts.
        Kind kind = assembly.infer(c.left);
        if (kind == Kind::Number)
            kind = assembly.infer(c.right);
        uint8_t comparison = 0;
        // The last matching spelling wins. With no match the code stays 0, which allowed refuses.
        for (const auto& spelling : code::kComparisonSpellings) {
            if (spelling.source == c.comparison)
                comparison = spelling.code;
        }
        if (!allowed(kind, comparison))
            assembly.fail("'" + c.comparison + "' does not compare "
                + (kind == Kind::Text        ? "texts"
                        : kind == Kind::Set  ? "sets"
                        : kind == Kind::Link ? "links"
                                             : "numbers"));
        // Both sides are assembled in the clause's kind. Each clause is left expression,
        // comparison byte, right expression, followed by its joiner byte unless it is the last.
        Bytes left = assembly.expression(kind, c.left);
        Bytes right = assembly.expression(kind, c.right);
        body.insert(body.end(), left.begin(), left.end());
        body.push_back(comparison);
        body.insert(body.end(), right.begin(), right.end());
        if (i + 1 < clauses.size())
            body.push_back(static_cast<uint8_t>(joiners[i]));
    }
    return record_of(body);
}

} // namespace rc
