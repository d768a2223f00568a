// The lettering of the game's pictures: our own stroke letters.
//
// Features: capitals, digits and a few signs drawn as lines on a grid six
// units wide and ten high, with 45-degree chamfers in place of curves, so the
// titles, banners and hints of every picture share one geometric hand. A text
// becomes one shape (raster_paint.h) that can be filled, inked, lit and made
// to glow like any other.
//
// Dependencies: raster_paint.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "raster_paint.h"

namespace raster {

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// One letter: the lines that draw it, each a run of grid points.
using Glyph = std::vector<std::vector<Vec>>;

// How a text is set.
struct TextStyle {
    double unit = 4.0;    // pixels per grid unit: a letter is 6 units wide, 10 high
    double stroke = 1.4;  // line width in grid units
    double gap = 2.6;     // space between letters in grid units
    double slant = 0.0;   // forward lean: horizontal units per unit of height
};

// ---------------------------------------------------------------------------
// Letters
// ---------------------------------------------------------------------------

inline Glyph glyphFor(char ch) {
    switch (ch) {
        case 'A':
            return {{{0, 10}, {0, 2}, {2, 0}, {4, 0}, {6, 2}, {6, 10}}, {{0, 6}, {6, 6}}};
        case 'B':
            return {{{0, 5},
                     {4.5, 5},
                     {6, 3.5},
                     {6, 1.5},
                     {4.5, 0},
                     {0, 0},
                     {0, 10},
                     {4.5, 10},
                     {6, 8.5},
                     {6, 6.5},
                     {4.5, 5}}};
        case 'C':
            return {{{6, 0}, {2, 0}, {0, 2}, {0, 8}, {2, 10}, {6, 10}}};
        case 'D':
            return {{{0, 0}, {4, 0}, {6, 2}, {6, 8}, {4, 10}, {0, 10}, {0, 0}}};
        case 'E':
            return {{{6, 0}, {0, 0}, {0, 10}, {6, 10}}, {{0, 5}, {4.5, 5}}};
        case 'F':
            return {{{6, 0}, {0, 0}, {0, 10}}, {{0, 5}, {4.5, 5}}};
        case 'G':
            return {{{6, 0}, {2, 0}, {0, 2}, {0, 8}, {2, 10}, {6, 10}, {6, 5.5}, {3.5, 5.5}}};
        case 'H':
            return {{{0, 0}, {0, 10}}, {{6, 0}, {6, 10}}, {{0, 5}, {6, 5}}};
        case 'I':
            return {{{3, 0}, {3, 10}}, {{1, 0}, {5, 0}}, {{1, 10}, {5, 10}}};
        case 'J':
            return {{{6, 0}, {6, 8}, {4, 10}, {2, 10}, {0, 8}}};
        case 'K':
            return {{{0, 0}, {0, 10}}, {{6, 0}, {1.5, 5}, {6, 10}}, {{0, 5}, {1.5, 5}}};
        case 'L':
            return {{{0, 0}, {0, 10}, {6, 10}}};
        case 'M':
            return {{{0, 10}, {0, 0}, {3, 4.5}, {6, 0}, {6, 10}}};
        case 'N':
            return {{{0, 10}, {0, 0}, {6, 10}, {6, 0}}};
        case 'O':
            return {{{2, 0}, {4, 0}, {6, 2}, {6, 8}, {4, 10}, {2, 10}, {0, 8}, {0, 2}, {2, 0}}};
        case 'P':
            return {{{0, 10}, {0, 0}, {4.5, 0}, {6, 1.5}, {6, 4}, {4.5, 5.5}, {0, 5.5}}};
        case 'Q':
            return {{{2, 0}, {4, 0}, {6, 2}, {6, 8}, {4, 10}, {2, 10}, {0, 8}, {0, 2}, {2, 0}},
                    {{3.5, 7.5}, {6.3, 10.3}}};
        case 'R':
            return {{{0, 10}, {0, 0}, {4.5, 0}, {6, 1.5}, {6, 4}, {4.5, 5.5}, {0, 5.5}}, {{3, 5.5}, {6, 10}}};
        case 'S':
            return {{{6, 0},
                     {1.5, 0},
                     {0, 1.5},
                     {0, 3.5},
                     {1.5, 5},
                     {4.5, 5},
                     {6, 6.5},
                     {6, 8.5},
                     {4.5, 10},
                     {0, 10}}};
        case 'T':
            return {{{0, 0}, {6, 0}}, {{3, 0}, {3, 10}}};
        case 'U':
            return {{{0, 0}, {0, 8}, {2, 10}, {4, 10}, {6, 8}, {6, 0}}};
        case 'V':
            return {{{0, 0}, {3, 10}, {6, 0}}};
        case 'W':
            return {{{0, 0}, {1.3, 10}, {3, 4.5}, {4.7, 10}, {6, 0}}};
        case 'X':
            return {{{0, 0}, {6, 10}}, {{6, 0}, {0, 10}}};
        case 'Y':
            return {{{0, 0}, {3, 5}, {6, 0}}, {{3, 5}, {3, 10}}};
        case 'Z':
            return {{{0, 0}, {6, 0}, {0, 10}, {6, 10}}};
        case '0':
            return {{{2, 0}, {4, 0}, {6, 2}, {6, 8}, {4, 10}, {2, 10}, {0, 8}, {0, 2}, {2, 0}},
                    {{4.2, 3}, {1.8, 7}}};
        case '1':
            return {{{1, 2}, {3, 0}, {3, 10}}, {{1, 10}, {5, 10}}};
        case '2':
            return {{{0, 2}, {2, 0}, {4, 0}, {6, 2}, {6, 4}, {0, 10}, {6, 10}}};
        case '3':
            return {{{0, 0}, {6, 0}, {3, 4}, {4, 4}, {6, 6}, {6, 8}, {4, 10}, {2, 10}, {0, 8}}};
        case '4':
            return {{{4.5, 10}, {4.5, 0}, {0, 7}, {6, 7}}};
        case '5':
            return {{{6, 0}, {0, 0}, {0, 4.5}, {4, 4.5}, {6, 6.5}, {6, 8}, {4, 10}, {0, 10}}};
        case '6':
            return {{{5, 0}, {2, 0}, {0, 2}, {0, 8}, {2, 10}, {4, 10}, {6, 8}, {6, 6.5}, {4, 4.5}, {0, 4.5}}};
        case '7':
            return {{{0, 0}, {6, 0}, {2, 10}}};
        case '8':
            return {
                {{1.5, 0}, {4.5, 0}, {6, 1.5}, {6, 3.5}, {4.5, 5}, {1.5, 5}, {0, 3.5}, {0, 1.5}, {1.5, 0}},
                {{1.5, 5}, {4.5, 5}, {6, 6.5}, {6, 8.5}, {4.5, 10}, {1.5, 10}, {0, 8.5}, {0, 6.5}, {1.5, 5}}};
        case '9':
            return {{{6, 5.5}, {2, 5.5}, {0, 3.5}, {0, 2}, {2, 0}, {4, 0}, {6, 2}, {6, 8}, {4, 10}, {1, 10}}};
        case ':':
            return {{{3, 2.5}, {3, 2.5}}, {{3, 7.5}, {3, 7.5}}};
        case '.':
            return {{{3, 10}, {3, 10}}};
        case '-':
            return {{{1, 5}, {5, 5}}};
        case '+':
            return {{{0.5, 5}, {5.5, 5}}, {{3, 2.5}, {3, 7.5}}};
        case '/':
            return {{{5, 0}, {1, 10}}};
        case '!':
            return {{{3, 0}, {3, 6.5}}, {{3, 10}, {3, 10}}};
        default:
            return {};
    }
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

// Width in pixels of a set text, from the left edge of its first letter's
// grid to the right edge of its last.
inline double textWidth(std::string_view text, const TextStyle& st) {
    if (text.empty()) return 0.0;
    return (text.size() * 6.0 + (text.size() - 1) * st.gap) * st.unit;
}

// The text as one shape, its grid's top-left corner at `topLeft`.
inline Shape textShape(std::string_view text, Vec topLeft, const TextStyle& st) {
    std::vector<Shape> parts;
    const double width = st.stroke * st.unit;
    for (size_t i = 0; i < text.size(); ++i) {
        const double left = i * (6.0 + st.gap);
        for (const auto& line : glyphFor(text[i])) {
            std::vector<Vec> pts;
            for (const Vec& g : line) {
                const double gx = left + g.x + (10.0 - g.y) * st.slant;
                pts.push_back({topLeft.x + gx * st.unit, topLeft.y + g.y * st.unit});
            }
            if (pts.size() == 1) pts.push_back(pts[0]);
            // A dot is a touch bolder than a line, or it reads smaller.
            const bool dot = pts.size() == 2 && pts[0].x == pts[1].x && pts[0].y == pts[1].y;
            parts.push_back(polyline(pts, dot ? width * 1.35 : width));
        }
    }
    if (parts.empty()) return disc(topLeft, -1.0);
    return unionOf(parts);
}

// The text as one shape, centred on `centre`.
inline Shape textCentred(std::string_view text, Vec centre, const TextStyle& st) {
    const double w = textWidth(text, st) + 10.0 * st.slant * st.unit;
    return textShape(text, {centre.x - w * 0.5, centre.y - 5.0 * st.unit}, st);
}

}  // namespace raster
