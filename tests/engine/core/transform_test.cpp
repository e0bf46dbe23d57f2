// Transforms and the maths conventions: left-handed, degrees, yaw*pitch*roll.
#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "core_fixture.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"

using namespace eng;

namespace {
// The tolerance is absolute and applies to each component, so callers with large coordinates pass
// a wider one.
void expectVec(const Vec3& got, const Vec3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}
// Compares by the angle between the two, in degrees, and not by components: q and -q are the same
// rotation with opposite signs.
void expectSameRotation(const Quat& a, const Quat& b) { EXPECT_LT(angle(a, b), 0.01f); }
}  // namespace

class Transforms : public CoreTest {};

TEST_F(Transforms, WorldAndLocalConvertThroughRotatedScaledParent) {
    SceneObject* p = SceneObject::create("P");
    p->transform().setPosition({10, 0, 0});
    p->transform().setEulerAngles({0, 90, 0});
    p->transform().setLocalScale({2, 2, 2});
    SceneObject* c = SceneObject::create("C", p);
    c->transform().setLocalPosition({0, 0, 1});
    c->transform().setLocalEulerAngles({0, 90, 0});

    // The parent's yaw of 90 turns +z into +x, so the local (0, 0, 1) is scaled to 2, turned to
    // (2, 0, 0) and moved by 10 to x = 12.
    expectVec(c->transform().position(), {12, 0, 0});
    expectVec(c->transform().forward(), {0, 0, -1});  // two quarter turns right
    // Scale first, then rotation, then position: (0, 1, 1) becomes (0, 2, 2), then (2, 2, 0), then
    // (12, 2, 0).
    expectVec(p->transform().transformPoint({0, 1, 1}), {12, 2, 0});
    expectVec(p->transform().inverseTransformPoint({12, 2, 0}), {0, 1, 1});
    // A direction takes the rotation only and keeps its length; a vector also takes the scale,
    // hence 2 in the next check. Neither is moved by the position.
    expectVec(p->transform().transformDirection({0, 0, 1}), {1, 0, 0});
    expectVec(p->transform().transformVector({0, 0, 1}), {2, 0, 0});
    expectVec(p->transform().inverseTransformDirection({1, 0, 0}), {0, 0, 1});

    // Setting a world position stores a local one: (10, 4, 0) less the parent's (10, 0, 0) is (0,
    // 4, 0), halved by the parent's scale to (0, 2, 0).
    c->transform().setPosition({10, 4, 0});
    expectVec(c->transform().localPosition(), {0, 2, 0});
    p->transform().setPosition({0, 0, 0});  // moving the parent carries the child
    expectVec(c->transform().position(), {0, 4, 0});
    // To stand unrotated in the world under a parent turned by +90, the child has to turn by -90
    // locally.
    c->transform().setRotation(identityQuat());
    expectSameRotation(c->transform().localRotation(), euler(0, -90, 0));
}

// A non-uniform scale under a rotated parent shears the child's frame: the world-to-local
// conversions must still undo the local-to-world ones exactly.
TEST_F(Transforms, WorldToLocalUndoesShearedChain) {
    SceneObject* a = SceneObject::create("A");
    a->transform().setPosition({3, -2, 7});
    a->transform().setEulerAngles({20, 35, -10});
    // Three different factors, followed by a turned child, give a chain that no single position,
    // rotation and scale can describe. An inverse put together from such parts would be wrong.
    a->transform().setLocalScale({3, 0.5f, 1.5f});
    SceneObject* b = SceneObject::create("B", a);
    b->transform().setLocalPosition({1, 4, -2});
    b->transform().setLocalEulerAngles({-30, 60, 15});
    b->transform().setLocalScale({0.25f, 2, 1});
    const Transform& t = b->transform();
    const Mat4 round = t.worldToLocalMatrix() * t.localToWorldMatrix();
    // The product has to be the identity: 1 on the diagonal and 0 elsewhere.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(round[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(1, -2, 3), Vec3(-40, 12, 95)}) {
        // The tolerance grows with the point's length, as float error does: for (-40, 12, 95),
        // about 104 long, it is roughly 0.01.
        expectVec(t.inverseTransformPoint(t.transformPoint(p)), p, 1e-4f * (1 + glm::length(p)));
        // The same way back through the matrix. The fourth component is 1 so that the translation
        // applies.
        expectVec(Vec3(t.worldToLocalMatrix() * Vec4(t.transformPoint(p), 1)), p,
                  1e-4f * (1 + glm::length(p)));
    }
    // Placing a child at a world point lands it there through the sheared parent.
    SceneObject* c = SceneObject::create("C", b);
    // The setter has to take the world point back through both scaled and turned ancestors to find
    // the local position.
    c->transform().setPosition({-5, 8, 11});
    expectVec(c->transform().position(), {-5, 8, 11}, 1e-3f);
}

// The change count tells whether a world placement may differ from when it was last
// read: anything that moves the object or one of its ancestors counts; reads do not.
// A position is read without building the object's own matrix: it must be the
// matrix's translation to the bit, whichever of the two is read first, down a
// chain of rotated, scaled and moved parents.
TEST_F(Transforms, PositionIsTheWorldMatrixTranslationBitForBit) {
    SceneObject* top = SceneObject::create("Top");
    SceneObject* mid = SceneObject::create("Mid", top);
    SceneObject* leaf = SceneObject::create("Leaf", mid);
    SceneObject* objs[] = {top, mid, leaf};
    // Compares bit patterns because == on floats would let 0 and -0 pass as equal.
    auto bits = [](const Vec3& v) {
        return std::array<uint32_t, 3>{std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y),
                                       std::bit_cast<uint32_t>(v.z)};
    };
    for (int i = 0; i < 40; ++i) {
        const float k = static_cast<float>(i);
        // Coordinates beyond 1000 together with uneven angles and scales force rounding at each
        // step. Two ways of computing the position that differ in their order of operations would
        // then differ in the last bits.
        top->transform().setPositionAndRotation({1e3f + 17.3f * k, -0.1f * k, 3.7f},
                                                euler(k * 9.1f, k * 31.7f, -k * 3.3f));
        top->transform().setLocalScale(Vec3(1.0f + 0.01f * k, 0.7f, 1.3f));
        mid->transform().setLocalPosition({0.31f * k, -1.7f, 2.9f});
        mid->transform().setLocalRotation(euler(-k * 11.0f, 7.0f, k * 2.0f));
        leaf->transform().setLocalPosition({-0.8f, 0.45f + 0.01f * k, 1.6f});
        leaf->transform().setLocalRotation(euler(0.0f, k * 41.0f, 0.0f));
        for (SceneObject* o : objs) {
            SCOPED_TRACE(o->name() + " " + std::to_string(i));
            // Position first, while the object's own matrix is still out of date from the changes
            // above.
            const Vec3 first = o->transform().position();
            const Vec3 fromMatrix = Vec3(o->transform().localToWorldMatrix()[3]);
            EXPECT_EQ(bits(first), bits(fromMatrix));
        }
        // The other way round: the matrix built first.
        mid->transform().setLocalPosition({0.31f * k, -1.7f, 2.9f + 1.0f});
        // Mid has just been moved again, so the leaf's placement is out of date once more, this
        // time through an ancestor.
        const Vec3 fromMatrix = Vec3(leaf->transform().localToWorldMatrix()[3]);
        EXPECT_EQ(bits(leaf->transform().position()), bits(fromMatrix));
    }
}

TEST_F(Transforms, ChangeCountFollowsEveryWayThePlacementMoves) {
    // Each case gets a fresh chain Root > Mid > Leaf and an unrelated Other, acts on them once and
    // says whether Leaf's world placement may have moved.
    struct Case {
        const char* what;
        void (*act)(SceneObject& root, SceneObject& mid, SceneObject& leaf, SceneObject& other);
        bool moves;
    };
    const Case cases[] = {
        {"read only",
         [](SceneObject&, SceneObject& mid, SceneObject& leaf, SceneObject&) {
             (void)leaf.transform().position();
             (void)mid.transform().localToWorldMatrix();
         },
         false},
        {"own position",
         [](SceneObject&, SceneObject&, SceneObject& l, SceneObject&) {
             l.transform().setLocalPosition({1, 2, 3});
         },
         true},
        {"grandparent turned",
         [](SceneObject& r, SceneObject&, SceneObject&, SceneObject&) {
             r.transform().setEulerAngles({0, 30, 0});
         },
         true},
        {"parent scaled",
         [](SceneObject&, SceneObject& m, SceneObject&, SceneObject&) {
             m.transform().setLocalScale({2, 1, 1});
         },
         true},
        {"parent moved twice, unread between",
         [](SceneObject&, SceneObject& m, SceneObject&, SceneObject&) {
             // Nothing reads the placement between the two moves, so the second one meets an
             // object that is already out of date. The count must still differ from the one taken
             // before the action.
             m.transform().setPosition({4, 0, 0});
             m.transform().setPosition({5, 0, 0});
         },
         true},
        {"re-parented in place",
         [](SceneObject&, SceneObject&, SceneObject& l, SceneObject& o) {
             // False keeps the local pose, so the leaf, with local position zero, goes from Root's
             // (1, 0, 0) to Other's (0, 3, 0).
             l.transform().setParent(&o.transform(), false);
         },
         true},
        {"another object moved",
         [](SceneObject&, SceneObject&, SceneObject&, SceneObject& o) {
             // Other is no ancestor of Leaf at this point, so the leaf's count has to stay as it
             // is.
             o.transform().setPosition({9, 9, 9});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* root = SceneObject::create("Root");
        SceneObject* mid = SceneObject::create("Mid", root);
        SceneObject* leaf = SceneObject::create("Leaf", mid);
        SceneObject* other = SceneObject::create("Other");
        root->transform().setPosition({1, 0, 0});
        other->transform().setPosition({0, 3, 0});
        // Both placements are read before the count is taken, so the set-up moves are settled and
        // cannot be mistaken for the effect of the action.
        const Vec3 before = leaf->transform().position();
        (void)other->transform().position();
        const uint32_t count = leaf->transform().changes();
        c.act(*root, *mid, *leaf, *other);
        (void)leaf->transform().position();
        // Asks only whether the count differs. How far it goes up for one change is not part of
        // the contract.
        EXPECT_EQ(leaf->transform().changes() != count, c.moves);
        // Tolerance 0: where nothing counts as moved, the position has to be exactly the same.
        if (!c.moves) expectVec(leaf->transform().position(), before, 0.0f);
    }
}

TEST_F(Transforms, ReparentKeepsWorldPoseOrLocalPoseOnRequest) {
    SceneObject* a = SceneObject::create("A");
    a->transform().setPosition({5, 0, 0});
    a->transform().setEulerAngles({0, 45, 0});
    SceneObject* b = SceneObject::create("B");
    b->transform().setPosition({-3, 1, 2});
    b->transform().setEulerAngles({0, -90, 0});
    b->transform().setLocalScale({2, 2, 2});
    SceneObject* c = SceneObject::create("C", a);
    c->transform().setLocalPosition({1, 2, 3});
    c->transform().setLocalEulerAngles({10, 20, 0});
    // The world pose is saved here, as the local values are rewritten by the first re-parenting.
    Vec3 wp = c->transform().position();
    Quat wr = c->transform().rotation();

    // Without the second argument the world pose is kept and the local one is worked out anew. B
    // scales by 2, so the local scale has to become 0.5 for the world scale to stay at 1.
    c->transform().setParent(&b->transform());
    EXPECT_EQ(c->parent(), b);
    EXPECT_EQ(a->transform().childCount(), 0u);
    expectVec(c->transform().position(), wp);
    expectSameRotation(c->transform().rotation(), wr);
    expectVec(c->transform().lossyScale(), {1, 1, 1});

    // Without a parent, local and world position are the same, so the saved world position can be
    // compared directly.
    c->transform().setParent(nullptr);
    expectVec(c->transform().localPosition(), wp);

    // With false the local numbers stay as they are, and the object now lies at that offset within
    // A's turned frame.
    c->transform().setParent(&a->transform(), false);
    expectVec(c->transform().localPosition(), wp);

    // C is a child of A by now, so hanging A under C would close a loop. The call leaves A's
    // parent as it was.
    a->transform().setParent(&c->transform());  // a cycle is refused
    EXPECT_EQ(a->parent(), nullptr);
}

TEST_F(Transforms, ChildrenKeepTheirOrderAndAreFoundByPath) {
    SceneObject* r = SceneObject::create("R");
    SceneObject* x = SceneObject::create("X", r);
    SceneObject* y = SceneObject::create("Y", r);
    SceneObject* z = SceneObject::create("Z", y);
    EXPECT_EQ(r->transform().child(0), &x->transform());
    EXPECT_EQ(r->transform().child(1), &y->transform());
    // Each part of the path names a direct child. Z alone is not found from R, because it is a
    // grandchild.
    EXPECT_EQ(r->findChild("Y/Z"), z);
    EXPECT_EQ(r->findChild("Z"), nullptr);
    // Moves Y to the front, which pushes X back to index 1.
    y->transform().setSiblingIndex(0);
    EXPECT_EQ(r->transform().child(0), &y->transform());
}

TEST_F(Transforms, LookAtPointsForwardAtTheTarget) {
    SceneObject* o = SceneObject::create("O");
    o->transform().setPosition({1, 0, 1});
    // The target lies 3 units along +x from (1, 0, 1), which is a yaw of 90.
    o->transform().lookAt({4, 0, 1});
    expectVec(o->transform().forward(), {1, 0, 0});
    expectVec(o->transform().up(), {0, 1, 0});
    EXPECT_NEAR(o->transform().eulerAngles().y, 90.0f, 1e-3f);
    // Here the view direction is parallel to the world's up, so the usual cross product of the two
    // is zero and gives no right axis. The rotation needs another reference in this case.
    o->transform().lookAt({1, 5, 1});  // straight up: still a valid rotation
    expectVec(o->transform().forward(), {0, 1, 0});
}

TEST(Maths, PositiveYawTurnsForwardTowardRight) {
    expectVec(euler(0, 90, 0) * vec3::forward, vec3::right);
    expectVec(euler(90, 0, 0) * vec3::forward, {0, -1, 0});  // positive pitch: nose down
    expectVec(euler(0, 0, 90) * vec3::right, vec3::up);
    // The cross product of up and forward gives right, which fixes the order to use when building
    // a frame from two axes.
    expectVec(glm::cross(vec3::up, vec3::forward), vec3::right);
}

TEST(Maths, EulerComposesYawPitchRollAndReadsBack) {
    // The last two cases have a pitch of 90 and -90, where yaw and roll turn about the same line
    // and many angle pairs give one rotation.
    const Vec3 cases[] = {{10, 20, 30},   {0, 270, 0},  {45, 0, 300},
                          {-30, -60, 15}, {90, 30, 20}, {-90, 30, 20}};
    for (const Vec3& e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << " " << e.y << " " << e.z);
        // A product acts from the right: roll is applied first, then pitch, then yaw.
        Quat want =
            angleAxis(e.y, vec3::up) * angleAxis(e.x, vec3::right) * angleAxis(e.z, vec3::forward);
        expectSameRotation(euler(e), want);
        // The angles read back need not be the ones put in, at a pitch of 90 above all. Only their
        // range, 0 up to but not including 360, and the rotation they rebuild are checked.
        Vec3 back = eulerAngles(euler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        expectSameRotation(euler(back), euler(e));
    }
    // Negative angles come back raised by 360: -30 becomes 330 and -60 becomes 300.
    expectVec(eulerAngles(euler(-30, -60, 15)), {330, 300, 15}, 1e-2f);
}

TEST(Maths, LerpAngleTakesTheShorterArc) {
    // From 10 to 350 the raw difference of 340 wraps to -20, and half of it leads to 0. From 350
    // to 10 it is +20 and the result is 360: the result is not wrapped. A t outside 0 to 1 is
    // clamped, so 2 gives the end value and -1 the start.
    struct Case {
        float a, b, t, want;
    } cases[] = {{0, 90, 0.5f, 45},   {10, 350, 0.5f, 0},     {350, 10, 0.5f, 360},
                 {0, 270, 0.5f, -45}, {170, -170, 0.5f, 180}, {0, 90, 2.0f, 90},
                 {0, 90, -1.0f, 0}};
    for (auto& c : cases)
        EXPECT_NEAR(lerpAngle(c.a, c.b, c.t), c.want, 1e-3f) << c.a << " -> " << c.b;
    // 350 - 10 = 340, which is the same turn as -20.
    EXPECT_NEAR(deltaAngle(10, 350), -20.0f, 1e-4f);
}

TEST(Maths, UnsignedAngleBetweenVectors) {
    // Lengths do not matter: (1, 1, 0) and (3, 0, 0) are 45 degrees apart. A zero vector has no
    // direction, and the answer for it is 0 and not NaN.
    struct Case {
        Vec3 a, b;
        float want;
    } cases[] = {{vec3::forward, vec3::right, 90},
                 {vec3::forward, -vec3::forward, 180},
                 {{1, 1, 0}, {3, 0, 0}, 45},
                 {vec3::up, vec3::up * 5.0f, 0},
                 {vec3::zero, vec3::up, 0}};
    for (auto& c : cases) EXPECT_NEAR(angle(c.a, c.b), c.want, 1e-3f);
    // The third argument is the axis that decides the sign. About up, a turn toward the right is
    // positive, the same sense as a positive yaw.
    EXPECT_NEAR(signedAngle(vec3::forward, vec3::right, vec3::up), 90.0f, 1e-3f);
    EXPECT_NEAR(signedAngle(vec3::forward, -vec3::right, vec3::up), -90.0f, 1e-3f);
}

TEST(Maths, SlerpAndLookRotationAndClamps) {
    expectSameRotation(slerp(identityQuat(), euler(0, 90, 0), 0.5f), euler(0, 45, 0));
    // The factor is clamped to 1; carried on to 3 it would turn by 270 degrees.
    expectSameRotation(slerp(identityQuat(), euler(0, 90, 0), 3.0f), euler(0, 90, 0));
    expectSameRotation(lookRotation(vec3::right), euler(0, 90, 0));
    expectSameRotation(fromToRotation(vec3::forward, vec3::right), euler(0, 90, 0));
    EXPECT_EQ(clamp01(1.5f), 1.0f);
    EXPECT_EQ(clamp01(-0.5f), 0.0f);
    EXPECT_EQ(clamp(2.0f, 3.0f, 1.0f), 3.0f);  // lower bound tested first
    // Zero counts as positive, so callers never get 0 as a sign.
    EXPECT_EQ(sign(0.0f), 1.0f);
}
