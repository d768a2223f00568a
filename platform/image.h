// A picture as the platform keeps it. The game only ever holds one by its
// handle (ImageRef in platform.h) and hands it back to the drawing calls and
// the picture test; the platform's sources and the tests look inside.
//
// Relies on: nothing but the standard library. images.cpp fills in the
// rasterizer's forms (raster.h says how they are read); draw_picture.cpp and
// collide.cpp read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A box holding every texel that is not clear: columns left to right and rows
// top to bottom, the right and bottom ones excluded; all 0 for a clear
// picture. Drawing leaves out the screen pixels whose samples read only texels
// outside it (sparks, glyphs, sprites with wide clear margins). Margins too
// thin to be worth clipping to stay inside the box.
struct TexelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TexelBox&) const = default;
};

struct Image {
    std::string name;  // the locator it was loaded from
    int width = 0;
    int height = 0;
    float handleX = 0;  // the point placed on the drawing position
    float handleY = 0;
    // Smoothed (bilinear) when drawn scaled or turned; FILTEREDIMAGE at load.
    bool filtered = true;

    // Pixels handed in, row by row, 4 bytes each: R, G, B, A (straight
    // alpha). Loading (or the first draw of a picture built by hand) turns
    // them into the forms below and empties this: a picture is kept once.
    std::vector<std::uint8_t> rgba;

    // --- The rasterizer's forms, made at load --------------------------------
    // The pixels as the rasterizer draws them and the picture test reads
    // their alpha: premultiplied, packed 0xAARRGGBB, with a one-texel border
    // repeating the edge, (width + 2) x (height + 2).
    std::vector<std::uint32_t> premultiplied;
    // Each row's clear, solid and translucent runs, so that big layers skip
    // their clear areas and copy solid ones: row y's runs are
    // runs[runStart[y]] up to runs[runStart[y + 1]] (height + 1 entries).
    std::vector<std::uint32_t> runStart;
    std::vector<std::uint32_t> runs;
    // The box outside which every texel is clear.
    TexelBox footprint;
    // Where a smoothed picture's clear areas are: one byte per cell of the
    // bordered copy (raster.h, kClearCell).
    std::vector<std::uint8_t> clearMap;
};
