// Friction table: built from the factors, symmetric lookups, the 9.0 threshold.
#include "game/vehicles/friction_curve.h"

#include <gtest/gtest.h>

using game::FrictionCurve;

namespace {
const eng::Vec4 kLateral{0.714f, 1.4f, 1.0f, -0.2f};
const eng::Vec4 kLongitudinal{1.5f, 1.5f, 1.0f, -1.0f};
}  // namespace

// Entry i holds the formula's value at slip i * 0.01, so the 1000 entries span 0 to 9.99. The size
// is asserted, not just expected, because the loop below indexes up to 999.
TEST(FrictionCurve, TableHasOneEntryPerHundredthOfSlip) {
    FrictionCurve c(kLateral);
    ASSERT_EQ(c.curve.size(), 1000u);
    for (int i : {0, 1, 250, 999})
        EXPECT_FLOAT_EQ(c.curve[size_t(i)], c.SetFriction(float(i) * 0.01f));
}

struct Lookup {
    const char* name;
    eng::Vec4 factors;
    float slip;
    float expected;
    // Zero demands an exact match, since EXPECT_NEAR accepts a difference equal to the tolerance.
    float tol;
};
// GoogleTest picks this up by argument lookup and prints the case name on failure.
void PrintTo(const Lookup& l, std::ostream* os) { *os << l.name; }
class FrictionLookup : public ::testing::TestWithParam<Lookup> {};

TEST_P(FrictionLookup, ReadsTheTable) {
    FrictionCurve c(GetParam().factors);
    EXPECT_NEAR(c.GetFriction(GetParam().slip), GetParam().expected, GetParam().tol);
}
INSTANTIATE_TEST_SUITE_P(
    Shapes, FrictionLookup,
    ::testing::Values(Lookup{"ZeroSlipIsZero", kLateral, 0.0f, 0.0f, 0.0f},
                      Lookup{"LateralAtOne", kLateral, 1.0f, 0.774f, 0.002f},
                      Lookup{"LateralPastNine", kLateral, 9.5f, 0.896f, 0.002f},
                      Lookup{"LateralPeak", kLateral, 2.68f, 1.0f, 0.001f},
                      Lookup{"LongitudinalAtOne", kLongitudinal, 1.0f, 0.995f, 0.002f},
                      Lookup{"LongitudinalAtNine", kLongitudinal, 9.0f, 0.747f, 0.002f}));

TEST(FrictionCurve, LookupIsSymmetricAndNineIsTheLastReadEntry) {
    FrictionCurve c(kLongitudinal);
    for (float s : {0.37f, 1.0f, 4.2f, 50.0f}) EXPECT_EQ(c.GetFriction(-s), c.GetFriction(s));
    EXPECT_EQ(c.GetFriction(9.0f), c.curve[900]);
    EXPECT_EQ(c.GetFriction(9.0001f), c.curve[999]);
    EXPECT_EQ(c.GetFriction(1000.0f), c.curve[999]);
    EXPECT_EQ(c.GetFriction(0.129f), c.curve[12]);  // truncated, not rounded
}

// Unlike GetFriction, which gives the same result for both signs, the formula is odd, so code
// using the table has to take the direction from the slip itself.
TEST(FrictionCurve, FormulaKeepsTheSignOfTheSlip) {
    FrictionCurve c(kLateral);
    EXPECT_FLOAT_EQ(c.SetFriction(-1.5f), -c.SetFriction(1.5f));
}

TEST(FrictionCurve, ConstructorArgumentMatchesTheFieldDefaults) {
    FrictionCurve fromVector(kLateral);
    // Starting from nines gives a different table, so the final comparison passes only if
    // CreateFrictionArray really rereads the fields.
    FrictionCurve rebuilt(eng::Vec4(9, 9, 9, 9));
    rebuilt.b = 0.714f, rebuilt.c = 1.4f, rebuilt.d = 1.0f, rebuilt.e = -0.2f;
    rebuilt.CreateFrictionArray();
    EXPECT_EQ(fromVector.curve, rebuilt.curve);
}
