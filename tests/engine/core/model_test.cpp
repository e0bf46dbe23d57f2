// Models, instantiate (deep copies) and resources by path.
#include "engine/core/model.h"

#include <filesystem>
#include <fstream>

#include "core_fixture.h"
#include "counter.h"
#include "engine/core/json_util.h"
#include "engine/core/scene_object.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {
// Checks how scene objects are built from JSON models and from live trees, how resources are
// found, cached and released by path, and how stored numbers are range-checked. Most tests share a
// fixture that registers the counter component after the base set-up; they then load or build a
// model, instantiate it and compare fields, placement and children. Log checks count kept lines,
// so those tests clear the log just before the step they measure. The last test needs no fixture,
// as it reads plain JSON values directly.
class OtherKind : public Resource {};
// The tolerance absorbs float rounding, since world positions pass through a parent's rotation.
void expectVec(const Vec3& got, const Vec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}
}  // namespace

class Models : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Stored components are found by their type name, so this must come before a model is
        // instantiated; an unregistered type would be skipped.
        TestCounter::registerType();
    }
    // Without a path it looks at the object itself. A child that isn't found gives null, like a
    // missing component.
    static TestCounter* counterOf(SceneObject* o, const char* path = nullptr) {
        SceneObject* t = path ? o->findChild(path) : o;
        return t ? t->getComponent<TestCounter>() : nullptr;
    }
};

TEST_F(Models, InstantiateIsADeepCopyThatLeavesTheModelUntouched) {
    auto model = Resources::load<Model>("Models/Holder");
    ASSERT_TRUE(model);
    SceneObject* first = instantiate(*model);
    SceneObject* second = instantiate(*model);
    ASSERT_TRUE(first && second);
    ASSERT_NE(first, second);
    EXPECT_EQ(counterOf(first)->value, 7);
    EXPECT_EQ(counterOf(first)->label, "root");
    EXPECT_EQ(counterOf(first)->awakes, 1);
    expectVec(first->transform().position(), {1, 2, 3});
    expectVec(first->findChild("Arm")->transform().position(), {3, 2, 3});  // yaw 90 turns +z to +x
    EXPECT_FALSE(first->findChild("Spare")->activeSelf());
    EXPECT_EQ(counterOf(first, "Spare")->awakes, 0);  // inactive: not woken yet

    // Both copies already exist here, so any state shared between them, or with the model's JSON,
    // would show up in the checks below.
    counterOf(first)->value = 99;
    counterOf(first, "Arm")->value = 98;
    first->transform().setPosition({0, 0, 0});
    EXPECT_EQ(counterOf(second)->value, 7);
    EXPECT_EQ(counterOf(second, "Arm")->value, 3);
    expectVec(second->transform().position(), {1, 2, 3});
    EXPECT_EQ(model->root()["components"][0]["value"], 7);
    // The given position replaces the stored one: the result is (0, 5, 0), not the sum (1, 7, 3).
    SceneObject* third = instantiate(*model, {0, 5, 0}, identityQuat());
    EXPECT_EQ(counterOf(third)->value, 7);
    expectVec(third->transform().position(), {0, 5, 0});
}

TEST_F(Models, CloningALiveTreeCopiesFieldsPlacementAndActivity) {
    SceneObject* src = SceneObject::create("Src");
    src->transform().setPosition({4, 0, 0});
    src->addComponent<TestCounter>()->value = 11;
    SceneObject* kid = SceneObject::create("Kid", src);
    kid->transform().setLocalPosition({0, 1, 0});
    kid->addComponent<TestCounter>()->value = 12;
    kid->setActive(false);
    // A second child makes the order of the copied children checkable.
    SceneObject::create("Second", src);

    SceneObject* copy = instantiate(*src);
    ASSERT_NE(copy, src);
    EXPECT_EQ(copy->name(), "Src");
    EXPECT_EQ(counterOf(copy)->value, 11);
    ASSERT_EQ(copy->transform().childCount(), 2u);
    EXPECT_EQ(copy->transform().child(0)->sceneObject().name(), "Kid");
    EXPECT_EQ(copy->transform().child(1)->sceneObject().name(), "Second");
    EXPECT_FALSE(copy->findChild("Kid")->activeSelf());
    EXPECT_EQ(counterOf(copy, "Kid")->value, 12);
    // The parent's (4, 0, 0) plus the local (0, 1, 0).
    expectVec(copy->findChild("Kid")->transform().position(), {4, 1, 0});
    counterOf(copy)->value = 0;
    EXPECT_EQ(counterOf(src)->value, 11);

    // A copy placed inside the original's own tree.
    SceneObject* inner = instantiate(*src, kid);
    // The copy hangs below a node of the tree being copied. Exactly two children, Kid and Second,
    // show that the copy did not pick itself up on the way.
    EXPECT_EQ(inner->parent(), kid);
    EXPECT_EQ(inner->transform().childCount(), 2u);
}

// The name becomes the test's suffix, so it must be unique and hold only characters GoogleTest
// accepts there.
struct BadPath {
    const char* name;
    const char* path;
};
// Short test names in CTest.
void PrintTo(const BadPath& c, std::ostream* os) { *os << c.name; }

class ResourcesAnswerNull : public Models, public ::testing::WithParamInterface<BadPath> {};

TEST_P(ResourcesAnswerNull, WithOneLogLine) {
    Log::clearKept();
    EXPECT_EQ(Resources::load<Model>(GetParam().path), nullptr);
    EXPECT_EQ(Log::count("[resources]"), 1) << testing::PrintToString(Log::lastLines());
}

// In the last path the first ".." only returns to the starting folder and the second one leaves
// it, so looking at the start of the path alone would not catch it.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResourcesAnswerNull,
    ::testing::Values(BadPath{"Missing", "Models/NoSuchThing"}, BadPath{"Empty", ""},
                      BadPath{"Damaged", "Models/Broken"},
                      BadPath{"SceneIsNotAModel", "scenes/Empty"}, BadPath{"ParentFolder", "../x"},
                      BadPath{"Absolute", "/etc/passwd"},
                      BadPath{"ClimbsOut", "Models/../../tests/data/Models/Holder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Models, ResourceOfAnotherKindAnswersNull) {
    Log::clearKept();
    EXPECT_EQ(Resources::load<OtherKind>("Models/Holder"), nullptr);
    EXPECT_EQ(Log::count("[resources]"), 1);
    // The same mismatch the other way round, for a resource added from memory. The failed request
    // must leave the entry usable for its real kind.
    Resources::add("Made/thing", std::make_shared<OtherKind>());
    EXPECT_EQ(Resources::load<Model>("Made/thing"), nullptr);
    EXPECT_NE(Resources::load<OtherKind>("Made/thing"), nullptr);
}

TEST_F(Models, UnloadUnusedReleasesOnlyUnreferencedResources) {
    auto held = Resources::load<Model>("Models/Holder");
    ASSERT_TRUE(held);
    Resources::registerGenerator("Made/gen", [] { return std::make_shared<OtherKind>(); });
    // The returned shared pointer dies with this statement, which leaves the cache as the only
    // owner.
    std::weak_ptr<OtherKind> dropped = Resources::load<OtherKind>("Made/gen");
    EXPECT_EQ(Resources::load<Model>("Models/Holder"), held);  // cached
    EXPECT_EQ(Resources::cachedCount(), 2u);
    EXPECT_EQ(Resources::unloadUnused(), 1u);
    EXPECT_TRUE(dropped.expired());
    EXPECT_EQ(Resources::load<Model>("Models/Holder"), held);
    EXPECT_NE(Resources::load<OtherKind>("Made/gen"), nullptr);  // made again on demand
    held.reset();
    // Two go now: the model lost its last outside owner, and the regenerated resource was held
    // only by a temporary.
    EXPECT_EQ(Resources::unloadUnused(), 2u);
    EXPECT_EQ(Resources::cachedCount(), 0u);
}

TEST_F(Models, UnknownComponentTypeIsSkippedWithALogLine) {
    Log::clearKept();
    // A braced list made up only of text-first pairs becomes an object; the outer list holds
    // objects, so it becomes an array.
    Model m(nlohmann::json{{"name", "X"},
                           {"components", {{{"type", "NoSuchType"}}, {{"type", "TestCounter"}}}}});
    SceneObject* o = instantiate(m);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->components().size(), 1u);
    EXPECT_EQ(Log::count("NoSuchType"), 1);
}

// Stored entries of the wrong type once aborted the game with an exception.
TEST_F(Models, EntriesOfTheWrongTypeAreLoggedAndSkipped) {
    Log::clearKept();
    // 1e39 is above the largest float, about 3.4e38, and the layer number does not fit 32 bits.
    // Each bad entry falls back or is dropped alone, so the counter component still arrives.
    Model m(nlohmann::json::parse(R"({"name": 5, "layer": 99999999999, "position": [1e39, 0, 0],
        "components": [{"type": 7}, {"type": "TestCounter", "value": 1e30}],
        "children": [{"name": ["a"]}, 3]})"));
    SceneObject* o = nullptr;
    ASSERT_NO_THROW(o = instantiate(m));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->name(), "Object");
    EXPECT_EQ(o->layer(), 0);
    EXPECT_EQ(o->transform().localPosition(), Vec3(0.0f));
    EXPECT_EQ(o->components().size(), 1u);
    EXPECT_GE(Log::count("is not a text"), 2);
}

TEST_F(Models, AFileWhoseTypeIsNotATextIsRefusedWithALogLine) {
    const fs::path dir = fs::path(::testing::TempDir()) / "kl_models_bad_type";
    fs::create_directories(dir / "Bad");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(dir / "Bad" / "Typed.json") << R"({"type": 5, "root": {"name": "x"}})";
    Resources::setSearchPaths({dir});
    Log::clearKept();
    std::shared_ptr<Model> m;
    ASSERT_NO_THROW(m = Resources::load<Model>("Bad/Typed"));
    EXPECT_FALSE(m);
    EXPECT_EQ(Log::count("Bad/Typed"), 1);
    fs::remove_all(dir);
}

// Narrowing a number that does not fit is undefined behaviour: it counts as the wrong shape.
TEST(JsonRead, NumbersOutsideTheTargetRangeLeaveTheTargetUntouched) {
    auto j =
        nlohmann::json::parse(R"({"big": 1e39, "huge": 1e300, "i64": 4294967296, "neg": -3000000000,
                                       "ok": 2.75, "vec": [1, 1e39, 0], "list": [1, 1e40]})");
    // 4294967296 is 2^32, which a plain narrowing would typically turn into 0; the 7 shows that
    // nothing was written.
    for (const char* k : {"big", "huge", "i64", "neg"}) {
        int i = 7;
        EXPECT_FALSE(json::read(j, k, i)) << k;
        EXPECT_EQ(i, 7) << k;
    }
    // The two other numbers are left out because a float's range covers them.
    for (const char* k : {"big", "huge"}) {
        float f = 0.5f;
        EXPECT_FALSE(json::read(j, k, f)) << k;
        EXPECT_EQ(f, 0.5f) << k;
    }
    int i = 0;
    EXPECT_TRUE(json::read(j, "ok", i));
    // A fraction is no misfit: 2.75 is cut to 2.
    EXPECT_EQ(i, 2);
    Vec3 v(9.0f);
    // One bad component refuses the whole vector, so the valid 1 before it must not reach the
    // target either.
    EXPECT_FALSE(json::read(j, "vec", v));
    EXPECT_EQ(v, Vec3(9.0f));
    std::vector<float> list{1.0f};
    EXPECT_FALSE(json::read(j, "list", list));
    EXPECT_EQ(list.size(), 1u);
}
