// The global random generator: repeatable with a seed, and its ranges' bounds.
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <set>

using namespace eng;

TEST(RandomGen, SeededSequencesRepeat) {
    auto draw = [] {
        std::vector<float> v;
        // Even steps draw an integer turned into a float and odd steps draw value(), so the
        // comparison covers both kinds of draw taking turns on one generator.
        for (int i = 0; i < 20; ++i)
            v.push_back(i % 2 ? Random::value() : static_cast<float>(Random::range(0, 1000)));
        return v;
    };
    Random::seed(1234);
    auto a = draw();
    Random::seed(1234);
    EXPECT_EQ(draw(), a);
    Random::seed(4321);
    EXPECT_NE(draw(), a);
}

TEST(RandomGen, IntegerRangeExcludesTheUpperBound) {
    Random::seed(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(Random::range(-2, 3));
    // With 2000 draws over five values a missing one is practically impossible, so equality checks
    // both the bounds and that each value turns up.
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
    // An empty or reversed range gives back its lower bound: (5, 5) and (5, 1) both yield 5.
    EXPECT_EQ(Random::range(5, 5), 5);
    EXPECT_EQ(Random::range(5, 1), 5);
    EXPECT_EQ(Random::range(0, 1), 0);
}

TEST(RandomGen, FloatRangeIncludesBothBounds) {
    Random::seed(7);
    for (int i = 0; i < 2000; ++i) {
        float v = Random::range(-1.5f, 2.5f);
        ASSERT_GE(v, -1.5f);
        ASSERT_LE(v, 2.5f);
        float u = Random::value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    EXPECT_EQ(Random::range(3.0f, 3.0f), 3.0f);
}

TEST(RandomGen, InsideUnitSphereStaysInsideAndFillsIt) {
    Random::seed(99);
    // Started the wrong way round, so the first point replaces both.
    Vec3 lo(1.0f), hi(-1.0f);
    for (int i = 0; i < 2000; ++i) {
        Vec3 p = Random::insideUnitSphere();
        ASSERT_LE(glm::dot(p, p), 1.0f);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    for (int k = 0; k < 3; ++k) {
        // The cap beyond 0.9 holds about 0.7% of the ball: some 14 of 2000 evenly spread points.
        EXPECT_LT(lo[k], -0.9f);
        EXPECT_GT(hi[k], 0.9f);
    }
}
