// Where curves are cut into chords: every chord within a tenth of a pixel of its piece of
// the curve, parameters in order, and sane counts for curves without a parabola.
#include "swfplayer/base/geometry.h"
#include "swfplayer/base/limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using swf::CurveSteps;
using swf::Point;
using swf::QuadSteps;

// A quadratic curve from a to b with control point c; quadPoint takes them in that order, with t
// running from 0 at a to 1 at b.
struct Curve {
    const char* what;
    Point a, c, b;
};

const Curve kCurves[] = {
    {"quarter of a circle", {0, 100}, {0, 0}, {100, 0}},
    {"one sided, as authoring tools write them", {392.1, 303.65}, {390.05, 292.45}, {389.6, 291.15}},
    {"vertex at one end", {0, 0}, {50, 0}, {100, 100}},
    {"sharp turn near the control point", {0, 0}, {500, 1}, {0, 2}},
    {"smaller than a pixel", {10, 10}, {10.3, 10.1}, {10.5, 10.5}},
    {"across a 4K screen", {0, 2000}, {1900, 2100}, {3800, 0}},
};

// The tests below run with both spacings, so a bound stated once has to hold for each.
const CurveSteps kSpacings[] = {CurveSteps::kEqual, CurveSteps::kEvenDeviation};

// Gives count() + 1 values for count() chords. QuadSteps is asked only for the inner parameters, k
// from 1 to count() - 1; the ends 0 and 1 are added here, so a single chord yields {0, 1}.
std::vector<double> parameters(const QuadSteps& steps) {
    std::vector<double> t{0};
    for (int k = 1; k < steps.count(); ++k) t.push_back(steps.t(k));
    t.push_back(1);
    return t;
}

// Projects p onto the line and clamps to the segment, so a point past an end is measured to that
// end: (15, 0) against (0, 0)-(10, 0) gives s = 1.5, clamped to 1, and a distance of 5. A segment
// of no length keeps s at 0, which avoids dividing by zero.
double distanceToSegment(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    double s = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
    return std::hypot(a.x + s * dx - p.x, a.y + s * dy - p.y);
}

// The largest distance from the curve to the chord of its piece, sampled finely.
double largestDeviation(const Curve& curve, const std::vector<double>& t) {
    double largest = 0;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        Point from = swf::quadPoint(curve.a, curve.c, curve.b, t[i]);
        Point to = swf::quadPoint(curve.a, curve.c, curve.b, t[i + 1]);
        // j skips 0 and 64, the piece's ends, which are the chord's own ends.
        for (int j = 1; j < 64; ++j) {
            double u = t[i] + (t[i + 1] - t[i]) * j / 64;
            largest = std::max(largest, distanceToSegment(swf::quadPoint(curve.a, curve.c, curve.b, u), from, to));
        }
    }
    return largest;
}

TEST(QuadSteps, ChordsStayWithinATenthOfAPixelWithParametersInOrder) {
    for (const Curve& curve : kCurves) {
        for (CurveSteps spacing : kSpacings) {
            SCOPED_TRACE(testing::Message() << curve.what << (spacing == CurveSteps::kEqual ? ", equal" : ", even"));
            std::vector<double> t = parameters(QuadSteps(curve.a, curve.c, curve.b, spacing));
            EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
            // is_sorted accepts equal neighbours, so this second check is what makes the
            // parameters strictly increasing.
            EXPECT_EQ(std::adjacent_find(t.begin(), t.end()), t.end()) << "a repeated parameter";
            EXPECT_LE(largestDeviation(curve, t), 0.1);
        }
    }
}

TEST(QuadSteps, EvenDeviationNeedsNoMoreChordsThanEqualSteps) {
    for (const Curve& curve : kCurves) {
        SCOPED_TRACE(curve.what);
        EXPECT_LE(QuadSteps(curve.a, curve.c, curve.b, CurveSteps::kEvenDeviation).count(),
                  QuadSteps(curve.a, curve.c, curve.b, CurveSteps::kEqual).count());
    }
}

// Both bounds are inclusive and hold for either spacing; equal bounds demand an exact count.
struct CountCase {
    Curve curve;
    int fewest, most;
};

void expectCounts(const CountCase& c) {
    for (CurveSteps spacing : kSpacings) {
        SCOPED_TRACE(c.curve.what);
        QuadSteps steps(c.curve.a, c.curve.c, c.curve.b, spacing);
        EXPECT_GE(steps.count(), c.fewest);
        EXPECT_LE(steps.count(), c.most);
        // A NaN parameter fails here too, since its comparisons are false. With one chord there is
        // no inner parameter to check.
        for (int k = 1; k < steps.count(); ++k) EXPECT_TRUE(steps.t(k) > 0 && steps.t(k) < 1) << k;
    }
}

TEST(QuadSteps, ACurveWithinATenthOfItsChordIsTheChordUnlessItRunsPastAnEnd) {
    // At t = 0.5 the curve is half the control point's height off a flat chord: 0.19 gives 0.095
    // and 0.21 gives 0.105, either side of the tenth. With the control point at 300, x = 600t -
    // 500t² reaches 180 at t = 0.6, 80 px past the end, though it never leaves the chord's line.
    const CountCase cases[] = {
        {{"control point on the chord", {0, 0}, {50, 50}, {100, 100}}, 1, 1},
        {{"bending 0.095 px off the chord", {0, 0}, {40, 0.19}, {100, 0}}, 1, 1},
        {{"bending 0.105 px off the chord", {0, 0}, {40, 0.21}, {100, 0}}, 2, 8},
        // The curve runs past its end to the turning point and back: the chords must follow.
        {{"control point beyond the end", {0, 0}, {300, 0}, {100, 0}}, 2, swf::kMaxCurveSegments},
    };
    for (const CountCase& c : cases) expectCounts(c);
}

TEST(QuadSteps, DegenerateCurvesGetSaneCounts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The loop's chord has no length while the curve reaches (25, 25), so one chord would lose it.
    // NaN has to end in one chord, and the huge curve exactly at the cap.
    const CountCase cases[] = {
        {{"a point", {5, 5}, {5, 5}, {5, 5}}, 1, 1},
        {{"a loop back to its start", {0, 0}, {50, 50}, {0, 0}}, 2, swf::kMaxCurveSegments},
        {{"not a number", {0, 0}, {nan, 0}, {100, 0}}, 1, 1},
        {{"larger than any screen", {0, 0}, {1e9, 1e9}, {2e9, 0}}, swf::kMaxCurveSegments, swf::kMaxCurveSegments},
    };
    for (const CountCase& c : cases) expectCounts(c);
}

}  // namespace
