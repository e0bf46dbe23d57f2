#pragma once
// A clean engine with physics, splines, render components (null), null audio
// and the vehicle components; builders for flat ground, a road ("Track") and
// the default player car.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio_module.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/render_module.h"
#include "engine/spline/spline.h"
#include "engine/spline/spline_group.h"
#include "engine/spline/spline_module.h"
#include "game/vehicles/autopilot.h"
#include "game/vehicles/player_car.h"
#include "game/vehicles/universal_wheel.h"
#include "game/vehicles/vehicle_components.h"
#include "game/world/world_components.h"
#include "tests/support/game_headless.h"

namespace game::test {

/// A fresh headless engine with everything a car needs (physics, splines,
/// renderer components, null audio, the vehicle and world components).
inline void startDrivingEngine() { startGameHeadless(); }

class VehicleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        startDrivingEngine();
        BaseVehicle::carzMask = 1;
        Autopilot::SetEnabled(false);
        PlayerCar::ileft = PlayerCar::iright = PlayerCar::iup = PlayerCar::idown = false;
        PlayerCar::isteer = 0.0f;
        eng::Log::clearKept();
    }
    void TearDown() override {
        Autopilot::SetEnabled(false);
        stopGameHeadless();
    }

    /// The drive input of the controls as set now, for a step function called by hand.
    static void takeInput(PlayerCar* car) {
        DriveInput::gather();
        car->readDriveInput();
    }
    /// n frames of exactly one physics step each.
    static void steps(int n) {
        for (int i = 0; i < n; ++i) eng::Engine::runFrame(eng::Time::fixedDeltaTime());
    }
    static void seconds(float s) {
        steps(static_cast<int>(s / eng::Time::fixedDeltaTime() + 0.5f));
    }

    /// Flat ground whose top is at y = 0, centred on (cx, cz). Built from tiles of at
    /// most 400 m: Bullet's ray casts against one box kilometres long miss now and then.
    static eng::SceneObject* ground(float sizeX = 400.0f, float sizeZ = 4000.0f, float cx = 0.0f,
                                    float cz = 0.0f) {
        auto* root = eng::SceneObject::create("Ground");
        const int nx = std::max(1, static_cast<int>(std::ceil(sizeX / 400.0f)));
        const int nz = std::max(1, static_cast<int>(std::ceil(sizeZ / 400.0f)));
        const float tx = sizeX / static_cast<float>(nx), tz = sizeZ / static_cast<float>(nz);
        for (int i = 0; i < nx; ++i)
            for (int k = 0; k < nz; ++k) {
                auto* o = eng::SceneObject::create("tile", root);
                o->transform().setPosition(
                    {cx - sizeX * 0.5f + tx * (static_cast<float>(i) + 0.5f), -0.5f,
                     cz - sizeZ * 0.5f + tz * (static_cast<float>(k) + 0.5f)});
                o->addComponent<eng::BoxCollider>()->setSize({tx, 1.0f, tz});
            }
        return root;
    }

    /// "Track" with one road block through `points` (CP000, CP001, ...).
    static eng::SplineGroup* track(const std::vector<eng::Vec3>& points) {
        auto* trackObj = eng::SceneObject::create("Track");
        auto* block = eng::SceneObject::create("road0");
        for (size_t i = 0; i < points.size(); ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "CP%03zu", i);
            eng::SceneObject::create(name, block)->transform().setPosition(points[i]);
        }
        auto* spline = block->addComponent<eng::Spline>();
        auto* group = trackObj->addComponent<eng::SplineGroup>();
        group->append(spline);
        group->refresh();
        return group;
    }
    static eng::SplineGroup* straightTrack(float length) {
        return track({{0, 0, 0}, {0, 0, length * 0.5f}, {0, 0, length}});
    }

    /// The default player car at `pos`, heading +z.
    static PlayerCar* spawnCar(const eng::Vec3& pos = {0.0f, 0.05f, 0.0f}) {
        auto model = eng::Resources::load<eng::Model>("Entity/PlayerCar");
        EXPECT_TRUE(model) << "Entity/PlayerCar missing";
        if (!model) return nullptr;
        eng::SceneObject* obj = eng::instantiate(*model, pos, eng::Quat(1, 0, 0, 0));
        auto* car = obj->getComponent<PlayerCar>();
        if (car) car->init(pos);
        return car;
    }
    /// A spawned car that has settled on its wheels with the countdown already over.
    static PlayerCar* readyCar(bool controllable = true) {
        PlayerCar* car = spawnCar();
        if (!car) return nullptr;
        car->mStartTime = 0.0f;  // no countdown, no start push
        steps(50);               // set-up, then settle on the springs
        car->setControllable(controllable);
        return car;
    }
};

}  // namespace game::test
