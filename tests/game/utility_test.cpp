/*
 * Checks small game helpers against results worked out by hand: child lookup, time and vector
 * text, rotations, rectangle layout and shuffling. The lookup tests build object trees between two
 * engine shutdowns, so no objects carry over. The layout test sends one rectangle through a chain
 * of calls, each starting from what the last one left, so the order of its blocks matters. The
 * shuffle test reads the shared random generator to tell how many numbers were drawn, and
 * therefore reseeds before each measurement.
 */
#include "game/common/utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "game/common/my_extensions.h"
#include "game/ui/anchor_presets.h"

namespace game {
namespace {

using eng::SceneObject;

class FindChildTest : public ::testing::Test {
  protected:
    // Shut down beforehand as well, because an earlier test in the same program may have left
    // objects behind.
    void SetUp() override { eng::Engine::shutdown(); }
    void TearDown() override { eng::Engine::shutdown(); }
    // A null parent makes a root. Siblings keep their order of creation, on which the expected
    // matches depend.
    SceneObject* make(const char* name, SceneObject* parent) {
        return SceneObject::create(name, parent);
    }
};

TEST_F(FindChildTest, DirectChildWinsOverEarlierDeeperMatch) {
    SceneObject* root = make("root", nullptr);
    SceneObject* a = make("A", root);
    // This match is created first but lies two levels deeper, so a plain depth-first search would
    // return it instead of the direct child.
    make("X", make("deep", a));
    SceneObject* b = make("X", root);
    EXPECT_EQ(Utility::FindChild(root, "X"), b);
}

TEST_F(FindChildTest, LastSubtreeWithAMatchWinsAndInactiveObjectsCount) {
    SceneObject* root = make("root", nullptr);
    SceneObject* a = make("A", root);
    make("X", a);
    SceneObject* b = make("B", root);
    // Both A and B contain an "X", and the one from the later branch is expected. C has none and
    // must not wipe out the match already found.
    SceneObject* bx = make("X", make("inner", b));
    make("C", root);
    // Deactivating B also hides everything below it from active lookups, yet its "X" must still be
    // found.
    b->setActive(false);
    EXPECT_EQ(Utility::FindChild(root, "X"), bx);
    EXPECT_EQ(Utility::FindChild(root, "x"), nullptr);  // exact, case-sensitive
    EXPECT_EQ(Utility::FindChild(make("leaf", nullptr), "X"), nullptr);
    EXPECT_EQ(Utility::FindChild(nullptr, "X"), nullptr);
    EXPECT_EQ(Utility::GetFirstChild(root), a);
    EXPECT_EQ(Utility::GetFirstChild(bx), nullptr);
}

TEST(UtilityTest, FormatTime) {
    // Fractions are cut off, not rounded: 59.99 stays at 00:59. Minutes run past 59 without an
    // hours field, so 3600 is 60:00.
    const std::pair<float, const char*> cases[] = {{75.9f, "01:15"},  {5, "00:05"},
                                                   {600, "10:00"},    {3600, "60:00"},
                                                   {59.99f, "00:59"}, {0, "00:00"}};
    for (auto [t, text] : cases) EXPECT_EQ(Utility::formatTime(t), text) << t;
}

TEST(UtilityTest, ValuesAndRotations) {
    EXPECT_EQ(Utility::mColor, eng::Color(1.0f, 0.784f, 0.0f, 1.0f));
    // A clockwise quarter turn takes forward (+z) to the right (+x); the tolerance covers rounding
    // in the rotation.
    eng::Vec3 r = Utility::q90cw * eng::vec3::forward;
    EXPECT_NEAR(r.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.z, 0.0f, 1e-5f);
    eng::Vec3 back = Utility::q180cw * eng::vec3::forward;
    EXPECT_NEAR(back.z, -1.0f, 1e-5f);
    EXPECT_FALSE(Utility::noAI || Utility::straightRoads || Utility::showStatics);
    EXPECT_EQ(Utility::tostr(eng::Vec3(1.5f, -2.0f, 0.0f)), "(1.5,-2,0)");
}

TEST(AnchorPresetsTest, AnchorsPivotAndResize) {
    RectLayout r;
    r.anchorMin = eng::Vec2(0.1f, 0.2f);
    r.anchorMax = eng::Vec2(0.3f, 0.4f);
    // This preset moves the position but leaves the anchors alone; the uneven starting values make
    // any change to them visible.
    SetAnchor(r, AnchorPresets::BottomStretch, 5, 7);
    EXPECT_EQ(r.anchoredPosition, eng::Vec2(5, 7));
    EXPECT_EQ(r.anchorMin, eng::Vec2(0.1f, 0.2f));
    EXPECT_EQ(r.anchorMax, eng::Vec2(0.3f, 0.4f));
    // A value outside the enum must not touch the anchors either.
    SetAnchor(r, static_cast<AnchorPresets>(42), 1, 2);
    EXPECT_EQ(r.anchorMin, eng::Vec2(0.1f, 0.2f));

    struct Row {
        AnchorPresets p;
        eng::Vec2 mn, mx;
    };
    // Equal minimum and maximum pin the rectangle to a point, with y = 1 at the top; where they
    // differ on an axis, it stretches along that axis.
    const Row rows[] = {{AnchorPresets::TopLeft, {0, 1}, {0, 1}},
                        {AnchorPresets::BottomRight, {1, 0}, {1, 0}},
                        {AnchorPresets::BottomLeft, {0, 0}, {0, 0}},
                        {AnchorPresets::VertStretchCenter, {0.5f, 0}, {0.5f, 1}},
                        {AnchorPresets::HorStretchMiddle, {0, 0.5f}, {1, 0.5f}},
                        {AnchorPresets::StretchAll, {0, 0}, {1, 1}}};
    // The rectangle is reused, so each preset has to replace both anchors of the row before.
    for (const Row& row : rows) {
        SetAnchor(r, row.p, -3, 4);
        EXPECT_EQ(r.anchorMin, row.mn) << int(row.p);
        EXPECT_EQ(r.anchorMax, row.mx) << int(row.p);
        EXPECT_EQ(r.anchoredPosition, eng::Vec2(-3, 4));
    }

    SetPivot(r, PivotPresets::TopRight);
    EXPECT_EQ(r.pivot, eng::Vec2(1, 1));
    SetPivot(r, PivotPresets::BottomCenter);
    EXPECT_EQ(r.pivot, eng::Vec2(0.5f, 0));
    // An unknown pivot keeps the previous one, which the resize below then uses.
    SetPivot(r, static_cast<PivotPresets>(9));
    EXPECT_EQ(r.pivot, eng::Vec2(0.5f, 0));

    // Growing by (10, 20) around a pivot of (0.5, 0): the pivot point stays put.
    setRectSize(r, eng::Vec2(100, 50), eng::Vec2(110, 70));
    // The 10 units of extra width split evenly around the pivot at 0.5; with a pivot of 0 in
    // height, all 20 go to the top.
    EXPECT_EQ(r.offsetMin, eng::Vec2(-5, 0));
    EXPECT_EQ(r.offsetMax, eng::Vec2(5, 20));
}

TEST(ShuffleTest, DrawsOneNumberPerSwapAndKeepsElements) {
    // After a fixed seed, the next number drawn reveals how far the generator has advanced, so
    // equal results mean an equal number of draws.
    auto nextAfter = [](auto&& shuffle) {
        eng::Random::seed(77);
        shuffle();
        return eng::Random::range(0, 1000000);
    };
    int fresh = nextAfter([] {});
    std::vector<int> empty, one{4};
    // With fewer than two elements there is nothing to swap, so the generator must stay untouched.
    EXPECT_EQ(nextAfter([&] { MyExtensions::Shuffle(empty); }), fresh);
    EXPECT_EQ(nextAfter([&] { MyExtensions::Shuffle(one); }), fresh);
    EXPECT_EQ(one, std::vector<int>{4});

    // Builds the expected state by hand: two elements cost exactly one draw from the range 0 to 2.
    eng::Random::seed(77);
    eng::Random::range(0, 2);
    int afterOne = eng::Random::range(0, 1000000);
    std::vector<int> two{1, 2};
    EXPECT_EQ(nextAfter([&] { MyExtensions::Shuffle(two); }), afterOne);

    std::vector<int> many{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    eng::Random::seed(5);
    MyExtensions::Shuffle(many);
    // Only the set of elements is checked, not their order, so the shuffled list is sorted in a
    // copy.
    std::vector<int> sorted = many;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace game
