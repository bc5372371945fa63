// A traced-photo-like movie: one shape of thousands of small curved cells that share every
// edge (fill0 on one side, fill1 on the other), more styles than a byte can count, and a
// patch drawn over it with new styles in the middle of the shape. Rendered at sizes from
// 320×240 to 3840×2160 in both qualities, no pixel of the stage may show the background
// (which would be a seam, an uncovered area or a streak), and every pixel well inside a
// cell must have that cell's colour.
#include "fixtures.h"

#include <cmath>

using namespace fixtures;
using namespace swfwriter;

namespace {

constexpr int kCols = 64, kRows = 36;  // 2304 cells
constexpr int kCell = 200;             // twips; the stage is 640×360 pixels
constexpr int kJitter = 10;            // vertices move up to this far on each axis
constexpr int kBulge = 20;             // curve control points leave the chord up to this far
// The patch of cells redrawn by the second layer.
constexpr int kPatchCol = 30, kPatchRow = 15, kPatchSide = 3;

// Deterministic noise in [−range, range].
int noise(uint32_t seed, int range) {
    seed = seed * 2654435761u ^ seed >> 13;
    seed *= 2246822519u;
    seed ^= seed >> 16;
    return static_cast<int>(seed % (2u * range + 1)) - range;
}

struct Vertex {
    int32_t x, y;
};

Vertex vertex(int i, int j) {
    Vertex v{i * kCell, j * kCell};
    if (i > 0 && i < kCols) v.x += noise(uint32_t(j * 131 + i) * 2, kJitter);
    if (j > 0 && j < kRows) v.y += noise(uint32_t(j * 131 + i) * 2 + 1, kJitter);
    return v;
}

// A fifth of the cells, scattered, share one style, as the large areas of one colour in a
// traced photo do: that style's path is long (its cells' outlines), the others are short.
bool sharesStyle(int col, int row) { return (col * 7 + row * 3) % 5 == 0; }
constexpr unsigned kSharedStyle = kCols * kRows + 1;

Rgba cellColor(int col, int row) {
    if (sharesStyle(col, row)) return {250, 250, 0, 255};
    return {uint8_t(20 + col * 3), uint8_t(20 + row * 5), 0, 255};
}

Rgba patchColor(int col, int row) {
    return {uint8_t(200 + (col - kPatchCol) * 15), uint8_t(4 + (row - kPatchRow) * 4), 0, 255};
}

// The edges of cells [c0, c1) × [r0, r1), each once, with style(col, row) (1-based) on its
// sides and none outside the range: rows of horizontal edges left to right, then columns of
// vertical edges downwards, as vectorising tools write them. Every seventh edge is straight,
// and so are those on the stage border.
void writeCells(Shape& s, int c0, int c1, int r0, int r1, unsigned (*style)(int, int)) {
    auto styleAt = [&](int col, int row) {
        return col >= c0 && col < c1 && row >= r0 && row < r1 ? style(col, row) : 0u;
    };
    // The stage's border is straight, so that the cells cover the whole stage.
    auto edgeTo = [&](Vertex a, Vertex b, uint32_t seed) {
        bool border =
            (a.x == b.x && (a.x == 0 || a.x == kCols * kCell)) || (a.y == b.y && (a.y == 0 || a.y == kRows * kCell));
        if (seed % 7 == 0 || border) {
            s.lineTo(b.x, b.y);
            return;
        }
        // Control point off the chord's middle, perpendicular to it.
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        int off = noise(seed, kBulge);
        s.curveTo(int32_t((a.x + b.x) / 2 - dy / len * off), int32_t((a.y + b.y) / 2 + dx / len * off), b.x, b.y);
    };
    for (int j = r0; j <= r1; ++j) {
        Vertex start = vertex(c0, j);
        s.moveTo(start.x, start.y);
        for (int i = c0; i < c1; ++i) {
            // Going right: fill1 (right of the direction) is the cell below.
            s.fill0(styleAt(i, j - 1)).fill1(styleAt(i, j));
            edgeTo(vertex(i, j), vertex(i + 1, j), uint32_t(j * 977 + i) * 3);
        }
    }
    for (int i = c0; i <= c1; ++i) {
        Vertex start = vertex(i, r0);
        s.moveTo(start.x, start.y);
        for (int j = r0; j < r1; ++j) {
            // Going down: fill1 is the cell on the left.
            s.fill0(styleAt(i, j)).fill1(styleAt(i - 1, j));
            edgeTo(vertex(i, j), vertex(i, j + 1), uint32_t(j * 977 + i) * 3 + 1);
        }
    }
}

unsigned gridStyle(int col, int row) { return sharesStyle(col, row) ? kSharedStyle : unsigned(row * kCols + col + 1); }
unsigned patchStyle(int col, int row) { return unsigned((row - kPatchRow) * kPatchSide + (col - kPatchCol) + 1); }

const Rgba kBackground{0, 0, 255, 255};

Bytes tessellationMovie(int shapeVersion) {
    std::vector<FillStyle> grid;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) grid.push_back(FillStyle::solid(cellColor(c, r)));
    grid.push_back(FillStyle::solid(cellColor(0, 0)));  // the shared style
    std::vector<FillStyle> patch;
    for (int r = kPatchRow; r < kPatchRow + kPatchSide; ++r)
        for (int c = kPatchCol; c < kPatchCol + kPatchSide; ++c) patch.push_back(FillStyle::solid(patchColor(c, r)));
    Shape s(grid, {});
    writeCells(s, 0, kCols, 0, kRows, gridStyle);
    s.newStyles(patch, {});
    writeCells(s, kPatchCol, kPatchCol + kPatchSide, kPatchRow, kPatchRow + kPatchSide, patchStyle);

    swfwriter::Movie m(10, Rect{0, kCols * kCell, 0, kRows * kCell}, 12.0);
    m.setBackgroundColor(kBackground);
    m.defineShape(1, s, shapeVersion);
    m.placeObject2(placeNew(1, 1));
    m.showFrame();
    return m.finish();
}

struct Size {
    int width, height;
};

void expectTessellated(const std::shared_ptr<const swf::Movie>& movie, Size size, swf::Quality quality) {
    swf::Player player(movie);
    swf::Surface s(size.width, size.height);
    player.render(s, quality);
    double scale = std::min(double(size.width) / (kCols * kCell), double(size.height) / (kRows * kCell));
    double ox = (size.width - scale * kCols * kCell) / 2, oy = (size.height - scale * kRows * kCell) / 2;

    // The stage's pixels (those whole inside it): at most rounding of the background shows.
    int uncovered = 0, firstX = -1, firstY = -1;
    for (int y = int(std::ceil(oy)); y < int(std::floor(oy + scale * kRows * kCell)); ++y)
        for (int x = int(std::ceil(ox)); x < int(std::floor(ox + scale * kCols * kCell)); ++x)
            if ((rgb(s, x, y) & 0xFF) > 2 && uncovered++ == 0) {
                firstX = x;
                firstY = y;
            }
    EXPECT_EQ(uncovered, 0) << "background shows, first at " << firstX << "," << firstY;

    // Pixels whose square lies inside every cell's safe disc: the cell's own colour.
    const double safe = kCell / 2.0 - kJitter * std::sqrt(2.0) - kBulge / 2.0 - 5;
    int wrong = 0;
    std::string first;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            Vertex v[4] = {vertex(c, r), vertex(c + 1, r), vertex(c, r + 1), vertex(c + 1, r + 1)};
            double cx = (v[0].x + v[1].x + v[2].x + v[3].x) / 4.0 * scale + ox;
            double cy = (v[0].y + v[1].y + v[2].y + v[3].y) / 4.0 * scale + oy;
            double reach = safe * scale - std::sqrt(0.5);  // pixel centre to its corners
            bool patched = c >= kPatchCol && c < kPatchCol + kPatchSide && r >= kPatchRow && r < kPatchRow + kPatchSide;
            Rgba want = patched ? patchColor(c, r) : cellColor(c, r);
            uint32_t expected = uint32_t(want.r) << 16 | uint32_t(want.g) << 8 | want.b;
            for (int y = int(cy - reach); y <= int(cy + reach); ++y)
                for (int x = int(cx - reach); x <= int(cx + reach); ++x) {
                    if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > reach) continue;
                    if (rgb(s, x, y) != expected && wrong++ == 0)
                        first = "cell " + std::to_string(c) + "," + std::to_string(r) + " at pixel " +
                                std::to_string(x) + "," + std::to_string(y);
                }
        }
    EXPECT_EQ(wrong, 0) << "pixels inside cells with another colour, first " << first;
}

}  // namespace

TEST(Tessellation, SharedEdgesCoverEveryPixelAtEverySize) {
    // Both ends, the sizes the streaks were seen at, and scales that are not a whole
    // multiple of the stage (letterboxed, or with odd offsets).
    const Size sizes[] = {{320, 240},  {640, 360},   {1024, 768},  {1280, 720},
                          {1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    struct Case {
        int shapeVersion;
        swf::Quality quality;
    } cases[] = {{3, swf::Quality::kHigh}, {3, swf::Quality::kLow}, {2, swf::Quality::kHigh}};
    for (const Case& k : cases) {
        auto movie = load(tessellationMovie(k.shapeVersion));
        ASSERT_TRUE(movie);
        for (const Size& size : sizes) {
            SCOPED_TRACE("DefineShape" + std::to_string(k.shapeVersion) + " at " + std::to_string(size.width) + "x" +
                         std::to_string(size.height) + (k.quality == swf::Quality::kHigh ? " high" : " low"));
            expectTessellated(movie, size, k.quality);
        }
    }
}
