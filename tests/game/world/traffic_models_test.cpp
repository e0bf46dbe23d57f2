// Every traffic car model (the catalogue's twelve and the default "AICar") has the
// parts the traffic car and the trigger zones look up, stands on its own wheel
// colliders level with its origin on the ground, and is tuned so that the heavy
// vehicles are slow and the small cars quick.
#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/json_util.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/lamp_flare.h"
#include "engine/render/mesh_renderer.h"
#include "game/core/asset_manager.h"
#include "game/ui/utility.h"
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

// The model's object tree with the traffic car's own behaviour left out, so the
// body meets the ground on the engine's wheel colliders alone (the car itself
// would park at once without a road and a player).
eng::Json withoutDriver(eng::Json root) {
    auto strip = [](eng::Json& o) {
        eng::Json& comps = o["components"];
        for (size_t i = comps.size(); i-- > 0;) {
            const std::string t = comps[i].value("type", "");
            if (t == "AICar" || t == "CarCollision") comps.erase(i);
        }
    };
    strip(root);
    for (eng::Json& c : root["children"]) strip(c);
    return root;
}

struct Figures {
    float mass = 0.0f, maxTork = 0.0f, targetSpeed = 0.0f, radius = 0.0f, length = 0.0f;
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
    f.radius = (*component(*child(root, "FrontTireL"), "WheelCollider"))["radius"].get<float>();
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
        EXPECT_EQ(types, (std::vector<std::string>{"RigidBody", "AICar", "AudioSource", "AudioSource"}));
        const eng::Json& ai = *component(root, "AICar");
        for (const char* field : {"msteer", "maxTork", "brakeTork", "targetSpeed", "comOffset", "driveType"})
            EXPECT_TRUE(ai.contains(field)) << field;
        for (const char* clip : {"horn1Clip", "horn2Clip"}) {
            ASSERT_TRUE(ai.contains(clip)) << clip;
            EXPECT_TRUE(eng::Resources::load<eng::AudioClip>(ai[clip].get<std::string>())) << clip;
        }
        EXPECT_NE(ai["horn1Clip"], ai["horn2Clip"]);
        const eng::Json& engineSnd = root["components"][2];
        EXPECT_TRUE(engineSnd.value("loop", false));
        EXPECT_FALSE(engineSnd.value("playOnAwake", true));  // the car starts it when it enters play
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
        const float zoneW = (*zone)["size"][0].get<float>(), zoneL = (*zone)["size"][2].get<float>();
        const float zoneBack = (*sensor)["position"][2].get<float>() - zoneL / 2;
        EXPECT_LT(zoneW, 2.5f);
        EXPECT_GE(zoneL, 8.0f);
        const Figures fig = figures(root);
        EXPECT_GE(zoneBack, fig.length / 2 - 0.01f);  // never around the car itself

        eng::SceneObject* car = eng::instantiate(*model, eng::Vec3(0.0f), eng::identityQuat());
        ASSERT_TRUE(car);
        EXPECT_TRUE(car->getComponent<eng::RigidBody>());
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
            const eng::Vec3 rest = mount->transform().localPosition() -
                                   eng::Vec3(0.0f, wc->suspensionDistance * (1.0f - wc->targetPosition), 0.0f);
            EXPECT_NEAR(glm::length(rest - shown->transform().localPosition()), 0.0f, 0.01f);
            EXPECT_NEAR(rest.y - wc->radius, 0.0f, 0.01f);
        }
        // The solid box clears the ground and lies between the wheels' tops and bottoms.
        const auto* bc = box->getComponent<eng::BoxCollider>();
        const float boxBottom = box->transform().localPosition().y + bc->center().y - bc->size().y / 2;
        EXPECT_GE(boxBottom, 0.25f);
        EXPECT_LE(boxBottom, 2.0f * fig.radius);
        eng::SceneObject::destroy(car);
        eng::Engine::runFrame(0.02f);
    }
}

TEST_F(TrafficModelsTest, EveryModelSettlesLevelOnItsWheels) {
    ground();
    for (const std::string& name : trafficModels()) {
        SCOPED_TRACE(name);
        auto model = eng::Resources::load<eng::Model>("Entity/" + name);
        ASSERT_TRUE(model);
        const eng::Model bare(withoutDriver(model->root()));
        eng::SceneObject* car = eng::instantiate(bare, eng::Vec3(0.0f, 0.3f, 0.0f), eng::identityQuat());
        ASSERT_TRUE(car);
        auto* body = car->getComponent<eng::RigidBody>();
        ASSERT_TRUE(body);
        // The centre of mass is shifted as the car does on its first frame.
        eng::Engine::runFrame(0.02f);
        eng::Vec3 comOffset(0.0f);
        eng::json::read(*component(model->root(), "AICar"), "comOffset", comOffset);
        body->setCenterOfMass(body->centerOfMass() + comOffset);
        // Dropped from 0.3 m: after three seconds it rests level, its origin on the
        // ground, carried by all four wheels with no bounce and no creep left.
        for (int f = 0; f < 150; ++f) eng::Engine::runFrame(0.02f);
        EXPECT_GT(car->transform().up().y, 0.999f);
        EXPECT_NEAR(car->transform().position().y, 0.0f, 0.03f);
        EXPECT_LT(glm::length(body->velocity()), 0.05f);
        for (const char* w : kWheels)
            EXPECT_TRUE(Utility::FindChild(car, w)->getComponent<eng::WheelCollider>()->isGrounded()) << w;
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
        if (name == "z2Bus") continue;
        EXPECT_GT(bus.mass, fig.mass);
        EXPECT_LT(bus.targetSpeed, fig.targetSpeed);
        EXPECT_LT(bus.accel(), fig.accel());
    }
    for (const char* small : {"z7HB1", "z8HB2", "z9Sedan1", "zASedan2", "zBSedan3", "zCSedan4", "z5Taxi"}) {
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

}  // namespace
}  // namespace game::test
