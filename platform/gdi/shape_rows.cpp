#include "platform/gdi/shape_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gdi {

RowShape rect_shape(const IntRect& box)
{
    RowShape s;
    s.top = box.top;
    for (int32_t y = box.top; y < box.bottom; ++y)
        s.rows.emplace_back(box.left, box.right - 1);
    return s;
}

namespace {

// Whether the centre of pixel (x, y) lies inside the ellipse inscribed in the box, in exact integer
// arithmetic on doubled coordinates.
bool inside_ellipse(const IntRect& box, int32_t x, int32_t y)
{
    int64_t w = box.right - box.left, h = box.bottom - box.top;
    int64_t dx = 2 * static_cast<int64_t>(x) + 1 - (box.left + box.right);
    int64_t dy = 2 * static_cast<int64_t>(y) + 1 - (box.top + box.bottom);
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

std::pair<int32_t, int32_t> ellipse_row(const IntRect& box, int32_t y)
{
    double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    double dy = (y + 0.5 - cy) / ry;
    if (std::abs(dy) > 1.0)
        return { 1, 0 };
    double half = rx * std::sqrt(1.0 - dy * dy);
    // Start from the floating estimate and settle on the exact test.
    auto first = static_cast<int32_t>(std::ceil(cx - half - 0.5));
    while (first > box.left && inside_ellipse(box, first - 1, y))
        --first;
    while (first < box.right && !inside_ellipse(box, first, y))
        ++first;
    // The ellipse is symmetric about the box's centre column.
    int32_t last = box.left + box.right - 1 - first;
    return { first, last };
}

} // namespace

RowShape ellipse_shape(const IntRect& box)
{
    RowShape s;
    s.top = box.top;
    if (box.empty())
        return s;
    for (int32_t y = box.top; y < box.bottom; ++y)
        s.rows.push_back(ellipse_row(box, y));
    return s;
}

RowShape round_rect_shape(const IntRect& box, int32_t cw, int32_t ch)
{
    cw = std::min(std::abs(cw), box.right - box.left);
    ch = std::min(std::abs(ch), box.bottom - box.top);
    if (cw < 2 || ch < 2)
        return rect_shape(box);
    // The corners are the four quarters of an ellipse in a cw x ch box.
    IntRect corner { 0, 0, cw, ch };
    RowShape s;
    s.top = box.top;
    const int32_t h = box.bottom - box.top;
    for (int32_t y = 0; y < h; ++y) {
        int32_t cy;
        if (y < ch / 2)
            cy = y;
        else if (y >= h - (ch - ch / 2))
            cy = y - (h - ch);
        else {
            s.rows.emplace_back(box.left, box.right - 1);
            continue;
        }
        auto [first, last] = ellipse_row(corner, cy);
        if (first > last) {
            s.rows.emplace_back(1, 0);
            continue;
        }
        int32_t inset = first; // the run's distance from the corner box's left edge
        s.rows.emplace_back(box.left + inset, box.right - 1 - inset);
        (void)last;
    }
    return s;
}

std::vector<Span> shape_spans(const RowShape& shape)
{
    std::vector<Span> out;
    for (size_t i = 0; i < shape.rows.size(); ++i) {
        auto [a, b] = shape.rows[i];
        if (a <= b)
            out.push_back({ shape.top + static_cast<int32_t>(i), a, b + 1 });
    }
    return out;
}

void outline_and_interior(const RowShape& shape, std::vector<Span>& outline, std::vector<Span>& interior)
{
    const size_t n = shape.rows.size();
    for (size_t i = 0; i < n; ++i) {
        auto [a, b] = shape.rows[i];
        if (a > b)
            continue;
        int32_t y = shape.top + static_cast<int32_t>(i);
        // A pixel is inside when its left and right neighbours are in this row and the pixels above
        // and below it are in the neighbouring rows.
        int32_t ia = a + 1, ib = b - 1;
        if (i == 0 || i + 1 == n) {
            ia = 1;
            ib = 0;
        } else {
            ia = std::max({ ia, shape.rows[i - 1].first, shape.rows[i + 1].first });
            ib = std::min({ ib, shape.rows[i - 1].second, shape.rows[i + 1].second });
        }
        if (ia > ib) {
            outline.push_back({ y, a, b + 1 });
            continue;
        }
        if (a < ia)
            outline.push_back({ y, a, ia });
        interior.push_back({ y, ia, ib + 1 });
        if (ib < b)
            outline.push_back({ y, ib + 1, b + 1 });
    }
}

std::vector<Span> ring_spans(const RowShape& outer, const RowShape& inner)
{
    std::vector<Span> out;
    for (size_t i = 0; i < outer.rows.size(); ++i) {
        auto [a, b] = outer.rows[i];
        if (a > b)
            continue;
        int32_t y = outer.top + static_cast<int32_t>(i);
        int32_t k = y - inner.top;
        std::pair<int32_t, int32_t> hole { 1, 0 };
        if (k >= 0 && k < static_cast<int32_t>(inner.rows.size()))
            hole = inner.rows[static_cast<size_t>(k)];
        if (hole.first > hole.second || hole.second < a || hole.first > b) {
            out.push_back({ y, a, b + 1 });
            continue;
        }
        if (a < hole.first)
            out.push_back({ y, a, hole.first });
        if (hole.second < b)
            out.push_back({ y, hole.second + 1, b + 1 });
    }
    return out;
}

namespace {

// Dash lengths in pixels, alternating on and off.
const std::vector<int32_t>& style_lengths(LineStyle style)
{
    static const std::vector<int32_t> dash { 18, 6 }, dot { 3, 3 }, dash_dot { 9, 6, 3, 6 },
        dash_dot_dot { 9, 3, 3, 3, 3, 3 }, solid { 1 };
    switch (style) {
    case LineStyle::Dash: return dash;
    case LineStyle::Dot: return dot;
    case LineStyle::DashDot: return dash_dot;
    case LineStyle::DashDotDot: return dash_dot_dot;
    default: return solid;
    }
}

void add_pixel(std::vector<Span>& spans, int32_t x, int32_t y)
{
    if (!spans.empty()) {
        Span& last = spans.back();
        if (last.y == y && last.x1 == x) {
            ++last.x1;
            return;
        }
        if (last.y == y && last.x0 == x + 1) {
            --last.x0;
            return;
        }
    }
    spans.push_back({ y, x, x + 1 });
}

} // namespace

void line_spans(int32_t x0, int32_t y0, int32_t x1, int32_t y1, LineStyle style, int32_t& phase, std::vector<Span>& on,
    std::vector<Span>& off)
{
    // A solid line along a row or a column (frames, borders, the edges of buttons: most lines drawn)
    // is its run of pixels at once, the end point left out as ever.
    if (style == LineStyle::Solid && (x0 == x1 || y0 == y1)) {
        if (y0 == y1 && x0 != x1)
            on.push_back(x0 < x1 ? Span { y0, x0, x1 } : Span { y0, x1 + 1, x0 + 1 });
        for (int32_t y = y0, step = y0 < y1 ? 1 : -1; x0 == x1 && y != y1; y += step)
            on.push_back({ y, x0, x0 + 1 });
        phase += std::abs(x1 - x0) + std::abs(y1 - y0);
        return;
    }
    const std::vector<int32_t>& lengths = style_lengths(style);
    int32_t period = 0;
    for (int32_t l : lengths)
        period += l;
    auto is_on = [&](int32_t p) {
        if (style == LineStyle::Solid)
            return true;
        p %= period;
        for (size_t i = 0; i < lengths.size(); ++i) {
            if (p < lengths[i])
                return i % 2 == 0;
            p -= lengths[i];
        }
        return true;
    };
    int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int32_t step_x = x0 < x1 ? 1 : -1, step_y = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    int32_t x = x0, y = y0;
    while (x != x1 || y != y1) {
        add_pixel(is_on(phase) ? on : off, x, y);
        ++phase;
        int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += step_x;
        }
        if (e2 <= dx) {
            err += dx;
            y += step_y;
        }
    }
}

} // namespace gdi
