// Pedestrians: the walk along the crossing, the hit by a vehicle (sound, blood,
// hide, count), the reappearance at one end, and what is ignored.
#include "game/world/pedestrian.h"

#include <type_traits>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/render/animation_player.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "game/world/base_vehicle.h"
#include "vehicle_fixture.h"

using namespace game;
using game::test::VehicleTest;

namespace {

// Lets a test see the calls a vehicle receives (the player's car is tested for real below).
struct CountingVehicle : BaseVehicle {
    int hits = 0;
    void hitPedestrian() override { ++hits; }
};

class PedestrianTest : public VehicleTest {
  protected:
    // A crossing holder at `pos` and one pedestrian on it, as the race scenes build them.
    Pedestrian* pedestrian(const eng::Vec3& pos = {0, 0, 20}, float yaw = 0.0f, float speed = 1.0f,
                           bool firstFrame = true) {
        auto* cross = eng::SceneObject::create("crosswalk");
        cross->transform().setPosition(pos);
        cross->transform().setEulerAngles({0, yaw, 0});
        auto* p = eng::SceneObject::create("Pedestrian1", cross);
        auto* zone = p->addComponent<eng::BoxCollider>();
        zone->setIsTrigger(true);
        zone->setCenter({0, 0.9f, 0});
        zone->setSize({0.8f, 1.8f, 0.8f});
        auto* src = p->addComponent<eng::AudioSource>();
        src->playOnAwake = false;
        auto* ped = p->addComponent<Pedestrian>();
        ped->read(eng::Json{{"speed", speed},
                            {"walkDist", 15},
                            {"deathSnd1", "Sounds/ped_death1"},
                            {"deathSnd2", "Sounds/ped_death2"},
                            {"deathSnd3", "Sounds/ped_death3"}});
        auto* fig = eng::SceneObject::create("Audience", p);
        fig->addComponent<eng::SkinnedMeshRenderer>()->read(
            eng::Json{{"model", "Pedestrians/walker1"}});
        fig->addComponent<eng::AnimationPlayer>()->read(eng::Json{{"clip", "walk"}});
        auto* blood = eng::SceneObject::create("mblood", p);
        blood->addComponent<eng::ParticleEmitter>()->read(eng::Json{
            {"burst", 30}, {"playOnAwake", false}, {"emitting", false}, {"maxParticles", 40}});
        if (firstFrame) steps(1);  // first frame: the pedestrian binds its parts
        return ped;
    }
    // A box that falls into the zone from above, on a vehicle (or a plain object) as its parent.
    template <class V>
    V* dropVehicle(const eng::Vec3& at) {
        auto* o = eng::SceneObject::create("Faller");
        o->transform().setPosition(at);
        o->addComponent<eng::RigidBody>()->setMass(1000.0f);
        auto* col = eng::SceneObject::create("collision", o);
        col->setLayer(eng::Layers::add("carz"));  // where vehicle bodies live
        col->addComponent<eng::BoxCollider>()->setSize({1.8f, 1.2f, 3.0f});
        if constexpr (std::is_same_v<V, eng::SceneObject>)
            return o;
        else
            return o->addComponent<V>();
    }
    static bool hidden(const Pedestrian* p) { return !p->mRenderer->enabled(); }
};

}  // namespace

TEST_F(PedestrianTest, FirstFrameBindsThePartsAndStopsTheBlood) {
    Pedestrian* p = pedestrian({0, 0, 20}, 0.0f, 1.0f, false);
    Pedestrian* q = pedestrian({0, 0, 20}, 0.0f, 1.0f, false);
    steps(1);
    ASSERT_NE(p->mRenderer, nullptr);
    ASSERT_NE(p->mBlood, nullptr);
    ASSERT_NE(p->mSource, nullptr);
    EXPECT_FALSE(p->mRenderer->model()->empty()) << "the generated figure loads";
    EXPECT_FALSE(p->mBlood->isPlaying());
    EXPECT_EQ(p->mSource->clip(), p->deathSnd1);
    ASSERT_NE(p->deathSnd1, nullptr);
    ASSERT_NE(p->deathSnd3, nullptr);
    EXPECT_EQ(p->startPos, eng::Vec3(0.0f));
    EXPECT_GE(p->progress, 0.0f);
    EXPECT_LE(p->progress, 10.0f);
    EXPECT_EQ(p->mTrans, &p->transform());
    // The walk clip runs, each figure at its own phase (two made in the same frame).
    auto* anim = p->mRenderer->sceneObject().getComponent<eng::AnimationPlayer>();
    ASSERT_TRUE(anim->isPlaying());
    EXPECT_GT(anim->length(), 0.3f);
    auto* animQ = q->mRenderer->sceneObject().getComponent<eng::AnimationPlayer>();
    EXPECT_NE(anim->time(), animQ->time());
    const auto& pose = p->mRenderer->pose();
    const auto& poseQ = q->mRenderer->pose();
    const int thigh = p->mRenderer->model()->findJoint("thigh.L");
    ASSERT_GE(thigh, 0);
    EXPECT_GT(eng::angle(pose[size_t(thigh)].r, poseQ[size_t(thigh)].r), 0.5f)
        << "legs at different points of the stride";
}

TEST_F(PedestrianTest, WalksTheCrossingBackAndForthFacingItsWay) {
    Pedestrian* p = pedestrian({0, 0, 20}, 90.0f);
    struct Step {
        float progress, x;
        bool walkingToMinusX;
    };
    // progress 0.5 is the middle, 1 the far end, 1.5 the middle again on the way back.
    const Step table[] = {{0.1f, 12.0f, true}, {0.5f, 0.0f, true},   {0.99f, -14.7f, true},
                          {1.5f, 0.0f, false}, {1.9f, 12.0f, false}, {2.5f, 0.0f, true}};
    for (const Step& s : table) {
        SCOPED_TRACE(s.progress);
        p->progress = s.progress - 0.004f;  // two 1/50 s frames before: the facing needs one
        steps(2);
        EXPECT_NEAR(p->transform().localPosition().x, s.x, 0.01f);
        const eng::Vec3 fwd = p->transform().localRotation() * eng::Vec3(0, 0, 1);
        EXPECT_NEAR(fwd.x, s.walkingToMinusX ? -1.0f : 1.0f, 1e-4f);
        // The holder turned 90 degrees: the walk runs along the world's z axis.
        const eng::Vec3 w = p->transform().position();
        EXPECT_NEAR(w.x, 0.0f, 0.01f);
        EXPECT_NEAR(w.z, 20.0f - s.x, 0.01f);
    }
    // 3 m/s at the default pace, different pedestrians out of step.
    p->progress = 0.2f;
    steps(1);
    const float x0 = p->transform().localPosition().x;
    seconds(2.0f);
    EXPECT_NEAR(x0 - p->transform().localPosition().x, 6.0f, 0.05f);
    Pedestrian* q = pedestrian();
    EXPECT_NE(q->progress, p->progress);
}

TEST_F(PedestrianTest, PlayerCarRunningOverOneCountsItAndTheFigureComesBackAtAnEnd) {
    ground();
    eng::Random::seed(5);
    PlayerCar* car = readyCar();
    ASSERT_NE(car, nullptr);
    Pedestrian* p = pedestrian({0, 0, 30}, 0.0f, 0.0f);  // standing still in the car's path
    p->progress = 0.5f;
    steps(1);
    ASSERT_NEAR(p->transform().position().x, 0.0f, 1e-4f);
    PlayerCar::iup = true;
    int hitFrame = -1;
    for (int i = 0; i < 400 && hitFrame < 0; ++i) {
        steps(1);
        if (car->getCurrentKills() > 0) hitFrame = i;
    }
    PlayerCar::iup = false;
    ASSERT_GE(hitFrame, 0) << "the car never reached the pedestrian";
    EXPECT_EQ(car->getCurrentKills(), 1);
    EXPECT_TRUE(hidden(p));
    EXPECT_TRUE(p->mBlood->isPlaying());
    EXPECT_GT(p->mBlood->particleCount(), 0);
    const auto& clip = p->mSource->clip();
    EXPECT_TRUE(clip == p->deathSnd1 || clip == p->deathSnd2 || clip == p->deathSnd3);
    EXPECT_GE(p->mSource->pitch, 0.75f);
    EXPECT_LE(p->mSource->pitch, 1.15f);
    // Hidden for a second while the zone stays put; then back at one end of the walk.
    seconds(0.9f);
    EXPECT_TRUE(hidden(p));
    seconds(0.2f);
    EXPECT_FALSE(hidden(p));
    EXPECT_NEAR(std::abs(p->transform().localPosition().x), 15.0f, 1e-3f);
    EXPECT_TRUE(p->progress == 0.0f || p->progress == 1.0f);
    // The streak banks after 3 s into the total the pay-out deducts.
    seconds(2.5f);
    EXPECT_EQ(car->getCurrentKills(), 0);
    EXPECT_EQ(car->getTotalKills(), 1);
    EXPECT_EQ(car->getPenaltyScore(), 50);
}

TEST_F(PedestrianTest, EveryEntryCountsEvenWhileHiddenAndOnlyVehiclesCount) {
    ground();
    Pedestrian* p = pedestrian({0, 0, 0}, 0.0f, 0.0f);
    p->progress = 0.5f;
    // Something on the car layer that is not a vehicle is ignored: no sound, no blood, still shown.
    eng::SceneObject* junk = dropVehicle<eng::SceneObject>({0, 4, 0});
    seconds(1.0f);
    EXPECT_FALSE(hidden(p));
    EXPECT_FALSE(p->mBlood->isPlaying());
    eng::SceneObject::destroy(junk);
    // A vehicle that counts nothing (as traffic does) still gets the blood and the hide.
    auto* quiet = dropVehicle<BaseVehicle>({0, 2.2f, 0});
    steps(20);
    ASSERT_TRUE(hidden(p));
    EXPECT_TRUE(p->mBlood->isPlaying());
    eng::SceneObject::destroy(&quiet->sceneObject());
    // While still hidden another vehicle enters: it is told, and a second routine runs
    // (the first shows the figure again 1 s after the first hit, the second 1 s after its own).
    auto* v = dropVehicle<CountingVehicle>({0.0f, 2.2f, 0.0f});
    steps(20);
    EXPECT_EQ(v->hits, 1);
    EXPECT_TRUE(hidden(p));
    seconds(0.7f);
    EXPECT_FALSE(hidden(p)) << "the first routine's second is over";
    seconds(2.0f);
    EXPECT_FALSE(hidden(p));
    EXPECT_EQ(v->hits, 1) << "resting in the zone is one entry";
}

// Every hit bursts blood anew, not only the first one the figure ever had (the
// burst's emitter stays "playing" after its particles are gone).
TEST_F(PedestrianTest, EveryHitBurstsBloodAnew) {
    ground();
    Pedestrian* p = pedestrian({0, 0, 0}, 0.0f, 0.0f);
    p->progress = 0.5f;
    auto* v = dropVehicle<CountingVehicle>({0.0f, 2.2f, 0.0f});
    v->getComponent<eng::RigidBody>()->setSleepingAllowed(false);
    for (int hit = 1; hit <= 2; ++hit) {
        SCOPED_TRACE(hit == 1 ? "first hit" : "second hit");
        steps(20);
        ASSERT_EQ(v->hits, hit);
        EXPECT_GT(p->mBlood->particleCount(), 0) << "blood";
        // Lifted out of the zone until the burst is over, then dropped in again.
        v->transform().setPosition({0.0f, 6.0f, 0.0f});
        v->getComponent<eng::RigidBody>()->setVelocity(eng::Vec3(0.0f));
        v->getComponent<eng::RigidBody>()->setUseGravity(false);
        eng::Physics::syncTransforms();
        seconds(2.0f);
        EXPECT_EQ(p->mBlood->particleCount(), 0) << "the burst is over";
        // The figure came back at one end of its walk: dropped in there.
        v->transform().setPosition(p->transform().position() + eng::Vec3(0.0f, 2.2f, 0.0f));
        v->getComponent<eng::RigidBody>()->setUseGravity(true);
        eng::Physics::syncTransforms();
    }
}

TEST_F(PedestrianTest, DeathSoundByDraw) {
    Pedestrian* p = pedestrian();
    const std::pair<int, const std::shared_ptr<eng::AudioClip>*> table[] = {
        {0, &p->deathSnd1},  {24, &p->deathSnd1}, {25, &p->deathSnd2},
        {49, &p->deathSnd2}, {50, &p->deathSnd3}, {74, &p->deathSnd3}};
    for (auto [r, clip] : table) EXPECT_EQ(p->soundFor(r), *clip) << r;
    EXPECT_NE(p->deathSnd1, p->deathSnd2);
}
