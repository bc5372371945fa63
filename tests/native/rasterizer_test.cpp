// Scan conversion: by samples (coverage in sixteenths of the 16-sample pattern, one sample
// at the centre when aliased), by exact area, and the bound on the cells a path may make.
#include "swfplayer/render/arearasterizer.h"
#include "swfplayer/render/samplerasterizer.h"
#include "testname.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Coverage of every pixel of row y (pixels without a span are absent).
std::map<int, int> rowCoverage(swf::Rasterizer& r, int y, swf::FillRule rule) {
    std::map<int, int> cover;
    for (const swf::Span& s : r.rowSpans(y, rule))
        for (int x = s.x; x < s.x + s.len; ++x) cover[x] = s.covers ? s.covers[x - s.x] : s.cover;
    return cover;
}

void rect(swf::Rasterizer& r, double x0, double y0, double x1, double y1) {
    const swf::Point corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    r.polygon(corners, 4);
}

struct EdgeCase {
    const char* what;
    double left;   // the rectangle's left edge in pixel 2, which lies in [2, 3)
    int coverage;  // of pixel 2
};

class VerticalEdge : public testing::TestWithParam<EdgeCase> {};

TEST_P(VerticalEdge, CoversTheSamplesRightOfIt) {
    swf::SampleRasterizer r;
    r.reset({0, 0, 10, 4}, true);
    rect(r, GetParam().left, 0, 8, 4);
    std::map<int, int> row = rowCoverage(r, 1, swf::FillRule::kNonZero);
    EXPECT_EQ(row[2], GetParam().coverage) << GetParam().what;
    EXPECT_EQ(row[3], 255);
    EXPECT_EQ(row.count(1), 0u);
}

// The samples lie at x = (i + 0.5) / 16 for i = 0 … 15, one in each column of sixteenths.
INSTANTIATE_TEST_SUITE_P(Sixteenths, VerticalEdge,
                         testing::Values(EdgeCase{"edge at the pixel's left side", 2.0, 255},
                                         EdgeCase{"half the samples", 2.5, 128},
                                         EdgeCase{"one sample left", 2.9375, 16},
                                         EdgeCase{"just past the last sample", 2.97, 0 /* no span: absent → 0 */},
                                         EdgeCase{"a quarter of the samples", 2.75, 64},
                                         EdgeCase{"between sample columns 6 and 7", 2.42, 9 * 16}),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                             return fixtures::testNameOf(info.param.what);
                         });

TEST(SampleRasterizer, AliasedCoversAPixelWhenItsCentreIsInside) {
    swf::SampleRasterizer r;
    r.reset({0, 0, 10, 4}, false);
    rect(r, 2.5, 0.5, 5.5, 3.5);  // centres 2.5 … 4.5 in x, rows 0.5 … 2.5 in y
    for (int y = 0; y < 4; ++y) {
        std::map<int, int> row = rowCoverage(r, y, swf::FillRule::kNonZero);
        if (y == 3) {
            EXPECT_TRUE(row.empty());
            continue;
        }
        EXPECT_EQ(row, (std::map<int, int>{{2, 255}, {3, 255}, {4, 255}})) << "row " << y;
    }
}

TEST(SampleRasterizer, AliasedMatchesTheWindingAtEveryPixelCentre) {
    // Random polygons on a grid of 1/16 pixel (so that the test's own arithmetic is exact),
    // some reaching past the clip on every side, some with chords far shorter than a pixel:
    // a pixel is filled exactly when the winding at its centre says so. Centres lying on an
    // edge are left out (there the rasterizer's own rule decides, tested above).
    uint32_t seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int polygon = 0; polygon < 300; ++polygon) {
        const bool tiny = polygon % 3 == 0;
        std::vector<swf::Point> points;
        const int n = 3 + next(tiny ? 40 : 6);
        double x = next(12 * 16) / 16.0 - 1, y = next(12 * 16) / 16.0 - 1;
        for (int i = 0; i < n; ++i) {
            if (tiny) {
                x += (next(9) - 4) / 16.0;
                y += (next(9) - 4) / 16.0;
            } else {
                x = next(14 * 16) / 16.0 - 2;
                y = next(14 * 16) / 16.0 - 2;
            }
            points.push_back({x, y});
        }
        for (swf::FillRule rule : {swf::FillRule::kNonZero, swf::FillRule::kEvenOdd}) {
            swf::SampleRasterizer r;
            r.reset({0, 0, 10, 10}, false);
            r.polygon(points.data(), points.size());
            for (int py = 0; py < 10; ++py) {
                std::map<int, int> row = rowCoverage(r, py, rule);
                for (int px = 0; px < 10; ++px) {
                    const double cx = px + 0.5, cy = py + 0.5;
                    int winding = 0;
                    bool onEdge = false;
                    for (size_t i = 0; i < points.size(); ++i) {
                        swf::Point a = points[i], b = points[(i + 1) % points.size()];
                        int dir = 1;
                        if (b.y < a.y) {
                            std::swap(a, b);
                            dir = -1;
                        }
                        if (!(a.y <= cy && cy < b.y)) continue;
                        double side = (b.x - a.x) * (cy - a.y) - (cx - a.x) * (b.y - a.y);  // < 0: centre right of it
                        if (side == 0) onEdge = true;
                        if (side < 0) winding += dir;
                    }
                    if (onEdge) continue;
                    bool inside = rule == swf::FillRule::kNonZero ? winding != 0 : (winding & 1) != 0;
                    EXPECT_EQ(row.count(px) ? row[px] : 0, inside ? 255 : 0)
                        << "polygon " << polygon << " pixel " << px << "," << py;
                }
            }
        }
    }
}

TEST(SampleRasterizer, FillRulesApplyPerSample) {
    // Two overlapping squares of one direction: non-zero fills the overlap, even-odd leaves
    // it out, sample by sample along its half-covered edge.
    for (bool antialias : {false, true}) {
        swf::SampleRasterizer r;
        r.reset({0, 0, 12, 4}, antialias);
        rect(r, 0, 0, 6.5, 4);
        rect(r, 4, 0, 10, 4);
        std::map<int, int> nonZero = rowCoverage(r, 2, swf::FillRule::kNonZero);
        std::map<int, int> evenOdd = rowCoverage(r, 2, swf::FillRule::kEvenOdd);
        EXPECT_EQ(nonZero[5], 255);
        EXPECT_EQ(evenOdd.count(5), 0u);
        EXPECT_EQ(evenOdd[3], 255);
        EXPECT_EQ(evenOdd[8], 255);
        // Pixel 6: the first square covers its left half, the second all of it.
        EXPECT_EQ(nonZero[6], 255);
        EXPECT_EQ(evenOdd[6], antialias ? 128 : 255) << "antialias " << antialias;
    }
}

TEST(AreaRasterizer, CoversByTheAreaInside) {
    swf::AreaRasterizer r;
    r.reset({0, 0, 10, 4});
    rect(r, 2.42, 0, 8, 3.5);
    std::map<int, int> row = rowCoverage(r, 1, swf::FillRule::kNonZero);
    EXPECT_EQ(row[2], 148);  // 0.58 of the pixel
    EXPECT_EQ(row[3], 255);
    EXPECT_EQ(rowCoverage(r, 3, swf::FillRule::kNonZero)[3], 128);  // its upper half
}

TEST(Rasterizers, CellsBeyondTheLimitAreDropped) {
    // A tall rectangle, its left edge first (one cell per row for both kinds here): an
    // allowance of 120 cells leaves the right edge 20 rows, and only those rows are drawn
    // right. Rows left with an edge that has no partner draw nothing when sampled, and run
    // to the clip's edge by area, which is why the renderer never uses such a path.
    const swf::Point corners[4] = {{2, 0}, {2, 100}, {8, 100}, {8, 0}};
    swf::SampleRasterizer sampled;
    swf::AreaRasterizer area;
    auto start = [&](bool exact, size_t maxCells) -> swf::Rasterizer& {
        if (exact) {
            area.reset({0, 0, 10, 100}, maxCells);
            return area;
        }
        sampled.reset({0, 0, 10, 100}, false, maxCells);
        return sampled;
    };
    for (bool exact : {false, true}) {
        swf::Rasterizer& r = start(exact, 120);
        r.polygon(corners, 4);
        EXPECT_TRUE(r.overflowed()) << "exact " << exact;
        for (int y = r.rowBegin(); y < r.rowEnd(); ++y)
            EXPECT_EQ(rowCoverage(r, y, swf::FillRule::kNonZero).size(), y < 20  ? 6u
                                                                         : exact ? 8u
                                                                                 : 0u)
                << "exact " << exact << ", row " << y;

        swf::Rasterizer& all = start(exact, swf::kMaxRasterCells);
        all.polygon(corners, 4);
        EXPECT_FALSE(all.overflowed()) << "exact " << exact;
        EXPECT_EQ(rowCoverage(all, 50, swf::FillRule::kNonZero).size(), 6u) << "exact " << exact;
    }
}

}  // namespace
