// The picture test: whether two pictures overlap in some pixel where both
// are solid.
//
// Features: ImagesCollide places both pictures exactly as drawing them would
// (held at their handles, under the scale and rotation set for drawing) and
// walks their pixels with the rasterizer's own QuadScan, row by row over the
// rows both cover and the columns both rows share, with no clipping to the
// window. A pixel takes the texel under its centre; a texel counts at alpha
// 128 or more. It reads the alpha of the pictures' own (premultiplied)
// pixels, never the screen; the colour and alpha set for drawing play no
// part. Pictures whose bounding boxes do not meet are rejected before any
// walk, which never changes a result.
//
// Since it never reads the frame, it does not wait for the drawing calls
// still recorded; it has them painted first only when it prepares anew a
// picture that they read.
//
// Relies on: raster.h (placeImage, QuadScan; quad.cpp), internal.h
// (finishDrawing).
#include <algorithm>
#include <cmath>

#include "internal.h"
#include "raster.h"

namespace {

using platform_internal::Quad;
using platform_internal::QuadRow;

// The pixels a quad can touch: rows [top, bottom), columns [left, right].
struct PixelBox {
    int top, bottom, left, right;
};

PixelBox boxOf(const Quad& quad) {
    double minX = quad.corner[0].x, maxX = minX, minY = quad.corner[0].y, maxY = minY;
    for (const auto& corner : quad.corner) {
        minX = std::min(minX, corner.x), maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y), maxY = std::max(maxY, corner.y);
    }
    return {static_cast<int>(minY), static_cast<int>(maxY), static_cast<int>(minX), static_cast<int>(maxX)};
}

// Whether the texel under the centre of column c of this row is solid.
bool solidAt(const Image& image, const QuadRow& row, int c) {
    const double u = row.uAt(c), v = row.vAt(c);
    // The point held inside the picture.
    const int i = u < 0 ? 0 : (u >= image.width ? image.width - 1 : static_cast<int>(u));
    const int j = v < 0 ? 0 : (v >= image.height ? image.height - 1 : static_cast<int>(v));
    return platform_internal::premultipliedRow(image, j)[i] >> 24 >= 128;
}

bool usable(const ImageRef& image, int frame) {
    // Every picture has the one frame 0; one built by hand is prepared here,
    // as its first draw would.
    if (!image || frame != 0) return false;
    // Drawing calls still to be painted may read the forms made anew here.
    if (!platform_internal::imagePrepared(*image)) platform_internal::finishDrawing();
    return platform_internal::prepareImage(*image);
}

}  // namespace

bool ImagesCollide(const ImageRef& image1, int x1, int y1, int frame1, const ImageRef& image2, int x2, int y2,
                   int frame2) {
    if (!usable(image1, frame1) || !usable(image2, frame2)) return false;
    const Quad quad1 = platform_internal::placeImage(*image1, x1, y1);
    const Quad quad2 = platform_internal::placeImage(*image2, x2, y2);
    if (quad1.empty || quad2.empty) return false;

    const PixelBox box1 = boxOf(quad1), box2 = boxOf(quad2);
    if (box1.bottom <= box2.top || box2.bottom <= box1.top || box1.right < box2.left ||
        box2.right < box1.left) {
        return false;
    }

    platform_internal::QuadScan scan1(quad1), scan2(quad2);
    const int top = std::max(scan1.top(), scan2.top());
    const int bottom = std::min(scan1.bottom(), scan2.bottom());
    for (int y = top; y < bottom; ++y) {
        const QuadRow row1 = scan1.row(y), row2 = scan2.row(y);
        const int c1 = std::min(row1.x1, row2.x1);
        for (int c = std::max(row1.x0, row2.x0); c < c1; ++c) {
            if (solidAt(*image1, row1, c) && solidAt(*image2, row2, c)) return true;
        }
    }
    return false;
}
