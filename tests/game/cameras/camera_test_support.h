#pragma once
// A clean engine with one main camera, a fresh camera manager and a scripted
// car and controls in place of the race's.
#include <gtest/gtest.h>

#include "engine/core/detail/time_internal.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/cameras/camera_manager.h"

namespace game::test {

struct ScriptedFeed : CameraFeed {
    bool hasCar = true;
    CameraTarget car;
    CameraInput input;
    bool GetTarget(CameraTarget& out) override {
        if (hasCar) out = car;
        return hasCar;
    }
    void GetCameraInput(CameraInput& out) override { out = input; }
};

class CameraFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::setQuiet(true);
        eng::Engine::shutdown();
        eng::Engine::init();
        eng::Random::seed(42u);
        if (CameraManager::HasInstance()) CameraManager::GetInstance().Deinit();
        camObj = eng::SceneObject::create("Main Camera");
        camObj->addComponent<eng::Camera>();
        mgr = &CameraManager::GetInstance();
        mgr->Init();
        mgr->SetFeed(&feed);
    }
    void TearDown() override {
        if (CameraManager::HasInstance()) CameraManager::GetInstance().Deinit();
        eng::Engine::shutdown();
    }

    eng::Transform& cam() { return camObj->transform(); }
    /// Starts a new frame of `dt` seconds (input and scroll are per frame).
    static void frame(float dt = 0.02f) { eng::Time::Internal::beginFrame(dt, dt); }
    /// One frame with one physics step, as in a race at 50 frames per second.
    void step() {
        frame(eng::Time::fixedDeltaTime());
        mgr->FixedUpdate();
        mgr->Update();
    }
    /// Car placement from a position and a heading in degrees.
    void placeCar(const eng::Vec3& p, float yaw) {
        feed.car.position = p;
        feed.car.rotation = eng::euler(0.0f, yaw, 0.0f);
    }

    eng::SceneObject* camObj = nullptr;
    CameraManager* mgr = nullptr;
    ScriptedFeed feed;
};

/// Yaw (degrees) and pitch (degrees, positive looking down) of a view direction.
inline float yawOf(const eng::Vec3& f) { return std::atan2(f.x, f.z) * eng::kRad2Deg; }
inline float pitchOf(const eng::Vec3& f) {
    return -std::asin(eng::clamp(f.y / eng::magnitude(f), -1.0f, 1.0f)) * eng::kRad2Deg;
}

}  // namespace game::test
