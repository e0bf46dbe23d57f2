// Crashes played through the real game, headless and in process: from the
// start-up scene through the menus (a script clicks them) into the first road,
// then the player's car runs over a pedestrian or lands on its roof, and the run
// goes on to its end, where the results panel must tell what happened. The car
// is put where the crash happens with the same calls the game's own recovery
// uses (its placement and its body's velocity); everything after that is the
// game's: the trigger zone, the contacts, the sounds, the scoring, the HUD.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/modules.h"
#include "app/options.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input_inject.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/platform/platform_module.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/render_module.h"
#include "engine/render/renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/spline/spline_group.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/core/game_level.h"
#include "game/core/level_manager.h"
#include "game/road/path_generator.h"
#include "game/ui/gui_manager.h"
#include "game/ui/in_game_state.h"
#include "game/vehicles/autopilot.h"
#include "game/vehicles/player_car.h"
#include "game/world/pedestrian.h"
#include "game/world/traffic_pool.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

class CrashPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("kl_crash_paths_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        stop();
        std::filesystem::remove_all(dir);
    }
    void stop() {
        eng::input::injectKeyUp("Up");
        game::Autopilot::SetEnabled(false);
        if (started) {
            eng::Engine::applicationQuit();
            eng::Engine::shutdown();
            app::shutdownModules();
            eng::render::shutdown();
            eng::platform::shutdown();
        }
        started = false;
        eng::Prefs::reset();
    }

    // The game as `kerbline --headless --seed 7` starts it, the menus clicked by a
    // script, up to the first road with its countdown over.
    void startRace() {
        std::string script = (dir / "race.txt").string();
        std::ofstream(script) << "wait-scene MenuLevel 30\nwait 0.3\nclick SelectButton\nwait 0.3\n"
                                 "click StartButton\nwait-scene GameLevel01 60\nwait 100000\n";
        std::string prefs = (dir / "prefs.json").string();
        std::string error;
        auto opt = app::parseOptions(
            {"--headless", "--seed", "7", "--prefs", prefs, "--script", script}, error);
        ASSERT_TRUE(opt) << error;
        eng::Log::setQuiet(true);
        eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR, KERBLINE_GEN_ASSET_DIR});
        eng::Engine::init();
        started = true;
        eng::platform::install(false);
        eng::render::install(false, 1280, 720);
        ASSERT_TRUE(app::installModules(*opt));
        eng::Renderer::setHeadless(headless);
        eng::Random::seed(7);
        eng::Prefs::open(opt->prefsFile);
        ASSERT_TRUE(eng::SceneManager::loadNow(opt->scene));
        ASSERT_TRUE(runUntil(
            [] {
                return eng::SceneManager::activeScene() == "GameLevel01" &&
                       !eng::SceneManager::isLoading() && game::GuiManager::HasInstance() &&
                       hud() && hud()->mPauseButton && hud()->mPauseButton->interactable();
            },
            60 * 60))
            << "the race did not start";
        level = game::LevelManager::GetInstance().GetCurrentGameLevel();
        ASSERT_TRUE(level);
        car = level->getPlayerCar();
        ASSERT_TRUE(car && car->body());
    }

    template <class P>
    static bool runUntil(P pred, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            eng::Engine::runFrame(kDt);
        }
        return pred();
    }
    static void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) eng::Engine::runFrame(kDt);
    }
    static game::InGameState* hud() {
        return dynamic_cast<game::InGameState*>(game::GuiManager::GetInstance().GetCurrentState());
    }
    static std::string text(eng::ui::Text* t) { return t ? t->text() : std::string("(none)"); }

    // Puts the car at `at`, facing `dir`, moving at `speed` m/s, the way the game's
    // recovery places it.
    void place(const eng::Vec3& at, const eng::Vec3& dir, float speed, const eng::Quat& roll) {
        car->transform().setPositionAndRotation(at, eng::lookRotation(dir, eng::vec3::up) * roll);
        car->body()->setVelocity(dir * speed);
        car->body()->setAngularVelocity(eng::Vec3(0.0f));
        eng::Physics::syncTransforms();
    }

    // Drives on with the autopilot to the end of the run and the results panel (each
    // distance target reached adds a minute, so a run lasts a few minutes).
    void driveToTheResults() {
        game::Autopilot::SetEnabled(true);
        ASSERT_TRUE(runUntil([] { return hud()->mPausePanel->activeInHierarchy(); }, 60 * 900))
            << "no results panel";
        game::Autopilot::SetEnabled(false);
        EXPECT_TRUE(level->isGameEnded());
        EXPECT_FALSE(hud()->mResumeButton->interactable()) << "the results, not the pause menu";
    }

    // The pay-out on the panel is the score less 50 per pedestrian and 1 per hit,
    // times the road's bonus, as the panel's own lines tell it.
    void expectPayOutFromThePanel() {
        game::InGameState* s = hud();
        const int kills = car->getTotalKills();
        EXPECT_EQ(text(s->mKillText), std::to_string(kills) + " x -50");
        int score = 0, bonusPercent = -1, penalty = -1;
        ASSERT_EQ(std::sscanf(text(s->mScoreText).c_str(), "%d +%%%d", &score, &bonusPercent), 2)
            << text(s->mScoreText);
        ASSERT_EQ(std::sscanf(text(s->mPenaltyText).c_str(), "-%d", &penalty), 1)
            << text(s->mPenaltyText);
        EXPECT_EQ(score, car->getScore());
        EXPECT_EQ(penalty, car->getTotalPenalty());
        const double paid = std::trunc(static_cast<double>(level->getBonusRatio()) *
                                       (score - 50.0 * kills - penalty));
        EXPECT_EQ(text(s->mMoneyText), std::to_string(paid > 0.0 ? static_cast<int>(paid) : 0));
        EXPECT_GT(score - 50 * kills - penalty, 0) << "a run long enough to show the deduction";
    }

    // Where a run of 20 s on the autopilot ends: the player's car, then every
    // traffic car; the score; the distance shown.
    struct Outcome {
        std::vector<float> places;
        int score = -1;
        std::string distance;
    };
    Outcome drive(bool headlessRun) {
        Outcome o;
        headless = headlessRun;
        startRace();
        if (::testing::Test::HasFatalFailure()) return o;
        game::Autopilot::SetEnabled(true);
        run(20.0f);
        auto add = [&](const eng::Vec3& v) { o.places.insert(o.places.end(), {v.x, v.y, v.z}); };
        add(car->transform().position());
        if (game::TrafficPool::vehicles)
            for (game::BaseVehicle* v : *game::TrafficPool::vehicles)
                add(v->transform().position());
        o.score = car->getScore();
        o.distance = text(hud()->mDistText);
        stop();
        return o;
    }
    static void expectSameRun(const Outcome& a, const Outcome& b) {
        ASSERT_GT(b.places.size(), 30u) << "a run with its traffic";
        EXPECT_EQ(a.places, b.places);
        EXPECT_EQ(a.score, b.score);
        EXPECT_EQ(a.distance, b.distance);
    }

    std::filesystem::path dir;
    bool started = false;
    bool headless = true;  // as --headless sets it; off, the frame is gathered as if drawn
    game::GameLevel* level = nullptr;
    game::PlayerCar* car = nullptr;
};

// Where a walker will be `ahead` seconds from now (its walk is a fixed function of time).
eng::Vec3 walkerIn(const game::Pedestrian& p, float ahead, bool& turns) {
    auto walk = [&p](float progress) {
        const float u = std::fmod(progress, 2.0f);
        return 2.0f * (u < 1.0f ? u : 2.0f - u) - 1.0f;
    };
    const float now = walk(p.progress), soon = walk(p.progress + 0.02f);
    const float later = walk(p.progress + p.speed * 0.1f * ahead);
    const float after = walk(p.progress + p.speed * 0.1f * ahead + 0.02f);
    turns = (soon > now) != (after > later);
    const eng::Transform* parent = p.transform().parent();
    eng::Vec3 local = p.startPos + later * p.walkDist * eng::Vec3(-1.0f, 0.0f, 0.0f);
    return parent ? parent->transformPoint(local) : local;
}

TEST_F(CrashPaths, RunningOverAPedestrianCriesOutShowsCasualtyAndCosts50) {
    ASSERT_NO_FATAL_FAILURE(startRace());
    // The autopilot drives to the road block before the crossing.
    game::PathGenerator* g = game::PathGenerator::GetInstance();
    ASSERT_TRUE(g);
    eng::SceneObject* crossing = eng::SceneObject::find("Crossing");
    ASSERT_TRUE(crossing);
    auto crossingNext = [&] {
        for (size_t i = 0; i + 1 < g->mRoads.size(); ++i)
            if (g->mRoads[i] == g->mCurrentRoad) return g->mRoads[i + 1] == crossing;
        return false;
    };
    game::Autopilot::SetEnabled(true);
    ASSERT_TRUE(runUntil(crossingNext, 60 * 240)) << "no crossing on the road";
    game::Autopilot::SetEnabled(false);

    // A walker on the road who keeps walking the same way for the next second.
    std::vector<game::Pedestrian*> walkers;
    crossing->getComponentsInChildren(walkers);
    ASSERT_GE(walkers.size(), 3u) << "people on the crossing";
    const float ahead = 1.0f, speed = 16.0f;  // the car gets there in a second
    game::Pedestrian* victim = nullptr;
    eng::Vec3 meet{0.0f};
    for (game::Pedestrian* w : walkers) {
        bool turns = false;
        eng::Vec3 at = walkerIn(*w, ahead, turns);
        eng::Vec3 across = crossing->transform().inverseTransformPoint(at);
        if (!turns && std::fabs(across.x) < 11.0f) victim = w, meet = at;
        if (victim) break;
    }
    ASSERT_TRUE(victim) << "every walker is about to turn at the kerb";
    const eng::Vec3 along = crossing->transform().forward();
    place(meet - along * (speed * ahead) + eng::Vec3(0.0f, 0.4f, 0.0f), along, speed,
          eng::identityQuat());
    eng::input::injectKeyDown("Up");
    const int killsBefore = car->getTotalKills();
    ASSERT_TRUE(runUntil([&] { return car->getTotalKills() > killsBefore; }, 120))
        << "drove through the crossing without a hit";

    // The cry, the hide, the message.
    ASSERT_TRUE(victim->mSource);
    EXPECT_TRUE(victim->mSource->isPlaying()) << "a death sound";
    auto clip = victim->mSource->clip();
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip == victim->deathSnd1 || clip == victim->deathSnd2 ||
                clip == victim->deathSnd3);
    ASSERT_TRUE(victim->mBlood);
    EXPECT_GT(victim->mBlood->particleCount(), 0) << "a blood burst";
    ASSERT_TRUE(victim->mRenderer);
    EXPECT_FALSE(victim->mRenderer->enabled()) << "hidden after the hit";
    eng::input::injectKeyUp("Up");
    run(0.15f);  // the HUD's message is written ten times a second
    EXPECT_EQ(text(hud()->mInfoText), "Casualty +1");
    run(1.0f);
    EXPECT_TRUE(victim->mRenderer->enabled()) << "back a second later";
    const float end = std::fabs(victim->transform().localPosition().x - victim->startPos.x);
    EXPECT_NEAR(end, victim->walkDist, 1.0f) << "at one end of its walk";
    EXPECT_EQ(car->getTotalKills(), 1);

    // The autopilot drives on to the end; it may meet more people on the way.
    ASSERT_NO_FATAL_FAILURE(driveToTheResults());
    EXPECT_GE(car->getTotalKills(), 1);
    expectPayOutFromThePanel();
}

TEST_F(CrashPaths, LandingOnTheRoofIsPutRightThenBlinksAsAGhost) {
    ASSERT_NO_FATAL_FAILURE(startRace());
    run(2.0f);
    ASSERT_LE(car->mSignalTime, 0.0f) << "the start's hazard lights are over";
    // Dropped upside down from a metre and a half onto the road, standing still.
    eng::Vec3 road = level->getPlayerCar()->getPosition();
    eng::Vec3 along = car->getRotation() * eng::vec3::forward;
    along.y = 0.0f;
    along = glm::normalize(along);
    place(road + eng::Vec3(0.0f, 1.5f, 0.0f), along, 0.0f,
          glm::angleAxis(glm::radians(180.0f), eng::vec3::forward));
    EXPECT_LT((car->getRotation() * eng::vec3::up).y, -0.9f) << "wheels up";

    // On the roof for a little more than 2 s of contact, then upright, a ghost.
    ASSERT_TRUE(runUntil([&] { return car->mSignalTime > 30.0f; }, 60 * 5)) << "never put right";
    EXPECT_GT((car->getRotation() * eng::vec3::up).y, 0.95f) << "upright";
    EXPECT_LT(glm::length(car->body()->velocity()), 0.5f) << "at rest";
    std::vector<eng::MeshRenderer*> renderers;
    car->sceneObject().getComponentsInChildren(renderers, true);
    ASSERT_FALSE(renderers.empty());
    int shown = 0, hidden = 0;
    while (car->mSignalTime > 30.0f && shown + hidden < 60 * 6) {
        eng::Engine::runFrame(kDt);
        (renderers.front()->enabled() ? shown : hidden) += 1;
    }
    EXPECT_GT(shown, 30) << "blinks";
    EXPECT_GT(hidden, 30) << "blinks";
    EXPECT_LE(car->mSignalTime, 22.0f) << "the ghost phase ends in hazard lights";
    EXPECT_GT(car->mSignalTime, 20.0f);
    for (eng::MeshRenderer* r : renderers) EXPECT_TRUE(r->enabled()) << "seen again";
    // The roof lay on the road: touching the road surface costs nothing.
    EXPECT_EQ(car->getCurrentPenalty() + car->getTotalPenalty(), 0);

    ASSERT_NO_FATAL_FAILURE(driveToTheResults());
    expectPayOutFromThePanel();
}

}  // namespace

// Headless nothing is drawn, so what only feeds the picture is left out (shown
// wheels, blob shadows, poses, particles, the UI's draw list). The race itself
// must come out the same to the last bit as when every frame is gathered. Each
// run starts from a fresh process (the drawn one in a fork), as the game does.
TEST_F(CrashPaths, AHeadlessRunDrivesExactlyLikeADrawnOne) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        const Outcome o = drive(false);
        const size_t n = o.places.size(), len = o.distance.size();
        bool ok = ::write(fds[1], &n, sizeof n) == sizeof n &&
                  ::write(fds[1], o.places.data(), n * sizeof(float)) ==
                      static_cast<ssize_t>(n * sizeof(float)) &&
                  ::write(fds[1], &o.score, sizeof o.score) == sizeof o.score &&
                  ::write(fds[1], &len, sizeof len) == sizeof len &&
                  ::write(fds[1], o.distance.data(), len) == static_cast<ssize_t>(len);
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    Outcome drawn;
    size_t n = 0, len = 0;
    auto readAll = [&](void* to, size_t bytes) {
        for (size_t got = 0; got < bytes;) {
            const ssize_t r = ::read(fds[0], static_cast<char*>(to) + got, bytes - got);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    };
    bool ok = readAll(&n, sizeof n) && n < 1000;
    if (ok) drawn.places.resize(n);
    ok = ok && readAll(drawn.places.data(), n * sizeof(float)) &&
         readAll(&drawn.score, sizeof drawn.score) && readAll(&len, sizeof len) && len < 100;
    if (ok) drawn.distance.resize(len);
    ok = ok && readAll(drawn.distance.data(), len);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(ok && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the drawn run failed";

    const Outcome bare = drive(true);
    ASSERT_FALSE(HasFatalFailure());
    expectSameRun(bare, drawn);
}

// The engine can be shut down and started again in one process (the tests do);
// the second run with the same seed must not inherit the first one's settings.
TEST_F(CrashPaths, ASecondRunInTheSameProcessDrivesLikeTheFirst) {
    const Outcome first = drive(true);
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::remove(dir / "prefs.json");  // the same player's first launch again
    const Outcome second = drive(true);
    ASSERT_FALSE(HasFatalFailure());
    expectSameRun(first, second);
}
