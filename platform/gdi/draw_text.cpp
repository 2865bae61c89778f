// Formatted text (DrawText): line breaks, word wrapping, tab expansion, prefix characters, alignment
// within a rectangle, and measuring the rectangle the text needs.
#include "platform/gdi/text_output.h"

#include <cstring>

using namespace gdi;

namespace {

// One line as shown: its characters (prefix marks removed) and the position of the underlined one.
struct Line {
    std::string text;
    int32_t underline = -1;
    int32_t width = 0;
};

struct Layout {
    RealizedFont& font;
    UINT format;
    int32_t tab;       // pixels between tab stops
    int32_t max_width; // the rectangle's width (for word breaking)

    int32_t width_of(const std::string& s) const
    {
        if (format & DT_EXPANDTABS)
            return tabbed_width(font, s.data(), s.size(), {}, tab);
        return font.text_width(s.data(), s.size());
    }
};

// Removes the prefix marks: "&x" underlines x, "&&" is one "&".
Line strip_prefix(const std::string& raw, bool prefixes)
{
    Line line;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (prefixes && raw[i] == '&' && i + 1 < raw.size()) {
            ++i;
            if (raw[i] != '&' && line.underline < 0)
                line.underline = static_cast<int32_t>(line.text.size());
        } else if (prefixes && raw[i] == '&') {
            continue; // a lone mark at the end shows nothing
        }
        line.text.push_back(raw[i]);
    }
    return line;
}

// Splits a paragraph into lines no wider than the rectangle, breaking after spaces. A word wider than
// the rectangle stays whole on its own line. Spaces at a break are dropped.
std::vector<std::string> wrap(const Layout& l, const std::string& paragraph)
{
    std::vector<std::string> lines;
    const bool prefixes = !(l.format & DT_NOPREFIX);
    size_t start = 0;
    while (true) {
        size_t end = start, last_fit = std::string::npos;
        while (end < paragraph.size()) {
            size_t word_end = paragraph.find(' ', end);
            if (word_end == std::string::npos)
                word_end = paragraph.size();
            std::string candidate = paragraph.substr(start, word_end - start);
            if (l.width_of(strip_prefix(candidate, prefixes).text) > l.max_width && last_fit != std::string::npos)
                break;
            last_fit = word_end;
            end = word_end;
            while (end < paragraph.size() && paragraph[end] == ' ')
                ++end;
            if (end == word_end)
                break;
        }
        if (last_fit == std::string::npos)
            last_fit = paragraph.size();
        lines.push_back(paragraph.substr(start, last_fit - start));
        start = last_fit;
        while (start < paragraph.size() && paragraph[start] == ' ')
            ++start;
        if (start >= paragraph.size())
            break;
    }
    return lines;
}

} // namespace

int16_t DrawText(HDC hdc, const char* text, int16_t count, RECT* rect, UINT format)
{
    DeviceContext* dc = find_dc(hdc);
    if (!dc || !text || !rect)
        return 0;
    RealizedFont* font = dc->font().font();
    if (!font)
        return 0;
    // With DT_TABSTOP the high byte is the number of characters between tab stops, not flags.
    int32_t tab_chars = 8;
    if (format & DT_TABSTOP) {
        tab_chars = (format >> 8) & 0xFF;
        format &= 0xFF;
    }
    const TEXTMETRIC& tm = font->metrics();
    const size_t n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    const std::string all(text, n);
    const int32_t line_height = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    Layout layout { *font, format, std::max<int32_t>(1, tab_chars) * std::max<int16_t>(1, tm.tmAveCharWidth),
        rect->right - rect->left };
    const bool prefixes = !(format & DT_NOPREFIX);

    // Paragraphs end at a carriage return or line feed; the pair CR LF or LF CR is one break.
    std::vector<std::string> raw_lines;
    if (format & DT_SINGLELINE) {
        raw_lines.push_back(all);
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= n; ++i) {
            if (i < n && all[i] != '\r' && all[i] != '\n')
                continue;
            std::string paragraph = all.substr(start, i - start);
            if (format & DT_WORDBREAK) {
                for (std::string& piece : wrap(layout, paragraph))
                    raw_lines.push_back(std::move(piece));
            } else {
                raw_lines.push_back(std::move(paragraph));
            }
            if (i < n && i + 1 < n && (all[i + 1] == '\r' || all[i + 1] == '\n') && all[i + 1] != all[i])
                ++i;
            start = i + 1;
            if (i + 1 == n)
                break; // a break at the very end starts no further line
        }
    }
    std::vector<Line> lines;
    int32_t widest = 0;
    for (const std::string& raw : raw_lines) {
        Line line = strip_prefix(raw, prefixes);
        line.width = layout.width_of(line.text);
        widest = std::max(widest, line.width);
        lines.push_back(std::move(line));
    }
    const int32_t height = static_cast<int32_t>(lines.size()) * line_height;

    if (format & DT_CALCRECT) {
        rect->right = static_cast<int16_t>(rect->left + widest);
        rect->bottom = static_cast<int16_t>(rect->top + height);
        return static_cast<int16_t>(height);
    }

    int32_t y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - line_height) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - line_height;
    }
    std::optional<IntRect> clip;
    if (!(format & DT_NOCLIP))
        clip = dc->surface_rect(rect->left, rect->top, rect->right, rect->bottom);
    for (const Line& line : lines) {
        int32_t x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - line.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - line.width;
        std::vector<int32_t> xs;
        tabbed_width(*font, line.text.data(), line.text.size(), {}, (format & DT_EXPANDTABS) ? layout.tab : 0, &xs);
        std::string shown = line.text;
        std::vector<int16_t> dx(shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] == '\t' && (format & DT_EXPANDTABS))
                shown[i] = ' ';
            dx[i] = static_cast<int16_t>(xs[i + 1] - xs[i]);
        }
        TextPiece piece;
        piece.left = dc->sx(x);
        piece.top = dc->sy(y);
        piece.text = shown.data();
        piece.count = shown.size();
        piece.dx = dx.data();
        piece.fill_background = dc->state.bk_mode == OPAQUE;
        piece.clip = clip;
        if (line.underline >= 0) {
            size_t u = static_cast<size_t>(line.underline);
            piece.underline_from = piece.left + xs[u];
            piece.underline_to = piece.left + xs[u + 1];
        }
        output_text(*dc, *font, piece);
        y += line_height;
    }
    return static_cast<int16_t>(height);
}
