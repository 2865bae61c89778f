// Reading a date typed as text: three parts in the caller's order, each preceded by any characters
// that are neither letters nor digits; months as numbers or by the first three letters of their names.
#include "routines/std/date_reading.h"

namespace baslib {

namespace {

constexpr const char* kShortMonths[12]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
constexpr int kMonthLengths[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
constexpr int kLongestMonthWord = 9; // a word of ten or more letters names no month
constexpr int kYearDigits = 4;
constexpr int32_t kHighestYearRead = 3276;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

class DateText {
public:
    explicit DateText(const char* text) : m_p(text) { }

    void skip_separators()
    {
        while (*m_p && !is_digit(*m_p) && !is_letter(*m_p))
            ++m_p;
    }

    // A run of digits as an unsigned 16-bit number; reading stops before a digit that would overflow.
    // -1 when there is no digit.
    int32_t number()
    {
        if (!is_digit(*m_p))
            return -1;
        uint32_t value = 0;
        while (is_digit(*m_p)) {
            uint32_t next = value * 10 + static_cast<uint32_t>(*m_p - '0');
            if (next > 0xFFFF)
                break;
            value = next;
            ++m_p;
        }
        return static_cast<int32_t>(value);
    }

    int32_t day()
    {
        skip_separators();
        int32_t d = number();
        return d >= 1 && d <= 31 ? d : 0;
    }

    int32_t month()
    {
        skip_separators();
        if (is_digit(*m_p)) {
            int32_t m = number();
            return m >= 1 && m <= 12 ? m : 0;
        }
        int letters = 0;
        while (is_letter(m_p[letters]))
            ++letters;
        if (letters < 3 || letters > kLongestMonthWord)
            return 0;
        char key[3] = { upper(m_p[0]), lower(m_p[1]), lower(m_p[2]) };
        m_p += letters;
        for (int i = 0; i < 12; ++i)
            if (key[0] == kShortMonths[i][0] && key[1] == kShortMonths[i][1] && key[2] == kShortMonths[i][2])
                return i + 1;
        return 0;
    }

    // Up to four digits; the character after them is taken too. Two-digit years are in the 1900s.
    int32_t year()
    {
        skip_separators();
        if (!is_digit(*m_p))
            return 0;
        int32_t value = 0;
        for (int i = 0; i < kYearDigits && is_digit(*m_p); ++i, ++m_p)
            value = value * 10 + (*m_p - '0');
        if (*m_p)
            ++m_p;
        if (value > kHighestYearRead)
            return 0;
        return value < 100 ? value + 1900 : value;
    }

private:
    const char* m_p;
};

} // namespace

DateRead read_date_text(const char* text, uint8_t order)
{
    DateRead read;
    if (text == nullptr)
        return read;
    DateText t(text);
    CivilDate& d = read.date;
    if (order == 1) {
        d.month = t.month();
        d.day = d.month ? t.day() : 0;
        d.year = d.day ? t.year() : 0;
    } else if (order == 3) {
        d.year = t.year();
        d.month = d.year ? t.month() : 0;
        d.day = d.month ? t.day() : 0;
    } else {
        d.day = t.day();
        d.month = d.day ? t.month() : 0;
        d.year = d.month ? t.year() : 0;
    }
    read.parts_read = d.day != 0 && d.month != 0 && d.year != 0;
    if (!read.parts_read)
        return read;
    int length = kMonthLengths[d.month - 1];
    read.valid = d.day <= length || (d.month == 2 && d.day == 29 && d.year % 4 == 0);
    return read;
}

} // namespace baslib
