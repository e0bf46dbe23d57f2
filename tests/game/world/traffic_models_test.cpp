// Every traffic car model (the catalogue's twelve and the default "AICar") has the
// parts the traffic car and the trigger zones look up, and with the real traffic
// car on real Bullet it rests level on its wheel colliders, keeps its lane at its
// cruising speed, and is slow when heavy and quick when small.
#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/lamp_flare.h"
#include "engine/render/mesh_renderer.h"
#include "game/common/asset_manager.h"
#include "game/common/utility.h"
#include "game/world/ai_car.h"
#include "game/world/car_collision.h"
#include "game/world/traffic_pool.h"
#include "vehicle_fixture.h"

namespace game::test {
namespace {

const char* const kWheels[] = {"FrontTireL", "FrontTireR", "RearTireL", "RearTireR"};

std::vector<std::string> trafficModels() {
    AssetManager& assets = AssetManager::GetInstance();
    assets.Init();
    std::vector<std::string> names;
    for (int i = 0; i < assets.getTotalAICars(); ++i) names.push_back(assets.getAICar(i));
    names.push_back("AICar");
    return names;
}

const eng::Json* component(const eng::Json& obj, const std::string& type) {
    for (const eng::Json& c : obj["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

const eng::Json* child(const eng::Json& obj, const std::string& name) {
    for (const eng::Json& c : obj["children"])
        if (c.value("name", "") == name) return &c;
    return nullptr;
}

struct Figures {
    float mass = 0.0f, maxTork = 0.0f, targetSpeed = 0.0f, radius = 0.0f, length = 0.0f,
          spinGrip = 0.0f;
    int driven = 0;
    /// Motor force over mass at standstill, m/s².
    float accel() const { return float(driven) * maxTork / radius / mass; }
};

Figures figures(const eng::Json& root) {
    Figures f;
    f.mass = (*component(root, "RigidBody"))["mass"].get<float>();
    const eng::Json& ai = *component(root, "AICar");
    f.maxTork = ai.value("maxTork", 500.0f);
    f.targetSpeed = ai.value("targetSpeed", 90.0f);
    const std::string drive = ai.value("driveType", std::string("DT_4WD"));
    f.driven = drive == "DT_4WD" ? 4 : 2;
    const eng::Json& wheel = *component(*child(root, "FrontTireL"), "WheelCollider");
    f.radius = wheel["radius"].get<float>();
    f.spinGrip = wheel["forwardFriction"]["asymptoteValue"].get<float>();
    f.length = (*component(*child(root, "collision"), "BoxCollider"))["size"][2].get<float>();
    return f;
}

class TrafficModelsTest : public VehicleTest {};

TEST_F(TrafficModelsTest, EveryModelHasThePartsTheGameLooksUp) {
    for (const std::string& name : trafficModels()) {
        SCOPED_TRACE(name);
        auto model = eng::Resources::load<eng::Model>("Entity/" + name);
        ASSERT_TRUE(model);
        const eng::Json& root = model->root();
        EXPECT_EQ(root.value("name", ""), name);

        // Root: the body, the traffic car with its tuning and horns, then the
        // engine sound and the horn source, in that order.
        std::vector<std::string> types;
        for (const eng::Json& c : root["components"]) types.push_back(c.value("type", ""));
        EXPECT_EQ(types,
                  (std::vector<std::string>{"RigidBody", "AICar", "AudioSource", "AudioSource"}));
        const eng::Json& ai = *component(root, "AICar");
        for (const char* field :
             {"msteer", "maxTork", "brakeTork", "targetSpeed", "comOffset", "driveType"})
            EXPECT_TRUE(ai.contains(field)) << field;
        for (const char* clip : {"horn1Clip", "horn2Clip"}) {
            ASSERT_TRUE(ai.contains(clip)) << clip;
            EXPECT_TRUE(eng::Resources::load<eng::AudioClip>(ai[clip].get<std::string>())) << clip;
        }
        EXPECT_NE(ai["horn1Clip"], ai["horn2Clip"]);
        const eng::Json& engineSnd = root["components"][2];
        EXPECT_TRUE(engineSnd.value("loop", false));
        EXPECT_FALSE(
            engineSnd.value("playOnAwake", true));  // the car starts it when it enters play
        EXPECT_EQ(engineSnd.value("spatialBlend", 0.0f), 1.0f);
        EXPECT_TRUE(eng::Resources::load<eng::AudioClip>(engineSnd["clip"].get<std::string>()));
        const eng::Json& hornSnd = root["components"][3];
        EXPECT_FALSE(hornSnd.value("loop", true));
        EXPECT_FALSE(hornSnd.value("playOnAwake", true));
        EXPECT_EQ(hornSnd.value("spatialBlend", 0.0f), 1.0f);

        // The sensor zone: a trigger ahead of the nose, narrower than a lane, with
        // the component that turns its events into brakes and lane changes.
        const eng::Json* sensor = child(root, "sensor");
        ASSERT_TRUE(sensor);
        EXPECT_TRUE(component(*sensor, "CarCollision"));
        const eng::Json* zone = component(*sensor, "BoxCollider");
        ASSERT_TRUE(zone);
        EXPECT_TRUE(zone->value("isTrigger", false));
        const float zoneW = (*zone)["size"][0].get<float>(),
                    zoneL = (*zone)["size"][2].get<float>();
        const float zoneBack = (*sensor)["position"][2].get<float>() - zoneL / 2;
        EXPECT_LT(zoneW, 2.5f);
        EXPECT_GE(zoneL, 8.0f);
        const Figures fig = figures(root);
        EXPECT_GE(zoneBack, fig.length / 2 - 0.01f);  // never around the car itself

        eng::SceneObject* car = eng::instantiate(*model, eng::Vec3(0.0f), eng::identityQuat());
        ASSERT_TRUE(car);
        EXPECT_TRUE(car->getComponent<eng::RigidBody>());
        // The tuning reaches the traffic car as stored.
        auto* driver = car->getComponent<AICar>();
        ASSERT_TRUE(driver);
        EXPECT_EQ(driver->maxTork, fig.maxTork);
        EXPECT_EQ(driver->targetSpeed, fig.targetSpeed);
        EXPECT_EQ(driver->msteer, ai["msteer"].get<float>());
        EXPECT_EQ(int(driver->driveType), ai["driveType"] == "DT_FWD"   ? 1
                                          : ai["driveType"] == "DT_RWD" ? 2
                                                                        : 0);
        std::vector<eng::AudioSource*> sounds;
        car->getComponents(sounds);
        EXPECT_EQ(sounds.size(), 2u);

        // Zones find a vehicle from the parent of the collider's object: the solid
        // box and the sensor hang right under the root.
        auto direct = [&](const char* n) {
            eng::SceneObject* o = Utility::FindChild(car, n);
            EXPECT_TRUE(o) << n;
            if (o) {
                EXPECT_EQ(o->parent(), car) << n;
            }
            return o;
        };
        eng::SceneObject* box = direct("collision");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->layer(), eng::Layers::nameToLayer("carz"));
        ASSERT_TRUE(box->getComponent<eng::BoxCollider>());
        EXPECT_FALSE(box->getComponent<eng::BoxCollider>()->isTrigger());
        eng::SceneObject* sensorObj = direct("sensor");
        ASSERT_TRUE(sensorObj);
        ASSERT_TRUE(sensorObj->getComponent<eng::BoxCollider>());
        EXPECT_TRUE(sensorObj->getComponent<eng::BoxCollider>()->isTrigger());
        EXPECT_TRUE(sensorObj->getComponent<CarCollision>());
        std::vector<eng::Collider*> colliders;
        car->getComponentsInChildren(colliders, true);
        EXPECT_EQ(colliders.size(), 2u);  // the box and the sensor, nothing else solid

        for (const char* n : {"Body", "shadower"}) {
            eng::SceneObject* o = direct(n);
            if (o) {
                EXPECT_TRUE(o->getComponent<eng::MeshRenderer>()) << n;
            }
        }
        for (const char* lamp : {"flLight", "frLight", "rlLight", "rrLight"}) {
            eng::SceneObject* o = direct(lamp);
            if (o) {
                EXPECT_TRUE(o->getComponent<eng::LampFlare>()) << lamp;
            }
        }
        // Each wheel collider with its visible wheel next to it (the car moves the
        // visible wheel to the collider's pose, so it must not hang under it).
        for (const char* w : kWheels) {
            SCOPED_TRACE(w);
            eng::SceneObject* mount = direct(w);
            eng::SceneObject* shown = direct((std::string(w) + "_W").c_str());
            ASSERT_TRUE(mount && shown);
            auto* wc = mount->getComponent<eng::WheelCollider>();
            ASSERT_TRUE(wc);
            EXPECT_TRUE(shown->getComponent<eng::MeshRenderer>());
            // At rest the wheel centre is (1 - targetPosition) of the travel below the
            // mount: there the visible wheel stands, touching the ground at y = 0.
            const eng::Vec3 rest =
                mount->transform().localPosition() -
                eng::Vec3(0.0f, wc->suspensionDistance * (1.0f - wc->targetPosition), 0.0f);
            EXPECT_NEAR(glm::length(rest - shown->transform().localPosition()), 0.0f, 0.01f);
            EXPECT_NEAR(rest.y - wc->radius, 0.0f, 0.01f);
        }
        // The solid box clears the ground and lies between the wheels' tops and bottoms.
        const auto* bc = box->getComponent<eng::BoxCollider>();
        const float boxBottom =
            box->transform().localPosition().y + bc->center().y - bc->size().y / 2;
        EXPECT_GE(boxBottom, 0.25f);
        EXPECT_LE(boxBottom, 2.0f * fig.radius);
        eng::SceneObject::destroy(car);
        eng::Engine::runFrame(0.02f);
    }
}

TEST_F(TrafficModelsTest, HeavyVehiclesAreSlowAndSmallCarsQuick) {
    std::map<std::string, Figures> f;
    for (const std::string& name : trafficModels()) {
        auto model = eng::Resources::load<eng::Model>("Entity/" + name);
        ASSERT_TRUE(model) << name;
        f[name] = figures(model->root());
    }
    const Figures& bus = f["z2Bus"];
    for (const auto& [name, fig] : f) {
        SCOPED_TRACE(name);
        // Every car can hold 10 % over its cruising speed against the body's drag
        // (0.05 per second, set by the car), with margin for slopes.
        const float v = fig.targetSpeed * 1.1f / 3.6f;
        EXPECT_GT(fig.accel(), 1.2f * 0.0513f * v);
        // Full torque from a standstill spins a driven wheel past its grip peak in
        // one step; it only finds grip again when the spinning tyre's pull (with
        // the load moved off the axle under acceleration) beats the motor.
        const float load = 0.85f * fig.mass * 9.81f / 4.0f;
        EXPECT_LT(fig.maxTork, fig.spinGrip * load * fig.radius);
        if (name == "z2Bus") continue;
        EXPECT_GT(bus.mass, fig.mass);
        EXPECT_LT(bus.targetSpeed, fig.targetSpeed);
        EXPECT_LT(bus.accel(), fig.accel());
    }
    for (const char* small :
         {"z7HB1", "z8HB2", "z9Sedan1", "zASedan2", "zBSedan3", "zCSedan4", "z5Taxi"}) {
        SCOPED_TRACE(small);
        EXPECT_GE(f[small].targetSpeed, 90.0f);
        EXPECT_GT(f[small].accel(), 2.5f);
        EXPECT_LT(f[small].mass, 2000.0f);
        for (const char* heavy : {"z1Ambulance", "z2Bus", "z3Firer", "z6Van"}) {
            EXPECT_GT(f[small].accel(), f[heavy].accel()) << heavy;
            EXPECT_LT(f[small].mass, f[heavy].mass) << heavy;
        }
    }
}

// The real traffic car on each model, put in play on a long straight: it keeps its
// lane at its cruising speed, and from a standing start the heavy vehicles are
// the slow ones (0-50 km/h: saloons and hatchbacks about 5.5-6 s, the fire engine
// 11 s, the bus 18 s).
class TrafficModelsDrivingTest : public VehicleTest {
  protected:
    void SetUp() override {
        VehicleTest::SetUp();
        TrafficPool::clear();
        RoadLanes::roadOffsets = {-7.5f, -2.5f, 2.5f, 7.5f};
        RoadLanes::laneW = 5.0f;
    }
    void TearDown() override {
        TrafficPool::clear();
        VehicleTest::TearDown();
    }
    /// The model built as the race level builds it, parked by its first frame,
    /// then put in play in the lane 2.5 m right of the road at `speedRatio` of its
    /// cruising speed.
    static AICar* inPlay(const std::string& name, float speedRatio) {
        auto model = eng::Resources::load<eng::Model>("Entity/" + name);
        EXPECT_TRUE(model);
        if (!model) return nullptr;
        eng::SceneObject* obj =
            eng::instantiate(*model, BaseVehicle::carDeadPos, eng::identityQuat());
        auto* car = obj->getComponent<AICar>();
        EXPECT_TRUE(car);
        if (!car) return nullptr;
        car->init(BaseVehicle::carDeadPos);
        steps(1);
        EXPECT_FALSE(car->isActive());
        car->lineDistance = 2.5f;
        car->enterPlay({2.5f, 0.15f, 20.0f}, eng::identityQuat(), speedRatio);
        return car;
    }
    static float lateral(const eng::SplineGroup& g, const eng::Vec3& pos) {
        const float f = g.nearestFraction(pos);
        return glm::dot(pos - g.positionAt(f), Utility::q90cw * g.tangentAt(f));
    }
};

TEST_F(TrafficModelsDrivingTest, EveryModelComesToRestLevelOnItsWheels) {
    ground(400.0f, 400.0f);
    straightTrack(300.0f);
    for (const std::string& name : trafficModels()) {
        SCOPED_TRACE(name);
        AICar* car = inPlay(name, 0.0f);
        ASSERT_TRUE(car);
        car->ctargetSpeed = 0.0f;  // no drive: it only has to stand
        // Put down 0.15 m up: after three seconds it rests level with its origin on
        // the ground, carried by all four wheels with no bounce and no creep left.
        seconds(3.0f);
        EXPECT_GT(car->transform().up().y, 0.999f);
        EXPECT_NEAR(car->getPosition().y, 0.0f, 0.03f);
        EXPECT_LT(glm::length(car->body()->velocity()), 0.05f);
        for (int w = 0; w < 4; ++w) EXPECT_TRUE(car->wheel(w)->isGrounded()) << w;
        car->freeze();
        steps(1);
    }
}

TEST_F(TrafficModelsDrivingTest, EveryModelKeepsItsLaneAtItsCruisingSpeed) {
    ground(400.0f, 3200.0f, 0.0f, 1500.0f);
    eng::SplineGroup* road = straightTrack(3000.0f);
    for (const std::string& name : trafficModels()) {
        SCOPED_TRACE(name);
        AICar* car = inPlay(name, 0.7f);
        ASSERT_TRUE(car);
        EXPECT_TRUE(car->isActive());
        // Up to speed, then five seconds of steady cruising.
        seconds(20.0f);
        float worst = 0.0f, slowest = 1e9f, fastest = 0.0f;
        for (int i = 0; i < 250; ++i) {
            steps(1);
            worst = std::max(worst, std::fabs(lateral(*road, car->getPosition()) - 2.5f));
            slowest = std::min(slowest, car->cspeed);
            fastest = std::max(fastest, car->cspeed);
        }
        EXPECT_LT(worst, 0.3f) << "lane error in metres";
        EXPECT_GT(slowest, 0.92f * car->ctargetSpeed);
        EXPECT_LT(fastest, 1.05f * car->ctargetSpeed);
        EXPECT_GT(car->transform().up().y, 0.995f);
        EXPECT_TRUE(car->forward);
        for (int w = 0; w < 4; ++w) EXPECT_TRUE(car->wheel(w)->isGrounded()) << w;
        // The visible wheels follow their colliders.
        eng::Vec3 p;
        eng::Quat q;
        car->wheel(0)->getWorldPose(p, q);
        EXPECT_LT(
            glm::length(
                Utility::FindChild(car->getModel(), "FrontTireL_W")->transform().position() - p),
            0.05f);
        car->freeze();
        steps(1);
    }
}

TEST_F(TrafficModelsDrivingTest, BusAndFireEngineAreTheSlowestOffTheLine) {
    ground(400.0f, 1200.0f, 0.0f, 500.0f);
    straightTrack(1000.0f);
    // Seconds from a standing start to 50 km/h.
    std::map<std::string, float> t50;
    for (const std::string& name : trafficModels()) {
        AICar* car = inPlay(name, 0.0f);
        ASSERT_TRUE(car) << name;
        int n = 0;
        while (car->cspeed < 50.0f && n < 50 * 40) {
            steps(1);
            ++n;
        }
        t50[name] = float(n) * eng::Time::fixedDeltaTime();
        car->freeze();
        steps(1);
    }
    for (const char* heavy : {"z2Bus", "z3Firer"})
        for (const char* quick :
             {"z7HB1", "z8HB2", "z9Sedan1", "zASedan2", "zBSedan3", "zCSedan4", "z5Taxi"})
            EXPECT_GT(t50[heavy], (heavy[1] == '2' ? 2.5f : 1.6f) * t50[quick])
                << heavy << " vs " << quick;
    for (const auto& [name, t] : t50) {
        EXPECT_LT(t, 20.0f) << name;
        if (name != "z2Bus") {
            EXPECT_LE(t, t50["z2Bus"]) << name;
        }
    }
    for (const char* quick : {"z7HB1", "z8HB2", "z9Sedan1", "zASedan2", "zBSedan3", "zCSedan4"})
        EXPECT_LT(t50[quick], 7.0f) << quick;
}

}  // namespace
}  // namespace game::test
