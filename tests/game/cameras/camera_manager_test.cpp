#include <string>
#include <vector>

#include "camera_test_support.h"
#include "game/cameras/camera_shake_effect.h"

namespace game::test {
namespace {

// Stands in for a controller of any type and writes what it is asked to do.
struct Recorder : CameraController {
    Recorder(ControllerType t, std::vector<std::string>& log) : CameraController(t), mLog(log) {}
    // The number is the enum value of the type, so CT_TPS logs "init 0" and CT_ORBIT logs "init
    // 2".
    void Init() override { mLog.push_back("init " + std::to_string(mType)); }
    void Deinit() override { mLog.push_back("deinit " + std::to_string(mType)); }
    void Update() override { mLog.push_back("update " + std::to_string(mType)); }
    void FixedUpdate() override { mLog.push_back("fixed " + std::to_string(mType)); }
    // Held by reference, so the log must outlive the recorder. TearDown shuts the manager down,
    // with any last deinit entries, before the fixture's log member is destroyed.
    std::vector<std::string>& mLog;
};

// Claims ET_SHAKE, the type under which the manager's own shake is registered.
struct EffectRecorder : CameraEffect {
    explicit EffectRecorder(std::vector<std::string>& log) : CameraEffect(ET_SHAKE), mLog(log) {}
    void Update() override { mLog.push_back("effect"); }
    void Deinit() override { mLog.push_back("effect deinit"); }
    std::vector<std::string>& mLog;
};

class CameraManagerTest : public CameraFixture {
  protected:
    void recordAll() {
        for (int t = 0; t < CameraController::COUNT; ++t)
            mgr->RegisterController(
                std::make_unique<Recorder>(static_cast<CameraController::ControllerType>(t), log));
        // Drops whatever registration itself logged, so a test starts from an empty list.
        log.clear();
    }
    std::vector<std::string> log;
};

TEST_F(CameraManagerTest, InitRegistersEveryControllerAndTheShakeWithNoneCurrent) {
    EXPECT_EQ(mgr->GetCurrentController(), nullptr);
    for (int t = 0; t < CameraController::COUNT; ++t) {
        auto type = static_cast<CameraController::ControllerType>(t);
        ASSERT_NE(mgr->GetController(type), nullptr) << t;
        EXPECT_EQ(mgr->GetController(type)->GetControllerType(), type);
    }
    // dynamic_cast gives null both for a missing effect and for one of another class, so this one
    // check covers both.
    EXPECT_NE(dynamic_cast<CameraShakeEffect*>(mgr->GetEffect(CameraEffect::ET_SHAKE)), nullptr);
    EXPECT_EQ(mgr->GetEffect(CameraEffect::ET_TILT), nullptr);
    EXPECT_EQ(CameraManager::camTrans, &cam());
}

TEST_F(CameraManagerTest, SwitchingDeinitsTheOldControllerBeforeInitOfTheNew) {
    recordAll();
    mgr->SetController(CameraController::CT_TPS);
    mgr->SetController(CameraController::CT_ORBIT);
    mgr->SetController(CameraController::CT_ORBIT);  // same type: out and in again
    EXPECT_EQ(log,
              (std::vector<std::string>{"init 0", "deinit 0", "init 2", "deinit 2", "init 2"}));

    log.clear();
    mgr->SetController(CameraController::COUNT);  // nothing registered there
    EXPECT_EQ(log, std::vector<std::string>{"deinit 2"});
    EXPECT_EQ(mgr->GetCurrentController(), nullptr);
    // The requested type is remembered even though no controller answers to it.
    EXPECT_EQ(mgr->mRequested, CameraController::COUNT);
}

TEST_F(CameraManagerTest, NextControllerCyclesAndWrapsFromMenuToChase) {
    mgr->NextController();  // no current controller: nothing
    EXPECT_EQ(mgr->GetCurrentController(), nullptr);

    mgr->SetController(CameraController::CT_TPS);
    // Successors of CT_TPS in enum order; the fifth step has to wrap from CT_MENU back to the
    // start.
    const CameraController::ControllerType order[] = {
        CameraController::CT_ROAD, CameraController::CT_ORBIT, CameraController::CT_FREE,
        CameraController::CT_MENU, CameraController::CT_TPS};
    for (auto expected : order) {
        mgr->NextController();
        ASSERT_NE(mgr->GetCurrentController(), nullptr);
        EXPECT_EQ(mgr->GetCurrentController()->GetControllerType(), expected);
    }
}

TEST_F(CameraManagerTest, FrameWorkGoesToTheCurrentControllerThenTheEffects) {
    recordAll();
    mgr->RegisterEffect(std::make_unique<EffectRecorder>(log));
    // Effects run from Update whether or not a controller is current. FixedUpdate does not reach
    // them, so the two calls leave one entry.
    mgr->Update();
    mgr->FixedUpdate();
    EXPECT_EQ(log, std::vector<std::string>{"effect"});  // no controller yet

    mgr->SetController(CameraController::CT_FREE);
    log.clear();
    mgr->FixedUpdate();
    mgr->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"fixed 3", "update 3", "effect"}));

    log.clear();
    mgr->Deinit();
    // The current controller is deinitialised first, then each registered one from 0 to 4. Type 3
    // therefore gets Deinit twice, and a controller's Deinit must cope with a repeat and with
    // never having been initialised.
    EXPECT_EQ(log, (std::vector<std::string>{"deinit 3", "deinit 0", "deinit 1", "deinit 2",
                                             "deinit 3", "deinit 4", "effect deinit"}));
    EXPECT_FALSE(CameraManager::HasInstance());
}

TEST_F(CameraManagerTest, TheGamesOwnFeedHasNoCarOutsideARace) {
    // A null feed makes the manager fall back on its own, so Feed() still returns a usable object.
    mgr->SetFeed(nullptr);
    CameraTarget t;
    EXPECT_FALSE(mgr->Feed().GetTarget(t));
    mgr->SetController(CameraController::CT_TPS);
    step();
    EXPECT_NEAR(eng::magnitude(cam().position() - eng::Vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-5f);
}

TEST_F(CameraManagerTest, ApplyEffectPlaysOnlyARegisteredEffect) {
    auto* shake = static_cast<CameraShakeEffect*>(mgr->GetEffect(CameraEffect::ET_SHAKE));
    mgr->ApplyEffect(CameraEffect::ET_TILT, 1.0f, 1.0f);
    EXPECT_FALSE(shake->isPlaying());
    mgr->ApplyEffect(CameraEffect::ET_SHAKE, 1.0f, 0.5f);
    EXPECT_TRUE(shake->isPlaying());
    EXPECT_FLOAT_EQ(shake->strength, 0.5f);
}

TEST_F(CameraManagerTest, ShakeAmplitudeFallsLinearlyAndTheCameraComesBackToRest) {
    const eng::Vec3 rest(3.0f, 2.0f, 1.0f);
    cam().setPosition(rest);
    auto* shake = static_cast<CameraShakeEffect*>(mgr->GetEffect(CameraEffect::ET_SHAKE));
    // A duration of zero must not start the effect at all.
    shake->Play(0.0f, 1.0f);
    EXPECT_FALSE(shake->isPlaying());

    mgr->ApplyEffect(CameraEffect::ET_SHAKE, 1.0f, 0.5f);
    float largest = 0.0f;
    for (int i = 1; i <= 9; ++i) {
        frame(0.1f);
        mgr->Update();
        float offset = eng::magnitude(cam().position() - rest);
        // Strength 0.5 over 1 s loses 0.5 * 0.1 = 0.05 in each 0.1 s frame.
        float bound = 0.5f - 0.05f * static_cast<float>(i);  // 0.45, 0.40 ... 0.05
        EXPECT_LE(offset, bound + 1e-4f) << "frame " << i;
        largest = std::max(largest, offset);
    }
    // Without this a shake that never moved the camera would satisfy every bound above.
    EXPECT_GT(largest, 0.0f);
    // Nine frames reached 0.9 s; three more pass the 1 s end, so the effect has to stop and undo
    // its last offset.
    for (int i = 0; i < 3; ++i) {
        frame(0.1f);
        mgr->Update();
    }
    EXPECT_FALSE(shake->isPlaying());
    EXPECT_LT(eng::magnitude(cam().position() - rest), 1e-4f);  // offsets never pile up
}

}  // namespace
}  // namespace game::test
