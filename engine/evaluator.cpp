// The interpreter of the expression code. It reads best in one place, like any dispatch loop: the
// cursor over a body, operand addressing, the four bodies (number, text, set, link), the decoded
// records, the comparisons, and the three operations at the bottom.
//
// The code is locked and read-only for the whole run, so each record is read once: the first
// evaluation decodes it, checking every length and address against the code and the data segment,
// and later evaluations run what was decoded. A numeric body becomes a list of steps over doubles,
// with the program's variables resolved to their addresses and the card variables to their card's
// resource record and design offset; a link body becomes its value or the address of its variable. Text and set bodies,
// list elements and card objects are read from the code each time, because what they copy depends on the variables'
// contents.
#include "engine/evaluator.h"

#include "engine/card_design_cache.h"
#include "engine/card_resources.h"
#include "engine/expression_format.h"
#include "engine/program_context.h"
#include "platform/ascii.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/segments.h"
#include "runtime/designs/design_format.h"
#include "runtime/tavlib.h"
#include "runtime/values/list_format.h"
#include "runtime/values/type_word.h"
#include "runtime/values/value_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine {
namespace {

constexpr size_t kAssignArea = 260;
constexpr size_t kClauseArea = 256;
constexpr size_t kMaxCapacity = 256;
constexpr size_t kScratchSize = 256;

// One text scratch area for the whole program: string-table texts are placed here while a text value
// is built.
char g_scratch[kScratchSize];

enum class Mode : uint8_t {
    None,   // numbers as doubles, sets as their bytes
    Narrow, // numbers as the low 16 bits, sets as their smallest member
    Wide,   // numbers as the low 32 bits
};

// Reads over the bytes of one body. Reading past the end gives the end byte, so every loop stops
// there; an end byte read inside a group leaves nothing for the sequences around it.
class Cursor {
public:
    Cursor(const uint8_t* at, const uint8_t* end) : m_at(at), m_end(end < at ? at : end) { }

    const uint8_t* position() const { return m_at; }
    const uint8_t* end() const { return m_end; }
    bool remaining() const { return m_at < m_end; }
    uint8_t peek() const { return remaining() ? *m_at : code::kEnd; }
    uint8_t next() { return remaining() ? *m_at++ : code::kEnd; }
    void exhaust() { m_at = m_end; }

    // The next n bytes, or null (and nothing left) when the body holds fewer.
    const uint8_t* take(size_t n)
    {
        if (static_cast<size_t>(m_end - m_at) < n) {
            exhaust();
            return nullptr;
        }
        const uint8_t* at = m_at;
        m_at += n;
        return at;
    }

private:
    const uint8_t* m_at;
    const uint8_t* m_end;
};

// The low bits of a number truncated toward zero, as the coprocessor's 64-bit store leaves them: a
// value that is not a number or lies beyond 64 bits gives the integer indefinite, whose low bits are 0.
uint64_t truncated_bits(double x)
{
    if (!(std::fabs(x) < 9223372036854775808.0))
        return 0;
    return static_cast<uint64_t>(static_cast<int64_t>(x));
}

// A resolved variable: its address, how many bytes may be read there, and its reference's fields.
// A card variable also knows its design's block, which the list service's elements often lie in.
struct Place {
    uint8_t* at = nullptr;
    uint32_t available = 0;
    uint8_t type = 0;
    uint8_t flags = 0;
    uint16_t size = 0;
    CardDesignView design;
};

Location location_of(const uint8_t* reference)
{
    Location where;
    where.type = reference[code::operand::kType];
    where.flags = reference[code::operand::kFlags];
    where.size = tav::get_u16(reference + code::operand::kSize);
    where.address = tav::get_u16(reference + code::operand::kAddress);
    where.design_offset = tav::get_u16(reference + code::operand::kDesignOffset);
    return where;
}

// The bytes a number of the type takes; 0 for texts, check boxes and links, which are not numbers.
constexpr uint32_t number_bytes(uint8_t type)
{
    switch (type) {
    case tav::type_code::kBillion: return 4;
    case tav::type_code::k32767: return 2;
    case tav::type_code::kDecimal: return 8;
    case tav::type_code::kByte: return 1;
    default: return 0;
    }
}

// The number of the type at `at`. REQUIRES: number_bytes(type) bytes may be read there.
inline double number_of(const uint8_t* at, uint8_t type)
{
    switch (type) {
    case tav::type_code::kBillion: return tav::get_i32(at);
    case tav::type_code::k32767: return tav::get_i16(at);
    case tav::type_code::kDecimal: return tav::get_f64(at);
    case tav::type_code::kByte: return static_cast<int8_t>(at[0]);
    default: return 0;
    }
}

// A variable's value as a number; 0 when it lies (partly) outside its segment or is not a number.
inline double number_in(const uint8_t* at, uint32_t available, uint8_t type)
{
    uint32_t bytes = number_bytes(type);
    return at && bytes != 0 && available >= bytes ? number_of(at, type) : 0;
}

double number_at(const Place& place) { return number_in(place.at, place.available, place.type); }

uint16_t index_of_place(const Place& place)
{
    if (!place.at)
        return 0;
    switch (place.type) {
    case tav::type_code::kBillion: return place.available >= 4 ? static_cast<uint16_t>(tav::get_u32(place.at)) : 0;
    case tav::type_code::k32767: return place.available >= 2 ? tav::get_u16(place.at) : 0;
    case tav::type_code::kDecimal:
        return place.available >= 8 ? static_cast<uint16_t>(truncated_bits(tav::get_f64(place.at))) : 0;
    case tav::type_code::kByte:
        return place.available >= 1 ? static_cast<uint16_t>(static_cast<int8_t>(place.at[0])) : 0;
    default: return 0;
    }
}

// The address of a variable and the bytes that may be read from there; for a card variable also its
// design's block.
[[gnu::always_inline]] inline uint8_t* base_address(
    const Location& where, uint32_t* available, CardDesignView* design = nullptr)
{
    *available = 0;
    if ((where.flags & code::kCardResident) == 0) {
        std::span<uint8_t> data = program_data_at(where.address);
        *available = static_cast<uint32_t>(data.size());
        return data.empty() ? nullptr : data.data();
    }
    std::span<uint8_t> record = program_data_at(where.address);
    if (record.size() < card_resource::kSize)
        return nullptr;
    CardDesignView resolved = card_design(where.address, record.data());
    if (where.design_offset >= resolved.available)
        return nullptr;
    if (design)
        *design = resolved;
    *available = resolved.available - where.design_offset;
    return resolved.base + where.design_offset;
}

uint16_t read_index(Cursor& cursor);

// The bytes from a list element to the end of its block. An element of a list kept in the card lies
// in the design's block, whose end is known; any other is looked up in the segment table.
uint32_t bytes_after_element(const uint8_t* element, const CardDesignView& design)
{
    auto e = reinterpret_cast<uintptr_t>(element);
    auto base = reinterpret_cast<uintptr_t>(design.base);
    if (design.base && e >= base && e - base < design.available)
        return static_cast<uint32_t>(design.available - (e - base));
    return kernel::bytes_after(kernel::far_of(element));
}

// Reads an operand reference (and a list element's index) and finds its variable.
Place locate(Cursor& cursor)
{
    Place place;
    const uint8_t* reference = cursor.take(code::operand::kSize9);
    if (!reference)
        return place;
    Location where = location_of(reference);
    place.type = where.type;
    place.flags = where.flags;
    place.size = where.size;
    place.at = base_address(where, &place.available, &place.design);
    if (reference[code::operand::kForm] != code::kFormListElement)
        return place;

    uint16_t index = read_index(cursor);
    if (!place.at)
        return place;
    ListArgument list = list_argument(where, place.at, place.available);
    if (place.available < list_variable_size(list.type_word)) {
        place.at = nullptr; // the list service reads a whole list variable
        return place;
    }
    auto* element = static_cast<uint8_t*>(GET_LIST_DATA_PTR(list.type_word, list.parameter, place.at, index));
    place.at = element;
    place.available = element ? bytes_after_element(element, place.design) : 0;
    if (place.available == 0)
        place.at = nullptr;
    return place;
}

// An index: an immediate, or a nested operand reference read by its type.
uint16_t read_index(Cursor& cursor)
{
    uint8_t first = cursor.peek();
    if (first == code::kFormVariable || first == code::kFormListElement)
        return index_of_place(locate(cursor));
    cursor.next();
    const uint8_t* value = cursor.take(code::immediate_width(first));
    if (!value)
        return 0;
    switch (first) {
    case code::kImmediate32: return static_cast<uint16_t>(tav::get_u32(value));
    case code::kImmediate16: return tav::get_u16(value);
    case code::kImmediateDouble: return static_cast<uint16_t>(truncated_bits(tav::get_f64(value)));
    case code::kImmediate8: return static_cast<uint16_t>(static_cast<int8_t>(value[0]));
    default: return 0;
    }
}

// ---- Numeric bodies ------------------------------------------------------------------------------
//
// A numeric body is decoded once into steps, in the order the evaluator reads it. The steps work on
// the value being computed and on the values held below it: a factor becomes the value being computed
// (holding the one before when an operator is still waiting for it), an operator combines the last
// held value with it, and an operator whose right operand is one factor takes that factor at once.
// Decoding follows the evaluator's bindings exactly (an add or subtract takes one following product,
// quotient or power as its right operand, a multiply or divide one following power, everything else
// from the left), so running the steps gives what reading the body would give, variable reads
// included and in the same order.

double immediate(Cursor& cursor, uint8_t type)
{
    const uint8_t* value = cursor.take(code::immediate_width(type));
    if (!value)
        return 0;
    switch (type) {
    case code::kImmediate32: return tav::get_i32(value);
    case code::kImmediate16: return tav::get_i16(value);
    case code::kImmediateDouble: return tav::get_f64(value);
    default: return static_cast<int8_t>(value[0]);
    }
}

double apply_function(uint8_t number, double x)
{
    switch (static_cast<code::Function>(number)) {
    case code::Function::Sine: return std::sin(x);
    case code::Function::Cosine: return std::cos(x);
    case code::Function::Tangent: return std::tan(x);
    case code::Function::Exponential: return std::exp(x);
    case code::Function::NaturalLog: return std::log(x);
    case code::Function::DecimalLog: return std::log10(x);
    case code::Function::SquareRoot: return std::sqrt(x);
    case code::Function::ArcTangent: return std::atan(x);
    }
    return x; // a function number above 7 returns its argument
}

// Reads an operator byte; the end byte leaves no bytes for any sequence.
uint8_t operator_byte(Cursor& cursor)
{
    uint8_t b = cursor.next();
    if (b == code::kEnd)
        cursor.exhaust();
    return b;
}

bool next_is(const Cursor& cursor, code::Operator a, code::Operator b, code::Operator c)
{
    if (!cursor.remaining())
        return false;
    uint8_t next = cursor.peek();
    return next == static_cast<uint8_t>(a) || next == static_cast<uint8_t>(b) || next == static_cast<uint8_t>(c);
}

bool next_is_power(const Cursor& cursor)
{
    return cursor.remaining() && cursor.peek() == static_cast<uint8_t>(code::Operator::Power);
}

bool is_multiplicative(uint8_t op)
{
    return op == static_cast<uint8_t>(code::Operator::Multiply) || op == static_cast<uint8_t>(code::Operator::Divide);
}

// Where a step takes the value it works with. Variables are read by their type, which the decoder
// knows, so a step reads its number at once.
//        source       what it reads
#define DRAVIK_STEP_SOURCES(X, action)                                                                                 \
    X(action, Constant) /* an immediate (or a reference that reads as 0)                          */                   \
    X(action, Data32)   /* a number variable of the program's data segment at `at`, its bytes     */                   \
    X(action, Data16)   /* checked when decoded: a 32-bit, 16-bit, decimal or 8-bit number       */                    \
    X(action, DataDecimal)                                                                                             \
    X(action, Data8)                                                                                                   \
    X(action, Card32)      /* a number variable at design offset `offset` of the card whose resource */                \
    X(action, Card16)      /* record is at `record_bytes`: a 32-bit, 16-bit, decimal or 8-bit number */                \
    X(action, CardDecimal) /* or no number (0)                                                       */                \
    X(action, Card8)                                                                                                   \
    X(action, CardOther)                                                                                               \
    X(action, Operand) /* a list element: the reference at `at`, read up to `end` as the body is */

// What a step does with that value. The value being computed is kept apart from the ones held below
// it, which wait for an operator that binds later.
//        action
#define DRAVIK_STEP_ACTIONS(X, source)                                                                                 \
    X(Load, source) /* the value becomes the value being computed (nothing is computed yet) */                         \
    X(Push, source) /* the value being computed is held, and the value takes its place      */                         \
    X(Add, source)  /* value being computed + value; the same for the next four             */                         \
    X(Subtract, source)                                                                                                \
    X(Multiply, source)                                                                                                \
    X(Divide, source) /* 0 when the value is 0                                                 */                      \
    X(Power, source)

enum class Source : uint8_t {
#define DRAVIK_SOURCE_ENUM(action, name) name,
    DRAVIK_STEP_SOURCES(DRAVIK_SOURCE_ENUM, -)
#undef DRAVIK_SOURCE_ENUM
        None, // no value: the step works on the values it holds
};
constexpr uint8_t kSourceCount = static_cast<uint8_t>(Source::None);

enum class Action : uint8_t {
#define DRAVIK_ACTION_ENUM(name, source) name,
    DRAVIK_STEP_ACTIONS(DRAVIK_ACTION_ENUM, -)
#undef DRAVIK_ACTION_ENUM
    // Actions without a source:
    Combine,  // the last held value (op) the value being computed, by the operator in `op`; the held
              // value alone when `op` is no operator
    Negate,   // negates the value being computed
    Function, // applies function `op` to it
};

// A step runs as one operation: its action and source together, so that one dispatch does both.
constexpr uint8_t operation_of(Action action, Source source)
{
    auto a = static_cast<uint8_t>(action);
    auto combine = static_cast<uint8_t>(Action::Combine);
    if (a >= combine)
        return static_cast<uint8_t>(combine * kSourceCount + (a - combine));
    return static_cast<uint8_t>(a * kSourceCount + static_cast<uint8_t>(source));
}

struct NumberStep {
    Source source = Source::None;
    Action action = Action::Load;
    uint8_t operation = 0; // operation_of(action, source), set when the body is decoded
    uint8_t op = 0;        // operator byte of Combine, function number of Function
    uint16_t record = 0;   // data-segment offset of a Card variable's resource record
    uint16_t offset = 0;   // design offset of a Card variable
    double constant = 0;
    const uint8_t* at = nullptr;                // a Data variable, or an Operand's reference
    const uint8_t* end = nullptr;               // where an Operand's body ends
    uint8_t* record_bytes = nullptr;            // a Card variable's resource record
    card_design_cache::Entry* design = nullptr; // and the slot its design is kept in
};

Source data_source(uint8_t type)
{
    switch (type) {
    case tav::type_code::kBillion: return Source::Data32;
    case tav::type_code::k32767: return Source::Data16;
    case tav::type_code::kDecimal: return Source::DataDecimal;
    case tav::type_code::kByte: return Source::Data8;
    default: return Source::Constant;
    }
}

Source card_source(uint8_t type)
{
    switch (type) {
    case tav::type_code::kBillion: return Source::Card32;
    case tav::type_code::k32767: return Source::Card16;
    case tav::type_code::kDecimal: return Source::CardDecimal;
    case tav::type_code::kByte: return Source::Card8;
    default: return Source::CardOther;
    }
}

double combine(uint8_t op, double v, double r)
{
    switch (static_cast<code::Operator>(op)) {
    case code::Operator::Add: return v + r;
    case code::Operator::Subtract: return v - r;
    case code::Operator::Multiply: return v * r;
    case code::Operator::Divide: return r == 0 ? 0 : v / r;
    case code::Operator::Power: return std::pow(v, r);
    }
    return v;
}

Action action_of(uint8_t op)
{
    // Only the five operators have actions of their own; anything else goes through Combine.
    switch (static_cast<code::Operator>(op)) {
    case code::Operator::Add: return Action::Add;
    case code::Operator::Subtract: return Action::Subtract;
    case code::Operator::Multiply: return Action::Multiply;
    case code::Operator::Divide: return Action::Divide;
    case code::Operator::Power: return Action::Power;
    }
    return Action::Combine;
}

// Moves the cursor over an index as read_index would, without reading anything.
void skip_index(Cursor& cursor);

void skip_operand(Cursor& cursor)
{
    const uint8_t* reference = cursor.take(code::operand::kSize9);
    if (reference && reference[code::operand::kForm] == code::kFormListElement)
        skip_index(cursor);
}

void skip_index(Cursor& cursor)
{
    uint8_t first = cursor.peek();
    if (first == code::kFormVariable || first == code::kFormListElement) {
        skip_operand(cursor);
        return;
    }
    cursor.next();
    cursor.take(code::immediate_width(first));
}

// Decodes numeric bodies into steps appended to one list.
class NumberDecoder {
public:
    explicit NumberDecoder(std::vector<NumberStep>& steps) : m_steps(steps) { }

    size_t deepest() const { return m_deepest; }

    // A sequence of factors and operators up to the first byte that is no operator (consumed).
    void sequence(Cursor& cursor)
    {
        factor(cursor);
        while (cursor.remaining()) {
            uint8_t op = operator_byte(cursor);
            if (!code::is_operator(op))
                break;
            const size_t right = m_steps.size();
            factor(cursor);
            bool bound = false;
            if (op == static_cast<uint8_t>(code::Operator::Add)
                || op == static_cast<uint8_t>(code::Operator::Subtract)) {
                if (next_is(cursor, code::Operator::Multiply, code::Operator::Divide, code::Operator::Power)) {
                    apply_one(cursor);
                    bound = true;
                }
            } else if (is_multiplicative(op) && next_is_power(cursor)) {
                apply_one(cursor);
                bound = true;
            }
            combine_with(op, right, bound);
        }
    }

private:
    // One operator and its factor applied to the value on top; a multiply or divide first takes one
    // following power.
    void apply_one(Cursor& cursor)
    {
        uint8_t op = operator_byte(cursor);
        const size_t right = m_steps.size();
        factor(cursor);
        bool bound = false;
        if (is_multiplicative(op) && next_is_power(cursor)) {
            apply_one(cursor);
            bound = true;
        }
        combine_with(op, right, bound);
    }

    void factor(Cursor& cursor)
    {
        bool negate = false;
        uint8_t first = cursor.peek();
        if (first == static_cast<uint8_t>(code::Operator::Add)
            || first == static_cast<uint8_t>(code::Operator::Subtract)) {
            negate = first == static_cast<uint8_t>(code::Operator::Subtract);
            cursor.next();
            first = cursor.peek();
        }
        switch (first) {
        case code::kFactorVariable:
        case code::kFactorListElement:
            // The form byte is the first byte of the operand reference.
            operand(cursor);
            break;
        case code::kImmediate32:
        case code::kImmediate16:
        case code::kImmediateDouble:
        case code::kImmediate8:
            cursor.next();
            push_constant(immediate(cursor, first));
            break;
        case code::kFactorFunction: {
            cursor.next();
            uint8_t number = cursor.next();
            sequence(cursor);
            NumberStep step;
            step.action = Action::Function;
            step.op = number;
            m_steps.push_back(step);
            break;
        }
        case code::kFactorGroup:
            cursor.next();
            sequence(cursor);
            break;
        default:
            cursor.next(); // a byte outside the table is a factor of 0
            push_constant(0);
            break;
        }
        if (negate) {
            NumberStep step;
            step.action = Action::Negate;
            m_steps.push_back(step);
        }
    }

    // A variable or list element. A variable of the data segment is resolved here; one that lies
    // outside it, or is no number, reads as 0. A card variable is read through its card's design at
    // run time, since the design is loaded on first use. A list element is read as the body would be.
    void operand(Cursor& cursor)
    {
        const uint8_t* start = cursor.position();
        const uint8_t* reference = cursor.take(code::operand::kSize9);
        if (!reference) {
            push_constant(0);
            return;
        }
        NumberStep step;
        if (reference[code::operand::kForm] == code::kFormListElement) {
            skip_index(cursor);
            step.source = Source::Operand;
            step.at = start;
            step.end = cursor.end();
            push(step);
            return;
        }
        Location where = location_of(reference);
        std::span<uint8_t> data = program_data_at(where.address);
        if ((where.flags & code::kCardResident) != 0) {
            if (data.size() < card_resource::kSize) {
                push_constant(0);
                return;
            }
            step.source = card_source(where.type);
            step.record = where.address;
            step.offset = where.design_offset;
            step.record_bytes = data.data();
            step.design = &card_design_cache::slot_of(where.address);
        } else {
            uint32_t bytes = number_bytes(where.type);
            if (bytes == 0 || data.size() < bytes) {
                push_constant(0);
                return;
            }
            step.source = data_source(where.type);
            step.at = data.data();
        }
        push(step);
    }

    void push_constant(double value)
    {
        NumberStep step;
        step.source = Source::Constant;
        step.constant = value;
        push(step);
    }

    void push(NumberStep step)
    {
        step.action = m_depth == 0 ? Action::Load : Action::Push;
        m_steps.push_back(step);
        m_deepest = std::max(m_deepest, ++m_depth);
    }

    // Combines the value on top with the right operand whose steps begin at `right`. A right operand
    // that is one push (not bound to a following operator) is folded into the combining step.
    void combine_with(uint8_t op, size_t right, bool bound)
    {
        --m_depth;
        NumberStep& last = m_steps.back();
        if (!bound && m_steps.size() == right + 1 && last.action == Action::Push && action_of(op) != Action::Combine) {
            last.action = action_of(op);
            return;
        }
        NumberStep step;
        step.action = Action::Combine;
        step.op = op;
        m_steps.push_back(step);
    }

    std::vector<NumberStep>& m_steps;
    size_t m_depth = 0;
    size_t m_deepest = 0;
};

// The value of a list element, read from the code as the body would read it.
[[gnu::noinline]] double operand_value(const NumberStep& step)
{
    Cursor cursor(step.at, step.end);
    return number_at(locate(cursor));
}

// Finds a card variable of `width` bytes: false when its card has no design or the variable does not
// lie inside it. The design is looked up even for a variable that is no number: its first use loads
// it.
[[gnu::always_inline]] inline bool card_variable(const NumberStep& step, uint32_t width, const uint8_t** at)
{
    CardDesignView design = card_design(*step.design, step.record, step.record_bytes);
    if (uint32_t { step.offset } + width > design.available)
        return false;
    *at = design.base + step.offset;
    return true;
}

// The value a step's source gives.
template<Source source>
[[gnu::always_inline]] inline double source_value(const NumberStep& step)
{
    if constexpr (source == Source::Constant) {
        return step.constant;
    } else if constexpr (source == Source::Data32) {
        return tav::get_i32(step.at);
    } else if constexpr (source == Source::Data16) {
        return tav::get_i16(step.at);
    } else if constexpr (source == Source::DataDecimal) {
        return tav::get_f64(step.at);
    } else if constexpr (source == Source::Data8) {
        return static_cast<int8_t>(step.at[0]);
    } else if constexpr (source == Source::Card32) {
        const uint8_t* at = nullptr;
        return card_variable(step, 4, &at) ? tav::get_i32(at) : 0;
    } else if constexpr (source == Source::Card16) {
        const uint8_t* at = nullptr;
        return card_variable(step, 2, &at) ? tav::get_i16(at) : 0;
    } else if constexpr (source == Source::CardDecimal) {
        const uint8_t* at = nullptr;
        return card_variable(step, 8, &at) ? tav::get_f64(at) : 0;
    } else if constexpr (source == Source::Card8) {
        const uint8_t* at = nullptr;
        return card_variable(step, 1, &at) ? static_cast<int8_t>(at[0]) : 0;
    } else if constexpr (source == Source::CardOther) {
        const uint8_t* at = nullptr;
        card_variable(step, 0, &at);
        return 0;
    } else {
        static_assert(source == Source::Operand);
        return operand_value(step);
    }
}

// What an action does with the value being computed and the value its source gave.
template<Action action>
[[gnu::always_inline]] inline double act(double computed, double*& held, double v)
{
    if constexpr (action == Action::Load) {
        return v;
    } else if constexpr (action == Action::Push) {
        *held++ = computed;
        return v;
    } else if constexpr (action == Action::Add) {
        return computed + v;
    } else if constexpr (action == Action::Subtract) {
        return computed - v;
    } else if constexpr (action == Action::Multiply) {
        return computed * v;
    } else if constexpr (action == Action::Divide) {
        return v == 0 ? 0 : computed / v;
    } else {
        static_assert(action == Action::Power);
        return std::pow(computed, v);
    }
}

// Runs decoded steps. REQUIRES: `held` has room for as many values as the steps hold at most.
[[gnu::always_inline]] inline double run_steps(const NumberStep* steps, size_t count, double* held)
{
    double value = 0; // the value being computed
    for (const NumberStep* step = steps; step != steps + count; ++step) {
        switch (step->operation) {
#define DRAVIK_STEP_CASE(action, source)                                                                               \
    case operation_of(Action::action, Source::source):                                                                 \
        value = act<Action::action>(value, held, source_value<Source::source>(*step));                                 \
        break;
#define DRAVIK_STEP_CASES(action, source) DRAVIK_STEP_SOURCES(DRAVIK_STEP_CASE, action)
            DRAVIK_STEP_ACTIONS(DRAVIK_STEP_CASES, -)
#undef DRAVIK_STEP_CASES
#undef DRAVIK_STEP_CASE
        case operation_of(Action::Combine, Source::None): {
            double v = *--held;
            value = code::is_operator(step->op) ? combine(step->op, v, value) : v;
            break;
        }
        case operation_of(Action::Negate, Source::None): value = -value; break;
        case operation_of(Action::Function, Source::None): value = apply_function(step->op, value); break;
        default:
            // Every step's operation is one of the above: operation_of made it from its action and
            // source when the body was decoded.
            __builtin_unreachable();
        }
    }
    return value;
}

// Bodies nested deeper than the evaluator's own stack (only damaged code nests so deep) run on one
// from the heap.
constexpr size_t kNumberStack = 16;

[[gnu::noinline]] double run_deep_steps(const NumberStep* steps, size_t count, size_t deepest)
{
    std::vector<double> stack(deepest);
    return run_steps(steps, count, stack.data());
}

[[gnu::always_inline]] inline double run_number(const NumberStep* steps, size_t count, size_t deepest)
{
    if (deepest > kNumberStack)
        return run_deep_steps(steps, count, deepest);
    double stack[kNumberStack];
    return run_steps(steps, count, stack);
}

// ---- Text, set and link bodies ----------------------------------------------------------------------

// The length of a list element's text: up to the first carriage return, line feed or zero, at most
// 255 bytes; a tab mark and its word, and an embedded object's 34 bytes, are whole units that are
// taken only while they fit. The text is the element's first bytes as they are, so it is copied from
// the element itself.
size_t element_text_length(const Place& place)
{
    size_t limit = std::min<size_t>(kScratchSize - 1, place.available);
    size_t n = 0;
    while (n < limit) {
        uint8_t b = place.at[n];
        if (b == 0 || b == tav::list_format::kCarriageReturn || b == tav::list_format::kLineFeed)
            break;
        size_t unit = 1;
        if (b == tav::list_format::kTabMark)
            unit = tav::list_format::kTabMarkSize;
        else if (b == tav::list_format::kObjectMark)
            unit = tav::list_format::kObjectRecordSize;
        if (unit > limit - n)
            break;
        n += unit;
    }
    return n;
}

void build_text(Cursor& cursor, uint8_t* out, size_t capacity)
{
    if (capacity == 0)
        return;
    size_t room = capacity - 1;
    size_t length = 0;
    while (room > 0 && cursor.remaining()) {
        uint8_t item = cursor.peek();
        const uint8_t* source = nullptr;
        size_t available = 0;
        if (item == code::kItemSeparator) {
            cursor.next();
            continue;
        }
        if (item == code::kItemVariable) {
            Place place = locate(cursor);
            source = place.at;
            available = place.at ? strnlen(reinterpret_cast<const char*>(place.at), place.available) : 0;
        } else if (item == code::kItemListElement) {
            Place place = locate(cursor);
            source = place.at;
            available = place.at ? element_text_length(place) : 0;
        } else if (item == code::kItemString) {
            cursor.next();
            const uint8_t* string = cursor.take(3);
            if (!string)
                break;
            LoadString(
                program_context().instance, tav::get_u16(string + 1), g_scratch, static_cast<int16_t>(kScratchSize));
            source = reinterpret_cast<const uint8_t*>(g_scratch);
            // The count says how many characters of the string to take; a string shorter than the
            // count gives what it has, so the text never holds a zero in its middle.
            available = std::min<size_t>(string[0], strnlen(g_scratch, kScratchSize));
        } else {
            break;
        }
        size_t n = std::min(available, room);
        if (n > 0)
            std::memcpy(out + length, source, n);
        length += n;
        room -= n;
    }
    out[length] = 0;
}

void add_member(uint8_t* set, uint8_t member)
{
    if (member == 0)
        return;
    set[(member - 1) / 8] = static_cast<uint8_t>(set[(member - 1) / 8] | (1u << ((member - 1) % 8)));
}

void build_set(Cursor& cursor, uint8_t* set)
{
    std::memset(set, 0, code::kSetBytes);
    while (cursor.remaining()) {
        uint8_t item = cursor.peek();
        if (item == code::kItemSeparator) {
            cursor.next();
        } else if (item == code::kItemVariable) {
            Place place = locate(cursor);
            if (!place.at)
                continue;
            if ((place.flags & code::kAdjust) != 0) {
                size_t n = std::min<size_t>({ place.size, code::kSetBytes, place.available });
                std::memcpy(set, place.at, n);
            } else {
                add_member(set, place.at[0]);
            }
        } else if (item == code::kItemMember16 || item == code::kItemMember8) {
            cursor.next();
            const uint8_t* value = cursor.take(code::immediate_width(item));
            if (value)
                add_member(set, value[0]);
        } else {
            break;
        }
    }
}

void build_link(Cursor& cursor, uint8_t* link)
{
    std::memset(link, 0, code::link::kSize);
    uint8_t item = cursor.peek();
    if (item == code::kItemLinkImmediate) {
        cursor.next();
        const uint8_t* value = cursor.take(3);
        if (!value)
            return;
        link[code::link::kSubKind] = value[0];
        if (value[0] == code::kLinkMenu && value[1] != 0 && value[2] != 0) {
            link[code::link::kNumber] = value[1];
            link[code::link::kNumber + 1] = value[2];
        }
        return;
    }
    if (item != code::kItemVariable)
        return;
    const uint8_t* reference = cursor.take(code::operand::kSize9);
    if (!reference)
        return;
    Location where = location_of(reference);
    if ((where.flags & code::kCardResident) == 0) {
        uint32_t available = 0;
        const uint8_t* at = base_address(where, &available);
        if (at)
            std::memcpy(link, at, std::min<size_t>(code::link::kSize, available));
        return;
    }
    // A card object: the object's record offset in its design and the design's name.
    link[code::link::kSubKind] = code::kLinkObject;
    tav::put_u16(link + code::link::kNumber, where.design_offset);
    Location design_start = where;
    design_start.design_offset = 0;
    uint32_t available = 0;
    const uint8_t* design = base_address(design_start, &available);
    if (design && available >= cards::design::kName + cards::design::kNameSize) {
        size_t n = strnlen(reinterpret_cast<const char*>(design + cards::design::kName), cards::design::kNameSize - 1);
        std::memcpy(link + code::link::kCardName, design + cards::design::kName, n);
    }
}

void copy_operand(Cursor& cursor, uint8_t* area, size_t bytes)
{
    Place place = locate(cursor);
    if (place.at)
        std::memcpy(area, place.at, std::min<size_t>(bytes, place.available));
}

// ---- Evaluate --------------------------------------------------------------------------------------

// A clause's comparison reads at most this many bytes of a value (a 48-byte copy); a text ends at the
// zero it is given.
constexpr size_t kComparedBytes = 48;

enum class Use : uint8_t {
    Stored,   // all n bytes are copied to a destination: zero them all
    Compared, // only what a comparison reads must be zero
};

void clear_area(uint8_t* area, size_t n, Use use)
{
    std::memset(area, 0, use == Use::Stored ? n : std::min(n, kComparedBytes));
}

// The body of the expression at `expression`, bounded by its length word and by `limit`.
Cursor body_of(const uint8_t* expression, const uint8_t* limit)
{
    size_t length = limit - expression >= 2 ? tav::get_u16(expression) : 0;
    const uint8_t* end = expression + std::min<size_t>(length, static_cast<size_t>(limit - expression));
    return Cursor(expression + code::kExpressionBody, end);
}

// A number stored by the conversion mode: the low 16 or 32 bits of its truncation, or the double.
[[gnu::always_inline]] inline void store_number(uint8_t* area, double x, Mode mode)
{
    if (mode == Mode::Narrow)
        tav::put_u16(area, static_cast<uint16_t>(truncated_bits(x)));
    else if (mode == Mode::Wide)
        tav::put_u32(area, static_cast<uint32_t>(truncated_bits(x)));
    else
        tav::put_f64(area, x);
}

// The expression at `expression` (bounded by `limit`), read from the code and evaluated with `kind`
// into `area`: the first n bytes are zeroed and the value stored by the conversion mode. Numbers are
// decoded into steps instead (decode_value), so a number kind stores zeros here.
// REQUIRES: the area holds at least max(n, 48) bytes.
void evaluate(
    const uint8_t* expression, const uint8_t* limit, uint8_t kind, uint8_t* area, size_t n, Mode mode, Use use)
{
    clear_area(area, n, use);
    Cursor cursor = body_of(expression, limit);
    switch (static_cast<code::Kind>(kind)) {
    case code::Kind::Text: build_text(cursor, area, n); break;
    case code::Kind::Copy8: copy_operand(cursor, area, 8); break;
    case code::Kind::Set: {
        uint8_t set[code::kSetBytes];
        build_set(cursor, set);
        if (mode == Mode::Narrow) {
            auto member = std::find_if(set, set + code::kSetBytes, [](uint8_t b) { return b != 0; });
            if (member != set + code::kSetBytes) {
                int bit = 0;
                while ((*member & (1u << bit)) == 0)
                    ++bit;
                area[0] = static_cast<uint8_t>((member - set) * 8 + bit + 1);
            }
        } else {
            std::memcpy(area, set, std::min<size_t>(n, code::kSetBytes));
        }
        break;
    }
    case code::Kind::Link: build_link(cursor, area); break;
    case code::Kind::Copy48: copy_operand(cursor, area, 48); break;
    default: break; // kinds without a value leave the area zero
    }
}

Mode mode_for(uint16_t flags, uint16_t type)
{
    switch (type) {
    case tav::type_code::kBillion: return Mode::Wide;
    case tav::type_code::k32767:
    case tav::type_code::kByte: return Mode::Narrow;
    case tav::type_code::kCheckBox: return (flags & 1) != 0 ? Mode::None : Mode::Narrow;
    default: return Mode::None;
    }
}

// ---- Comparisons -------------------------------------------------------------------------------------

bool is_code(uint8_t value, code::Comparison comparison) { return value == static_cast<uint8_t>(comparison); }

bool links_same(const uint8_t* a, const uint8_t* b)
{
    uint8_t sub = a[code::link::kSubKind];
    if (sub != b[code::link::kSubKind])
        return false;
    uint16_t na = tav::get_u16(a + code::link::kNumber);
    uint16_t nb = tav::get_u16(b + code::link::kNumber);
    if (na == 0 || nb == 0)
        return true;
    if (sub == code::kLinkObject) {
        return na == nb
            && std::strncmp(reinterpret_cast<const char*>(a + code::link::kCardName),
                   reinterpret_cast<const char*>(b + code::link::kCardName), code::link::kCardNameSize)
            == 0;
    }
    if (sub == code::kLinkMenu)
        return na == nb;
    return true;
}

inline bool compare_numbers(uint8_t comparison, double x, double y)
{
    // A value that is not a number is neither less nor greater: it compares as equal.
    if (x < y)
        return comparison == 19 || comparison == 20 || comparison == 21;
    if (x > y)
        return comparison == 19 || comparison == 22 || comparison == 23;
    return comparison == 18 || comparison == 21 || comparison == 23;
}

bool compare(uint8_t kind, uint8_t comparison, const uint8_t* a, const uint8_t* b)
{
    bool equal_code = is_code(comparison, code::Comparison::Equal);
    switch (static_cast<code::Kind>(kind)) {
    case code::Kind::Text: {
        auto* ta = reinterpret_cast<const char*>(a);
        auto* tb = reinterpret_cast<const char*>(b);
        if (is_code(comparison, code::Comparison::Contains))
            return std::strstr(ta, tb) != nullptr;
        bool same = ascii::equal_ignoring_case(ta, tb);
        return equal_code ? same : !same;
    }
    case code::Kind::Set: {
        if (comparison <= static_cast<uint8_t>(code::Comparison::Different)) {
            bool same = std::memcmp(a, b, code::kComparedSetBytes) == 0;
            return equal_code ? same : !same;
        }
        uint8_t m[code::kComparedSetBytes];
        bool any = false;
        for (size_t i = 0; i < code::kComparedSetBytes; ++i) {
            m[i] = static_cast<uint8_t>(a[i] & b[i]);
            any = any || m[i] != 0;
        }
        switch (static_cast<code::Comparison>(comparison)) {
        case code::Comparison::Within: return std::memcmp(m, a, code::kComparedSetBytes) == 0;
        case code::Comparison::Holds: return std::memcmp(m, b, code::kComparedSetBytes) == 0;
        case code::Comparison::Meets: return any;
        case code::Comparison::Misses: return !any;
        default: return comparison <= static_cast<uint8_t>(code::Comparison::Contains);
        }
    }
    case code::Kind::Link: {
        bool same = links_same(a, b);
        return equal_code ? same : !same;
    }
    case code::Kind::Copy48:
    case code::Kind::None11: {
        bool same = std::memcmp(a, b, kind == static_cast<uint8_t>(code::Kind::Copy48) ? 48 : 4) == 0;
        return equal_code ? same : !same;
    }
    default: return compare_numbers(comparison, tav::get_f64(a), tav::get_f64(b));
    }
}

// ---- Decoded records ------------------------------------------------------------------------------

// How one expression of a record is evaluated with a kind, as decoded from the code.
enum class ValueForm : uint8_t {
    Zero,         // a record too short to hold an expression: zeros
    Number,       // `count` steps from `first` of the decoded steps, keeping at most `deepest` values
    Link,         // the 25 bytes in `link`: an immediate link, or no value
    LinkVariable, // the 25 bytes of the link variable at `at` (null: none), of which `available` exist
    Read,         // read from the code on every evaluation: texts, sets, copies, card objects, no value
};

struct DecodedValue {
    ValueForm form = ValueForm::Zero;
    uint8_t kind = 0;
    bool constant = false; // Number: a body of one immediate, whose value is `number`
    double number = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t deepest = 0;
    const uint8_t* expression = nullptr; // Read
    const uint8_t* limit = nullptr;
    const uint8_t* at = nullptr; // LinkVariable
    uint32_t available = 0;
    uint8_t link[code::link::kSize] = {};
};

struct DecodedClause {
    uint8_t kind = 0;
    uint8_t comparison = 0;
    bool joined_by_or = false; // how the clause joins what the clauses before it gave
    DecodedValue left;
    DecodedValue right;
};

struct DecodedCondition {
    bool readable = false; // false: the offset lies outside the code and the condition does not hold
    uint32_t first = 0;    // its clauses in the decoded clauses
    uint32_t count = 0;
};

// Everything decoded from the current program's code; forgotten when the program context changes.
// The slots give, per record offset, 1 + the index of the decoded record, or 0 before its first use.
struct DecodedRecords {
    size_t code_size = 0;
    std::vector<uint32_t> assignment_slots;
    std::vector<uint32_t> condition_slots;
    std::vector<DecodedValue> assignments;
    std::vector<DecodedCondition> conditions;
    std::vector<DecodedClause> clauses;
    std::vector<NumberStep> steps;
};
DecodedRecords g_decoded;

// The bytes of the record at `offset`, bounded by its length word and the end of the code; empty when
// the offset lies outside the code.
std::span<const uint8_t> record_at(uint16_t offset)
{
    std::span<const uint8_t> code_bytes = program_context().code;
    if (static_cast<size_t>(offset) + code::kRecordBody > code_bytes.size())
        return {};
    std::span<const uint8_t> rest = code_bytes.subspan(offset);
    size_t length = tav::get_u16(rest.data() + code::kRecordLength);
    return rest.first(std::min(length, rest.size()));
}

DecodedValue decode_value(const uint8_t* expression, const uint8_t* limit, uint8_t kind)
{
    DecodedValue value;
    value.kind = kind;
    value.expression = expression;
    value.limit = limit;
    value.form = ValueForm::Read;
    Cursor cursor = body_of(expression, limit);
    switch (static_cast<code::Kind>(kind)) {
    case code::Kind::Number:
    case code::Kind::NumberAlt: {
        NumberDecoder decoder(g_decoded.steps);
        value.first = static_cast<uint32_t>(g_decoded.steps.size());
        decoder.sequence(cursor);
        value.count = static_cast<uint32_t>(g_decoded.steps.size() - value.first);
        for (uint32_t i = value.first; i < value.first + value.count; ++i)
            g_decoded.steps[i].operation = operation_of(g_decoded.steps[i].action, g_decoded.steps[i].source);
        if (value.count == 1) {
            const NumberStep& only = g_decoded.steps[value.first];
            value.constant = only.action == Action::Load && only.source == Source::Constant;
            value.number = value.constant ? only.constant : 0;
        }
        value.deepest = static_cast<uint32_t>(decoder.deepest());
        value.form = ValueForm::Number;
        break;
    }
    case code::Kind::Link: {
        if (cursor.peek() != code::kItemVariable) {
            // An immediate link or no value: the same bytes on every evaluation.
            build_link(cursor, value.link);
            value.form = ValueForm::Link;
            break;
        }
        const uint8_t* reference = cursor.take(code::operand::kSize9);
        if (!reference) {
            value.form = ValueForm::Link; // a cut reference gives no value
            break;
        }
        Location where = location_of(reference);
        if ((where.flags & code::kCardResident) == 0) {
            std::span<uint8_t> data = program_data_at(where.address);
            value.form = ValueForm::LinkVariable;
            value.at = data.empty() ? nullptr : data.data();
            value.available = static_cast<uint32_t>(data.size());
        }
        break; // a card object is read from its design each time
    }
    default: break;
    }
    return value;
}

// Numbers of conditions and list elements run here; a numeric assignment runs its steps in place.
[[gnu::noinline]] double run_number(const DecodedValue& value)
{
    return run_number(g_decoded.steps.data() + value.first, value.count, value.deepest);
}

// Evaluates a decoded value into `area` as evaluate() does. REQUIRES: the area holds max(n, 48) bytes.
void evaluate_value(const DecodedValue& value, uint8_t* area, size_t n, Mode mode, Use use)
{
    switch (value.form) {
    case ValueForm::Zero: clear_area(area, n, use); break;
    case ValueForm::Number:
        clear_area(area, n, use);
        store_number(area, run_number(value), mode);
        break;
    case ValueForm::Link:
        clear_area(area, n, use);
        std::memcpy(area, value.link, code::link::kSize);
        break;
    case ValueForm::LinkVariable:
        clear_area(area, std::max(n, code::link::kSize), use);
        if (value.at)
            std::memcpy(area, value.at, std::min<size_t>(code::link::kSize, value.available));
        break;
    case ValueForm::Read: evaluate(value.expression, value.limit, value.kind, area, n, mode, use); break;
    }
}

// The slots of one kind of record, made when the first record of the code is decoded.
std::vector<uint32_t>& slots_of(std::vector<uint32_t>& slots)
{
    if (slots.empty()) {
        g_decoded.code_size = program_context().code.size();
        slots.assign(std::min<size_t>(g_decoded.code_size, 0x10000), 0);
    }
    return slots;
}

// The first evaluation of an assignment record: decodes it.
[[gnu::noinline]] const DecodedValue& decode_assignment(uint16_t record)
{
    static const DecodedValue kNothing;
    std::vector<uint32_t>& slots = slots_of(g_decoded.assignment_slots);
    if (record >= slots.size())
        return kNothing; // outside the code: zeros
    if (uint32_t slot = slots[record])
        return g_decoded.assignments[slot - 1];
    DecodedValue value;
    std::span<const uint8_t> bytes = record_at(record);
    if (bytes.size() >= code::kRecordBody + code::kExpressionBody) {
        const uint8_t* expression = bytes.data() + code::kRecordBody;
        value = decode_value(expression, bytes.data() + bytes.size(), expression[code::kExpressionKind]);
    }
    g_decoded.assignments.push_back(value);
    slots[record] = static_cast<uint32_t>(g_decoded.assignments.size());
    return g_decoded.assignments.back();
}

inline const DecodedValue& decoded_assignment(uint16_t record)
{
    const std::vector<uint32_t>& slots = g_decoded.assignment_slots;
    if (record < slots.size()) {
        if (uint32_t slot = slots[record])
            return g_decoded.assignments[slot - 1];
    }
    return decode_assignment(record);
}

// The first evaluation of a condition record: decodes it.
[[gnu::noinline]] const DecodedCondition& decode_condition(uint16_t record)
{
    static const DecodedCondition kNothing;
    std::vector<uint32_t>& slots = slots_of(g_decoded.condition_slots);
    if (record >= slots.size())
        return kNothing;
    if (uint32_t slot = slots[record])
        return g_decoded.conditions[slot - 1];
    DecodedCondition condition;
    condition.first = static_cast<uint32_t>(g_decoded.clauses.size());
    std::span<const uint8_t> bytes = record_at(record);
    condition.readable = !bytes.empty();
    if (condition.readable) {
        const uint8_t* at = bytes.data() + code::kRecordBody;
        const uint8_t* end = bytes.data() + bytes.size();
        uint8_t joiner = static_cast<uint8_t>(code::Conjunction::And);
        while (end - at >= static_cast<ptrdiff_t>(code::kExpressionBody)) {
            const uint8_t* left = at;
            size_t left_length = tav::get_u16(left);
            if (left_length < code::kExpressionBody || left_length + 1 > static_cast<size_t>(end - left))
                break; // a damaged clause ends the condition
            DecodedClause clause;
            clause.kind = left[code::kExpressionKind];
            const uint8_t* right = left + left_length + 1;
            clause.comparison = right[-1];
            clause.joined_by_or = joiner != static_cast<uint8_t>(code::Conjunction::And);
            // The right expression is evaluated with the left expression's kind.
            clause.left = decode_value(left, right - 1, clause.kind);
            clause.right = decode_value(right, end, clause.kind);
            g_decoded.clauses.push_back(clause);
            size_t right_length = end - right >= 2 ? tav::get_u16(right) : 0;
            if (right_length < code::kExpressionBody || right_length >= static_cast<size_t>(end - right))
                break;
            at = right + right_length;
            joiner = *at++;
        }
    }
    condition.count = static_cast<uint32_t>(g_decoded.clauses.size() - condition.first);
    g_decoded.conditions.push_back(condition);
    slots[record] = static_cast<uint32_t>(g_decoded.conditions.size());
    return g_decoded.conditions.back();
}

inline const DecodedCondition& decoded_condition(uint16_t record)
{
    const std::vector<uint32_t>& slots = g_decoded.condition_slots;
    if (record < slots.size()) {
        if (uint32_t slot = slots[record])
            return g_decoded.conditions[slot - 1];
    }
    return decode_condition(record);
}

// Whether a clause of texts, sets, links or copies holds: both values are built in the clause areas.
[[gnu::noinline]] bool clause_of_values_holds(const DecodedClause& clause)
{
    uint8_t a[kClauseArea];
    uint8_t b[kClauseArea];
    evaluate_value(clause.left, a, kClauseArea, Mode::None, Use::Compared);
    evaluate_value(clause.right, b, kClauseArea, Mode::None, Use::Compared);
    return compare(clause.kind, clause.comparison, a, b);
}

// The 25 bytes of a link value decoded as an immediate or a link variable.
[[gnu::always_inline]] inline void link_value(const DecodedValue& value, uint8_t* link)
{
    if (value.form == ValueForm::Link) {
        std::memcpy(link, value.link, code::link::kSize);
        return;
    }
    if (value.at && value.available >= code::link::kSize) {
        std::memcpy(link, value.at, code::link::kSize);
        return;
    }
    // A link variable cut short by the end of the data segment: what there is, then zeros.
    std::memset(link, 0, code::link::kSize);
    if (value.at)
        std::memcpy(link, value.at, value.available);
}

bool is_link_form(ValueForm form) { return form == ValueForm::Link || form == ValueForm::LinkVariable; }

// The value of a body of one factor, which is loaded without the stack of run_number.
[[gnu::noinline]] double load_value(const NumberStep& step)
{
    switch (step.source) {
#define DRAVIK_LOAD_CASE(action, source)                                                                               \
    case Source::source: return source_value<Source::source>(step);
        DRAVIK_STEP_SOURCES(DRAVIK_LOAD_CASE, -)
#undef DRAVIK_LOAD_CASE
    case Source::None: break;
    }
    return 0;
}

[[gnu::always_inline]] inline double number_value(const DecodedValue& value)
{
    if (value.constant)
        return value.number;
    if (value.count == 1 && g_decoded.steps[value.first].action == Action::Load)
        return load_value(g_decoded.steps[value.first]);
    return run_number(value);
}

// Whether a clause holds. Numbers, and links that are immediates or variables, are compared without
// going through the clause areas.
[[gnu::always_inline]] inline bool clause_holds(const DecodedClause& clause)
{
    if (clause.left.form == ValueForm::Number) {
        double x = number_value(clause.left);
        double y = number_value(clause.right);
        return compare_numbers(clause.comparison, x, y);
    }
    if (is_link_form(clause.left.form) && is_link_form(clause.right.form)) {
        uint8_t a[code::link::kSize];
        uint8_t b[code::link::kSize];
        link_value(clause.left, a);
        link_value(clause.right, b);
        bool same = links_same(a, b);
        return clause.comparison == static_cast<uint8_t>(code::Comparison::Equal) ? same : !same;
    }
    return clause_of_values_holds(clause);
}

// Evaluates a value that is no number into a work area and stores its first n bytes.
[[gnu::noinline]] void assign_value(const DecodedValue& value, size_t n, Mode mode, uint8_t* destination)
{
    uint8_t area[kAssignArea];
    evaluate_value(value, area, n, mode, Use::Stored);
    if (destination && n > 0)
        std::memcpy(destination, area, n);
}

// EXPR_ASSIGN, written once for it and for the flow's assignments to variables. A number is computed
// in place: it takes at most 8 bytes, and the rest of the destination is zero.
[[gnu::always_inline]] inline void assign(
    uint16_t flags, uint16_t type, uint16_t size, uint8_t* destination, uint16_t record)
{
    size_t n = std::min<size_t>(size, kMaxCapacity);
    const DecodedValue& value = decoded_assignment(record);
    if (value.form != ValueForm::Number) {
        assign_value(value, n, mode_for(flags, type), destination);
        return;
    }
    uint8_t bytes[8] = {};
    double x = run_number(g_decoded.steps.data() + value.first, value.count, value.deepest);
    store_number(bytes, x, mode_for(flags, type));
    if (destination && n > 0) {
        std::memcpy(destination, bytes, std::min<size_t>(n, sizeof bytes));
        if (n > sizeof bytes)
            std::memset(destination + sizeof bytes, 0, n - sizeof bytes);
    }
}

} // namespace

// ---- Locations written by the resource compiler ------------------------------------------------------

uint8_t* variable_address(const Location& where, uint32_t* available) { return base_address(where, available); }

int16_t assign_variable(const Location& where, uint16_t flags, uint16_t record)
{
    uint32_t available = 0;
    uint8_t* at = base_address(where, &available);
    // A destination that the segment cannot hold whole receives nothing rather than a part.
    if (!at || available < where.size)
        return 0;
    assign(flags, where.type, where.size, at, record);
    return 1;
}

uint16_t index_value(const Location& where)
{
    Place place;
    place.type = where.type;
    place.at = base_address(where, &place.available);
    return index_of_place(place);
}

void forget_decoded_records() { g_decoded = {}; }

uint32_t list_variable_size(uint16_t type_word)
{
    switch (tav::storage_kind_of(type_word)) {
    case tav::StorageKind::Reference: return tav::list_format::kReferenceSize;
    case tav::StorageKind::Cell: return tav::list_format::kCellSize;
    default: return tav::list_format::kHeaderSize;
    }
}

ListArgument list_argument(const Location& where, const uint8_t* list, uint32_t available)
{
    ListArgument argument;
    if ((where.flags & code::kCardResident) != 0) {
        // A card's list: a list cell (detached list), or with the adjustment its header in the card.
        uint16_t storage = (where.flags & code::kAdjust) != 0 ? 2 : 1;
        argument.type_word = static_cast<uint16_t>(where.type | (storage << 8));
        argument.parameter = where.size;
    } else {
        // A list of the program's own data is a list reference, which carries its own parameter.
        argument.type_word = where.type;
        argument.parameter = available >= 3 ? tav::get_u16(list + 1) : 0;
    }
    return argument;
}

} // namespace engine

using namespace engine;

void EXPR_ASSIGN(uint16_t flags, uint16_t type, uint16_t size, void* destination, uint16_t record)
{
    assign(flags, type, size, static_cast<uint8_t*>(destination), record);
}

int16_t EXPR_ASSIGN_LIST(uint16_t type_word, uint16_t list_parameter, void* list, uint16_t index, uint16_t record)
{
    uint8_t type = static_cast<uint8_t>(type_word & 0xFF);
    // Element sizes: numbers by their width, texts up to 254 characters; other types take 8 bytes.
    size_t size = type == tav::type_code::kText ? 255 : tav::number_width(type);
    if (size == 0)
        size = 8;
    uint8_t area[kAssignArea];
    evaluate_value(decoded_assignment(record), area, size, mode_for(0, type), Use::Stored);
    return REPLACE_LIST_VAR(area, type_word, list_parameter, list, index);
}

int16_t EXPR_TEST(uint16_t record)
{
    const DecodedCondition& condition = decoded_condition(record);
    if (!condition.readable)
        return 0;
    bool result = true;
    for (uint32_t i = 0; i < condition.count; ++i) {
        const DecodedClause& clause = g_decoded.clauses[condition.first + i];
        bool holds = clause_holds(clause);
        result = clause.joined_by_or ? result || holds : result && holds;
    }
    return result ? 1 : 0;
}
