// The soak: N whole races (60 by default) in one headless process, each one
// started through the menus like a player does, cycling through every road,
// traffic density (Low, Normal, High) and direction (one-way, two-way), the
// autopilot driving. Traffic comes from the game's own settings for the chosen
// density, so whatever the race level spawns is soaked too.
//
// After every race: the credits are the credits before plus the run's
// pay-out (saturated), and the stored record says the same. Every few frames:
// no NaN or infinity in any transform. Resident memory is sampled after every
// race; the figures show whether it stays flat.
//
//   bench_soak [--races N] [--seed S]
// Exit status 1 when a check failed (the figures say which).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/modules.h"
#include "app/options.h"
#include "bench/support/process_memory.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/platform/platform_module.h"
#include "engine/render/render_module.h"
#include "game/core/data_manager.h"
#include "game/core/encryption_helper.h"
#include "game/core/game_level.h"
#include "game/core/level_manager.h"

namespace {
using bench_support::currentRssKb;
using bench_support::peakRssKb;
using Clock = std::chrono::steady_clock;

bool finite(const eng::Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(const eng::Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

struct Race {
    int road, density;
    bool twoWay;
};
const char* kDensity[] = {"Low", "Normal", "High"};

// The road screen opens on Normal and Two-Way every time.
std::string scriptFor(const std::vector<Race>& races) {
    std::string s = "autopilot on\nwait-scene MenuLevel 30\n";
    for (const Race& r : races) {
        s += "wait 0.5\nclick SelectButton\nwait 0.5\nexpect-active SelectRoadPanel\n";
        for (int i = 0; i < r.road; ++i) s += "click nextButton\nwait 0.3\n";
        for (int i = 0; i < (r.density + 2) % 3; ++i) s += "click densityButton\nwait 0.2\n";
        s += std::string("expect-text densityButton ") + kDensity[r.density] + "\n";
        if (!r.twoWay) s += "click laneButton\nwait 0.2\n";
        s += std::string("expect-text laneButton ") + (r.twoWay ? "Two-Way" : "One-Way") + "\n";
        s += "click StartButton\nwait-scene GameLevel0" + std::to_string(r.road + 1) + " 60\n";
        s += "wait-active PausePanel 3600\nclick ExitButton\nwait-scene MenuLevel 60\n";
    }
    return s + "wait 1.5\nquit\n";
}

long long saturated(long long v) {
    return v > 2147483647LL ? 2147483647LL : (v < -2147483648LL ? -2147483648LL : v);
}
}  // namespace

int main(int argc, char** argv) {
    int raceCount = 60;
    unsigned seed = 11;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--races" && i + 1 < argc)
            raceCount = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seed" && i + 1 < argc)
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: bench_soak [--races N] [--seed S]\n");
            return 2;
        }
    }
    std::vector<Race> races;
    for (int k = 0; k < raceCount; ++k) {
        int c = k % 30;
        races.push_back({c % 5, (c / 5) % 3, c / 15 == 1});
    }

    const auto dir =
        std::filesystem::temp_directory_path() / ("kerbline_soak_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string scriptFile = (dir / "soak.txt").string(),
                      prefsFile = (dir / "prefs.json").string();
    std::ofstream(scriptFile) << scriptFor(races);
    // No interstitial between races: the soak is about the races.
    std::ofstream(dir / "settings.json") << "{\"adsEnabled\": false}";

    std::string error;
    auto parsed = app::parseOptions({"--headless", "--autopilot", "--seed", std::to_string(seed),
                                     "--prefs", prefsFile, "--script", scriptFile},
                                    error);
    if (!parsed) {
        std::fprintf(stderr, "bench_soak: %s\n", error.c_str());
        return 2;
    }
    app::Options opt = *parsed;
    eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR, KERBLINE_GEN_ASSET_DIR});
    eng::Engine::init();
    eng::platform::install(false);
    eng::render::install(false, opt.width, opt.height);
    if (!app::installModules(opt)) return 2;
    eng::Random::seed(seed);
    eng::Prefs::open(opt.prefsFile);
    if (!eng::SceneManager::loadNow(opt.scene)) {
        std::fprintf(stderr, "bench_soak: start-up scene missing\n");
        return 1;
    }

    const Clock::time_point t0 = Clock::now();
    bool unlocked = false, inRace = false;
    long long moneyBefore = 0;
    int earned = 0, done = 0, creditFaults = 0, storeFaults = 0;
    long long badTransforms = 0, frames = 0, raceFrames = 0;
    double simInRaces = 0.0;
    std::vector<long> rssAfter;
    std::vector<double> wallPerRace;
    Clock::time_point raceStart;
    int menuFrames = -1;
    while (!eng::Engine::quitRequested() && !app::scriptFailed()) {
        eng::Platform::pumpEvents();
        eng::Engine::runFrame(opt.dt);
        ++frames;
        const std::string& scene = eng::SceneManager::activeScene();
        if (!unlocked && scene == "MenuLevel") {
            for (int i = 0; i < 5; ++i) game::DataManager::GetInstance().setRoadState(i, true);
            unlocked = true;
        }
        game::GameLevel* level = game::LevelManager::GetInstance().GetCurrentGameLevel();
        if (level && !inRace) {
            inRace = true;
            moneyBefore = game::DataManager::mMoney;
            raceStart = Clock::now();
        }
        if (level) {
            earned = level->getMoneyEarned();
            ++raceFrames;
            simInRaces += opt.dt;
        }
        if (!level && inRace) {
            // Left the race: the pay-out is in the credits and in the stored record.
            inRace = false;
            ++done;
            long long want = saturated(moneyBefore + earned);
            if (game::DataManager::mMoney != want) {
                ++creditFaults;
                std::printf("race %d: credits %d, expected %lld + %d\n", done,
                            game::DataManager::mMoney, moneyBefore, earned);
            }
            auto stored = game::EncryptionHelper::Decrypt(eng::Prefs::getString("player_scores"));
            if (!stored || *stored != game::DataManager::progressRecord()) ++storeFaults;
            wallPerRace.push_back(std::chrono::duration<double>(Clock::now() - raceStart).count());
            menuFrames = 0;
        }
        // Memory is sampled at the same quiet point after every race: one second into the menu.
        if (menuFrames >= 0 && scene == "MenuLevel" && !eng::SceneManager::isLoading() &&
            ++menuFrames == 60) {
            menuFrames = -1;
            rssAfter.push_back(currentRssKb());
            const Race& r = races[rssAfter.size() - 1];
            std::printf(
                "race %2zu  road %d  %-6s %-7s  earned %6d  credits %10d  rss %6.1f MiB  %.1f s\n",
                rssAfter.size(), r.road, kDensity[r.density], r.twoWay ? "two-way" : "one-way",
                earned, game::DataManager::mMoney, double(rssAfter.back()) / 1024.0,
                wallPerRace.back());
            std::fflush(stdout);
        }
        if (frames % 5 == 0) {
            eng::World::get().forEachLive([&](eng::Component& c) {
                if (c.destroyed()) return;
                const eng::Transform& t = c.transform();
                if (!finite(t.position()) || !finite(t.rotation()) || !finite(t.localScale())) {
                    if (++badTransforms <= 5)
                        std::printf("non-finite transform on \"%s\" in %s\n",
                                    c.sceneObject().name().c_str(), scene.c_str());
                }
            });
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();

    std::printf("\nraces           %d of %d (%s)\n", done, raceCount,
                app::scriptFailed() ? "script failed" : "script done");
    std::printf("simulated       %.0f s in races, %lld frames, %.1f s wall, %.0f x real time\n",
                simInRaces, raceFrames, wall, simInRaces / wall);
    std::printf("credits         %d faults, stored record %d faults, final %d\n", creditFaults,
                storeFaults, game::DataManager::mMoney);
    std::printf("transforms      %lld non-finite (checked every 5th frame)\n", badTransforms);
    if (!rssAfter.empty()) {
        size_t first = std::min<size_t>(rssAfter.size() - 1, 4);  // after the first lap of loading
        double slope = 0.0;
        size_t n = rssAfter.size() - first;
        if (n >= 2) {
            // Least-squares growth per race from the fifth race on.
            double mx = 0, my = 0, sxx = 0, sxy = 0;
            for (size_t i = first; i < rssAfter.size(); ++i)
                mx += double(i), my += double(rssAfter[i]);
            mx /= double(n), my /= double(n);
            for (size_t i = first; i < rssAfter.size(); ++i)
                sxx += (double(i) - mx) * (double(i) - mx),
                    sxy += (double(i) - mx) * (double(rssAfter[i]) - my);
            slope = sxx > 0 ? sxy / sxx : 0.0;
        }
        std::printf(
            "rss after race  1: %.1f  5: %.1f  last: %.1f MiB; growth %.1f KiB/race from race 5\n",
            double(rssAfter.front()) / 1024.0, double(rssAfter[first]) / 1024.0,
            double(rssAfter.back()) / 1024.0, slope);
    }
    if (rssAfter.size() >= 60) {
        // The second lap of 30 races repeats the first one's roads and settings.
        double lap1 = 0, lap2 = 0;
        for (size_t i = 0; i < 30; ++i)
            lap1 += double(rssAfter[i]), lap2 += double(rssAfter[i + 30]);
        std::printf(
            "rss by lap      races 1-30 mean %.1f MiB, races 31-60 mean %.1f MiB (%+.1f MiB)\n",
            lap1 / 30.0 / 1024.0, lap2 / 30.0 / 1024.0, (lap2 - lap1) / 30.0 / 1024.0);
    }
    std::printf("peak rss        %.1f MiB\n", double(peakRssKb()) / 1024.0);

    eng::Engine::applicationQuit();
    eng::Engine::shutdown();
    app::shutdownModules();
    eng::render::shutdown();
    eng::platform::shutdown();
    std::filesystem::remove_all(dir);
    bool ok = done == raceCount && creditFaults == 0 && storeFaults == 0 && badTransforms == 0;
    return ok ? 0 : 1;
}
