// The interpreter of the expression code. It reads best in one place, like any dispatch loop: the
// cursor over a body, operand addressing, the four bodies (number, text, set, link), the comparisons,
// and the three operations at the bottom.
#include "engine/evaluator.h"

#include "engine/card_resources.h"
#include "engine/expression_format.h"
#include "engine/program_context.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/segments.h"
#include "runtime/cards/design_format.h"
#include "runtime/tavlib.h"
#include "runtime/values/list_format.h"
#include "runtime/values/type_word.h"
#include "runtime/values/value_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

constexpr size_t kAssignArea = 260;
constexpr size_t kClauseArea = 256;
constexpr size_t kMaxCapacity = 256;
constexpr size_t kScratchSize = 256;

// One text scratch area for the whole program: string-table texts and list-element texts are placed
// here while a text value is built.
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
struct Place {
    uint8_t* at = nullptr;
    uint32_t available = 0;
    uint8_t type = 0;
    uint8_t flags = 0;
    uint16_t size = 0;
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

double number_at(const Place& place)
{
    if (!place.at)
        return 0;
    switch (place.type) {
    case tav::type_code::kBillion:
        return place.available >= 4 ? tav::get_i32(place.at) : 0;
    case tav::type_code::k32767:
        return place.available >= 2 ? tav::get_i16(place.at) : 0;
    case tav::type_code::kDecimal:
        return place.available >= 8 ? tav::get_f64(place.at) : 0;
    case tav::type_code::kByte:
        return place.available >= 1 ? static_cast<int8_t>(place.at[0]) : 0;
    default:
        return 0; // texts, check boxes and links are not numbers
    }
}

uint16_t index_of_place(const Place& place)
{
    if (!place.at)
        return 0;
    switch (place.type) {
    case tav::type_code::kBillion:
        return place.available >= 4 ? static_cast<uint16_t>(tav::get_u32(place.at)) : 0;
    case tav::type_code::k32767:
        return place.available >= 2 ? tav::get_u16(place.at) : 0;
    case tav::type_code::kDecimal:
        return place.available >= 8 ? static_cast<uint16_t>(truncated_bits(tav::get_f64(place.at))) : 0;
    case tav::type_code::kByte:
        return place.available >= 1 ? static_cast<uint16_t>(static_cast<int8_t>(place.at[0])) : 0;
    default:
        return 0;
    }
}

// The card design last resolved in this evaluation. Nothing frees or moves a design while an
// expression is evaluated, so one lookup of the segment table serves every operand of that card;
// each of the three operations forgets it when it starts.
struct ResolvedDesign {
    FarPtr far = 0;
    uint8_t* base = nullptr;
    uint32_t available = 0;
};
ResolvedDesign g_design;

void begin_evaluation() { g_design = {}; }

const ResolvedDesign& resolve_design(FarPtr far)
{
    if (far != 0 && far == g_design.far)
        return g_design;
    g_design = {};
    kernel::SegmentInfo segment = kernel::segment_of_selector(selector_of(far));
    if (segment.first_selector == 0 || segment.kind != kernel::SegmentKind::Data)
        return g_design;
    uint32_t delta = static_cast<uint32_t>(selector_of(far) - segment.first_selector) * kernel::kSegmentSpan + offset_of(far);
    if (delta >= segment.size)
        return g_design;
    g_design.far = far;
    g_design.base = static_cast<uint8_t*>(segment.base) + delta;
    g_design.available = segment.size - delta;
    return g_design;
}

uint8_t* base_address(const Location& where, uint32_t* available)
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
    FarPtr design = tav::get_u32(record.data() + card_resource::kAddress);
    if (design == 0) {
        LOAD_CARD_DESIGN(record.data());
        design = tav::get_u32(record.data() + card_resource::kAddress);
    }
    const ResolvedDesign& resolved = resolve_design(design);
    if (where.design_offset >= resolved.available)
        return nullptr;
    *available = resolved.available - where.design_offset;
    return resolved.base + where.design_offset;
}

uint16_t read_index(Cursor& cursor);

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
    place.at = base_address(where, &place.available);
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
    place.available = element ? kernel::bytes_after(kernel::far_of(element)) : 0;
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
    case code::kImmediate32:
        return static_cast<uint16_t>(tav::get_u32(value));
    case code::kImmediate16:
        return tav::get_u16(value);
    case code::kImmediateDouble:
        return static_cast<uint16_t>(truncated_bits(tav::get_f64(value)));
    case code::kImmediate8:
        return static_cast<uint16_t>(static_cast<int8_t>(value[0]));
    default:
        return 0;
    }
}

// ---- Numeric bodies ------------------------------------------------------------------------------

double sequence(Cursor& cursor);

double immediate(Cursor& cursor, uint8_t type)
{
    const uint8_t* value = cursor.take(code::immediate_width(type));
    if (!value)
        return 0;
    switch (type) {
    case code::kImmediate32:
        return tav::get_i32(value);
    case code::kImmediate16:
        return tav::get_i16(value);
    case code::kImmediateDouble:
        return tav::get_f64(value);
    default:
        return static_cast<int8_t>(value[0]);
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

double factor(Cursor& cursor)
{
    bool negate = false;
    uint8_t first = cursor.peek();
    if (first == static_cast<uint8_t>(code::Operator::Add) || first == static_cast<uint8_t>(code::Operator::Subtract)) {
        negate = first == static_cast<uint8_t>(code::Operator::Subtract);
        cursor.next();
        first = cursor.peek();
    }
    double value = 0;
    switch (first) {
    case code::kFactorVariable:
    case code::kFactorListElement:
        // The form byte is the first byte of the operand reference.
        value = number_at(locate(cursor));
        break;
    case code::kImmediate32:
    case code::kImmediate16:
    case code::kImmediateDouble:
    case code::kImmediate8:
        cursor.next();
        value = immediate(cursor, first);
        break;
    case code::kFactorFunction: {
        cursor.next();
        uint8_t number = cursor.next();
        value = apply_function(number, sequence(cursor));
        break;
    }
    case code::kFactorGroup:
        cursor.next();
        value = sequence(cursor);
        break;
    default:
        cursor.next(); // a byte outside the table is a factor of 0
        break;
    }
    return negate ? -value : value;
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

bool is_multiplicative(uint8_t op)
{
    return op == static_cast<uint8_t>(code::Operator::Multiply) || op == static_cast<uint8_t>(code::Operator::Divide);
}

// One operator and its factor applied to v; a multiply or divide first takes one following power.
double apply_one(Cursor& cursor, double v)
{
    uint8_t op = operator_byte(cursor);
    double r = factor(cursor);
    if (is_multiplicative(op) && next_is_power(cursor))
        r = apply_one(cursor, r);
    return code::is_operator(op) ? combine(op, v, r) : v;
}

// A sequence of factors and operators up to the first byte that is no operator (consumed). An add or
// subtract binds one following product, quotient or power to its right operand, a multiply or divide
// one following power; everything else associates from the left.
double sequence(Cursor& cursor)
{
    double acc = factor(cursor);
    while (cursor.remaining()) {
        uint8_t op = operator_byte(cursor);
        if (!code::is_operator(op))
            break;
        double r = factor(cursor);
        if (op == static_cast<uint8_t>(code::Operator::Add) || op == static_cast<uint8_t>(code::Operator::Subtract)) {
            if (next_is(cursor, code::Operator::Multiply, code::Operator::Divide, code::Operator::Power))
                r = apply_one(cursor, r);
        } else if (is_multiplicative(op)) {
            if (next_is_power(cursor))
                r = apply_one(cursor, r);
        }
        acc = combine(op, acc, r);
    }
    return acc;
}

// ---- Text, set and link bodies ----------------------------------------------------------------------

// The text of a list element in the scratch area: up to the first carriage return, line feed or zero,
// at most 255 bytes; a tab mark and its word, and an embedded object's 34 bytes, are whole units that
// are taken only while they fit. Returns the length.
size_t element_text_to_scratch(const Place& place)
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
        std::memcpy(g_scratch + n, place.at + n, unit);
        n += unit;
    }
    g_scratch[n] = '\0';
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
            source = reinterpret_cast<const uint8_t*>(g_scratch);
            available = place.at ? element_text_to_scratch(place) : 0;
        } else if (item == code::kItemString) {
            cursor.next();
            const uint8_t* string = cursor.take(3);
            if (!string)
                break;
            LoadString(program_context().instance, tav::get_u16(string + 1), g_scratch, static_cast<int16_t>(kScratchSize));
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

// The expression at `expression` (bounded by `limit`), evaluated with `kind` into `area`: the first n
// bytes are zeroed and the value stored by the conversion mode. REQUIRES: the area holds at least
// max(n, 32) bytes.
// A clause's comparison reads at most this many bytes of a value (a 48-byte copy); a text ends at the
// zero it is given.
constexpr size_t kComparedBytes = 48;

enum class Use : uint8_t {
    Stored,   // all n bytes are copied to a destination: zero them all
    Compared, // only what a comparison reads must be zero
};

void evaluate(const uint8_t* expression, const uint8_t* limit, uint8_t kind, uint8_t* area, size_t n, Mode mode,
              Use use = Use::Stored)
{
    std::memset(area, 0, use == Use::Stored ? n : std::min(n, kComparedBytes));
    size_t length = limit - expression >= 2 ? tav::get_u16(expression) : 0;
    const uint8_t* end = expression + std::min<size_t>(length, static_cast<size_t>(limit - expression));
    Cursor cursor(expression + code::kExpressionBody, end);
    switch (static_cast<code::Kind>(kind)) {
    case code::Kind::Number:
    case code::Kind::NumberAlt: {
        double x = sequence(cursor);
        if (mode == Mode::Narrow)
            tav::put_u16(area, static_cast<uint16_t>(truncated_bits(x)));
        else if (mode == Mode::Wide)
            tav::put_u32(area, static_cast<uint32_t>(truncated_bits(x)));
        else
            tav::put_f64(area, x);
        break;
    }
    case code::Kind::Text:
        build_text(cursor, area, n);
        break;
    case code::Kind::Copy8:
        copy_operand(cursor, area, 8);
        break;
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
    case code::Kind::Link:
        build_link(cursor, area);
        break;
    case code::Kind::Copy48:
        copy_operand(cursor, area, 48);
        break;
    default:
        break; // kinds without a value leave the area zero
    }
}

Mode mode_for(uint16_t flags, uint16_t type)
{
    switch (type) {
    case tav::type_code::kBillion:
        return Mode::Wide;
    case tav::type_code::k32767:
    case tav::type_code::kByte:
        return Mode::Narrow;
    case tav::type_code::kCheckBox:
        return (flags & 1) != 0 ? Mode::None : Mode::Narrow;
    default:
        return Mode::None;
    }
}

// ---- Comparisons -------------------------------------------------------------------------------------

bool is_code(uint8_t value, code::Comparison comparison) { return value == static_cast<uint8_t>(comparison); }

bool same_text_ignoring_case(const char* a, const char* b)
{
    auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; };
    for (;; ++a, ++b) {
        if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b)))
            return false;
        if (*a == 0)
            return true;
    }
}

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
                            reinterpret_cast<const char*>(b + code::link::kCardName), code::link::kCardNameSize) == 0;
    }
    if (sub == code::kLinkMenu)
        return na == nb;
    return true;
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
        bool same = same_text_ignoring_case(ta, tb);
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
    default: {
        double x = tav::get_f64(a);
        double y = tav::get_f64(b);
        // A value that is not a number is neither less nor greater: it compares as equal.
        if (x < y)
            return comparison == 19 || comparison == 20 || comparison == 21;
        if (x > y)
            return comparison == 19 || comparison == 22 || comparison == 23;
        return comparison == 18 || comparison == 21 || comparison == 23;
    }
    }
}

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

void evaluate_assignment(uint16_t record, uint8_t* area, size_t n, Mode mode)
{
    std::span<const uint8_t> bytes = record_at(record);
    if (bytes.size() < code::kRecordBody + code::kExpressionBody) {
        std::memset(area, 0, n);
        return;
    }
    const uint8_t* expression = bytes.data() + code::kRecordBody;
    evaluate(expression, bytes.data() + bytes.size(), expression[code::kExpressionKind], area, n, mode);
}

} // namespace

// ---- Locations written by the resource compiler ------------------------------------------------------

uint8_t* variable_address(const Location& where, uint32_t* available)
{
    begin_evaluation();
    return base_address(where, available);
}

uint16_t index_value(const Location& where)
{
    begin_evaluation();
    Place place;
    place.type = where.type;
    place.at = base_address(where, &place.available);
    return index_of_place(place);
}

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
    begin_evaluation();
    uint8_t area[kAssignArea];
    size_t n = std::min<size_t>(size, kMaxCapacity);
    evaluate_assignment(record, area, n, mode_for(flags, type));
    if (destination && n > 0)
        std::memcpy(destination, area, n);
}

int16_t EXPR_ASSIGN_LIST(uint16_t type_word, uint16_t list_parameter, void* list, uint16_t index, uint16_t record)
{
    begin_evaluation();
    uint8_t type = static_cast<uint8_t>(type_word & 0xFF);
    // Element sizes: numbers by their width, texts up to 254 characters; other types take 8 bytes.
    size_t size = type == tav::type_code::kText ? 255 : tav::number_width(type);
    if (size == 0)
        size = 8;
    uint8_t area[kAssignArea];
    evaluate_assignment(record, area, size, mode_for(0, type));
    return REPLACE_LIST_VAR(area, type_word, list_parameter, list, index);
}

int16_t EXPR_TEST(uint16_t record)
{
    begin_evaluation();
    std::span<const uint8_t> bytes = record_at(record);
    if (bytes.empty())
        return 0;
    const uint8_t* at = bytes.data() + code::kRecordBody;
    const uint8_t* end = bytes.data() + bytes.size();
    bool result = true;
    uint8_t joiner = static_cast<uint8_t>(code::Conjunction::And);
    uint8_t a[kClauseArea];
    uint8_t b[kClauseArea];
    while (end - at >= static_cast<ptrdiff_t>(code::kExpressionBody)) {
        const uint8_t* left = at;
        size_t left_length = tav::get_u16(left);
        if (left_length < code::kExpressionBody || left_length + 1 > static_cast<size_t>(end - left))
            break; // a damaged clause ends the condition
        uint8_t kind = left[code::kExpressionKind];
        const uint8_t* right = left + left_length + 1;
        uint8_t comparison = right[-1];
        evaluate(left, right - 1, kind, a, kClauseArea, Mode::None, Use::Compared);
        evaluate(right, end, kind, b, kClauseArea, Mode::None, Use::Compared);
        bool c = compare(kind, comparison, a, b);
        result = joiner == static_cast<uint8_t>(code::Conjunction::And) ? result && c : result || c;
        size_t right_length = end - right >= 2 ? tav::get_u16(right) : 0;
        if (right_length < code::kExpressionBody || right_length >= static_cast<size_t>(end - right))
            break;
        at = right + right_length;
        joiner = *at++;
    }
    return result ? 1 : 0;
}
