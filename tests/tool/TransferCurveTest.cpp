// Simplifying a curve for drawing: nothing a reader could see may go missing.
#include "Seed.h"
#include "TransferCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zandrel::tool {
namespace {

// Tests simplify, which thins a polyline for drawing with a tolerance of 0.15, by measuring how
// far each original point lies from the result. distanceToPolyline projects the point onto each
// segment, clamps the projection to the segment's ends and keeps the smallest Euclidean distance.
// A zero-length segment measures to its start, and a line of fewer than two points gives infinity.
// The three tests demand the following: a straight line shrinks to its ends, a sawtooth keeps its
// corners, and a noisy curve shrinks at least eightfold with no point more than 1.15 away.
double distanceToPolyline(const Point& p, const std::vector<Point>& line) {
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Point a = line[i], b = line[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, squared = dx * dx + dy * dy;
        double t = squared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
}

TEST(TransferCurve, AStraightLineNeedsOnlyItsEnds) {
    std::vector<Point> line;
    // x runs from 0 to 256 while y falls from 3 to -61.
    for (int i = 0; i <= 65536; ++i) line.push_back({i / 256.0, 3.0 - i / 1024.0});
    const auto simplified = simplify(line, 0.15);
    ASSERT_EQ(simplified.size(), 2u);
    EXPECT_EQ(simplified.front().x, line.front().x);
    EXPECT_EQ(simplified.back().y, line.back().y);
}

TEST(TransferCurve, ASawtoothKeepsEveryCorner) {
    std::vector<Point> saw;
    // Four teeth of 1000 points each; a corner pair lies at x 49.95 (top, i = 999) and 50.0
    // (bottom, i = 1000).
    for (int i = 0; i < 4000; ++i) saw.push_back({i / 20.0, static_cast<double>(i % 1000) / 10.0});
    const auto simplified = simplify(saw, 0.15);
    EXPECT_LE(simplified.size(), 10u);
    for (const Point& corner : {Point{49.95, 99.9}, Point{50.0, 0.0}, Point{149.95, 99.9}, Point{150.0, 0.0}}) {
        SCOPED_TRACE(corner.x);
        EXPECT_LT(distanceToPolyline(corner, simplified), 1e-9);
    }
}

TEST(TransferCurve, EveryDroppedPointStaysWithinAColumnOfTheDrawnLine) {
    // A noisy curve, 40 points to a column: the worst case for the reduction.
    const std::uint32_t seed = test::fixedSeed(7);
    ZANDREL_TRACE_SEED(seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-20.0, 20.0);
    std::vector<Point> curve;
    for (int i = 0; i < 4000; ++i) curve.push_back({i / 40.0, std::sin(i / 300.0) * 50.0 + noise(random)});
    const auto simplified = simplify(curve, 0.15);
    EXPECT_LT(simplified.size(), curve.size() / 8);
    double worst = 0.0;
    for (const Point& p : curve) worst = std::max(worst, distanceToPolyline(p, simplified));
    EXPECT_LE(worst, 1.0 + 0.15) << "a point lies farther than one column from what is drawn";
}

}  // namespace
}  // namespace zandrel::tool
