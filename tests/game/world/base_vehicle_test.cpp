// Vehicle base: lamp colours and brightness, road direction, collision size,
// parking.
#include "game/world/base_vehicle.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/lamp_flare.h"
#include "vehicle_fixture.h"

using namespace game;
using game::test::VehicleTest;

namespace {

// A vehicle with the four lamps and a collision box.
BaseVehicle* lampVehicle(const eng::Vec3& pos = {0, 0, 0}) {
    auto* o = eng::SceneObject::create("Vehicle");
    // The lamps and the collision box must exist before init, which picks them up from the
    // vehicle's children.
    for (const char* n : {"flLight", "frLight", "rlLight", "rrLight"})
        eng::SceneObject::create(n, o)->addComponent<eng::LampFlare>();
    auto* col = eng::SceneObject::create("collision", o);
    // The full size. The vehicle keeps half of it, so 2 x 1.5 x 4.4 is read as 1, 0.75, 2.2.
    col->addComponent<eng::BoxCollider>()->setSize({2, 1.5f, 4.4f});
    auto* v = o->addComponent<BaseVehicle>();
    v->init(pos);
    return v;
}

// One call of showLight and the colours it must give. Signals are 1 for left, 2 for right and 3
// for both; front is 0 for off, 1 for dimmed and 2 for white; rear is 1 for dim red, 2 for bright
// red and 3 for white.
struct LightCase {
    int signals, front, rear;
    eng::Color fl, fr, rl, rr;
};
const eng::Color kBlack = eng::Color::black(), kWhite = eng::Color::white();

// GoogleTest finds this by its name and prints a failing case as, say, 1_2_2 instead of as raw
// bytes.
void PrintTo(const LightCase& c, std::ostream* os) {
    *os << c.signals << "_" << c.front << "_" << c.rear;
}

}  // namespace

// VehicleTest supplies the scene, and the second base adds GetParam, which TEST_P needs.
class ShowLight : public VehicleTest, public ::testing::WithParamInterface<LightCase> {};

TEST_P(ShowLight, ColoursFollowSignalsAndRequests) {
    BaseVehicle* v = lampVehicle();
    const LightCase& c = GetParam();
    v->showLight(c.signals, c.front, c.rear);
    EXPECT_EQ(v->mFLL->color, c.fl);
    EXPECT_EQ(v->mFRL->color, c.fr);
    EXPECT_EQ(v->mRLL->color, c.rl);
    EXPECT_EQ(v->mRRL->color, c.rr);
}
// A signal wins over the request for its own side only: 1, 2, 2 turns both left lamps orange while
// the right ones show white and bright red. The last case holds values outside the known ones. Its
// 7 lights no orange lamp, so signals is compared as a whole number and not bit by bit.
INSTANTIATE_TEST_SUITE_P(Cases, ShowLight,
                         ::testing::Values(LightCase{0, 1, 1, BaseVehicle::low, BaseVehicle::low,
                                                     BaseVehicle::redLow, BaseVehicle::redLow},
                                           LightCase{1, 2, 2, BaseVehicle::orange, kWhite,
                                                     BaseVehicle::orange, BaseVehicle::redHigh},
                                           LightCase{2, 0, 1, kBlack, BaseVehicle::orange,
                                                     BaseVehicle::redLow, BaseVehicle::orange},
                                           LightCase{3, 0, 3, BaseVehicle::orange,
                                                     BaseVehicle::orange, BaseVehicle::orange,
                                                     BaseVehicle::orange},
                                           LightCase{0, 0, 3, kBlack, kBlack, kWhite, kWhite},
                                           LightCase{7, 5, 9, kBlack, kBlack, kBlack, kBlack}));

TEST_F(VehicleTest, InitShowsDimmedLampsAndReadsTheCollisionBox) {
    BaseVehicle* v = lampVehicle({1, 2, 3});
    EXPECT_EQ(v->mFLL->color, BaseVehicle::low);
    EXPECT_EQ(v->mRRL->color, BaseVehicle::redLow);
    EXPECT_EQ(v->mHalfExtents, eng::Vec3(1, 0.75f, 2.2f));
    EXPECT_EQ(v->getPosition(), eng::Vec3(1, 2, 3));
    EXPECT_EQ(BaseVehicle::carzMask, 1 << eng::Layers::nameToLayer("carz"));
}

// A model may lack these parts: the lamp pointers stay null, the light calls must cope with that,
// and the half extents keep their default of 1.
TEST_F(VehicleTest, ModelWithoutLampsOrCollisionKeepsDefaults) {
    auto* o = eng::SceneObject::create("Bare");
    auto* v = o->addComponent<BaseVehicle>();
    v->init({0, 0, 0});
    v->showLight(3, 2, 2);
    v->setLightsActive(false);
    EXPECT_EQ(v->mFLL, nullptr);
    EXPECT_EQ(v->mHalfExtents, eng::Vec3(1, 1, 1));
}

TEST_F(VehicleTest, LampBrightnessFallsWithCameraDistance) {
    auto* camObj = eng::SceneObject::create("Main Camera");
    camObj->addComponent<eng::Camera>();
    // Brightness is 1 - distance / 100 with the camera at the origin. 50 m gives 0.5, and 150 m
    // gives -0.5, so the value is not cut off at zero.
    for (auto [dist, brightness] : {std::pair{50.0f, 0.5f}, {150.0f, -0.5f}, {0.0f, 1.0f}}) {
        BaseVehicle* v = lampVehicle({0, 0, dist});
        v->showLight(0, 1, 1);
        EXPECT_NEAR(v->mFLL->brightness, brightness, 1e-4f) << dist;
        EXPECT_NEAR(v->mRRL->brightness, brightness, 1e-4f) << dist;
        // Each distance gets a new vehicle, and the old one is gone before the next is built.
        eng::SceneObject::destroy(&v->sceneObject());
        steps(1);
    }
}

TEST_F(VehicleTest, RoadDirectionRunsFromFirstToLastControlPoint) {
    BaseVehicle* v = lampVehicle();
    auto* straight = eng::SceneObject::create("straight");
    eng::SceneObject::create("CP000", straight)->transform().setPosition({0, 0, 0});
    eng::SceneObject::create("CP001", straight)->transform().setPosition({0, 0, 50});
    eng::SceneObject::create("CP002", straight)->transform().setPosition({0, 0, 100});
    v->roadBlockChanged(straight);
    EXPECT_EQ(v->mCurrentRoad, straight);
    EXPECT_NEAR(glm::length(v->mRoadDir - eng::Vec3(0, 0, 1)), 0.0f, 1e-5f);

    // The bend's inner points lie off the straight line on purpose. Only the first and last count:
    // (0, 0, 0) to (40, 0, 40) gives the normalised (1, 0, 1). It also shows that a new road
    // replaces the direction of the old one.
    auto* turn = eng::SceneObject::create("turn90");
    eng::SceneObject::create("CP000", turn)->transform().setPosition({0, 0, 0});
    eng::SceneObject::create("CP001", turn)->transform().setPosition({0, 0, 30});
    eng::SceneObject::create("CP002", turn)->transform().setPosition({10, 0, 45});
    eng::SceneObject::create("CP003", turn)->transform().setPosition({40, 0, 40});
    v->roadBlockChanged(turn);
    EXPECT_NEAR(glm::length(v->mRoadDir - glm::normalize(eng::Vec3(1, 0, 1))), 0.0f, 1e-5f);
}

TEST_F(VehicleTest, KillParksTheVehicleAboveTheOrigin) {
    BaseVehicle* v = lampVehicle({30, 1, 400});
    // Turned away first, so that the check below proves kill resets the rotation as well as the
    // position.
    v->mTrans->setRotation(eng::euler(0, 90, 0));
    v->kill();
    EXPECT_EQ(v->getPosition(), BaseVehicle::carDeadPos);
    EXPECT_NEAR(eng::angle(v->getRotation(), eng::Quat(1, 0, 0, 0)), 0.0f, 1e-3f);
}

// A missing key keeps the old value silently, while an unknown name, a number out of range or a
// fraction keeps it and logs. 1.5 is refused, not cut down to 1.
TEST(BaseVehicleModel, DriveTypeIsReadByNameOrNumberAndAnythingElseKeepsTheOldOne) {
    struct Case {
        const char* json;
        int before, after;
        bool logged;
    };
    const Case cases[] = {
        {R"({"driveType": "DT_FWD"})", 0, 1, false},
        {R"({"driveType": 2})", 0, 2, false},
        {R"({})", 1, 1, false},
        {R"({"driveType": 7})", 1, 1, true},
        {R"({"driveType": "DT_AWD"})", 2, 2, true},
        {R"({"driveType": 1.5})", 0, 0, true},
    };
    for (const Case& c : cases) {
        // Messages are kept from case to case, so without this an earlier error would make a quiet
        // case look as if it had logged.
        eng::Log::clearKept();
        int drive = c.before;
        BaseVehicle::readDriveType(eng::Json::parse(c.json), drive, "[test]");
        EXPECT_EQ(drive, c.after) << c.json;
        EXPECT_EQ(eng::Log::contains("[test] unknown driveType"), c.logged) << c.json;
    }
}
