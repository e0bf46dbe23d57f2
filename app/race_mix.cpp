/*
 * Plays one race headless, captures the sound it makes, and can store samples as a WAV file.
 * renderRaceMix() writes a script that clicks through the menus, starts the engine and modules
 * with it, then advances game and audio together in steps of 1/60 second, keeping blocks once the
 * race scene is running. It relies on process-wide engine and game state, which it tears down at
 * the end, so two renders cannot overlap in one process. writeStereoWav() is independent of all
 * that and expects interleaved left and right samples.
 */
#include "app/race_mix.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "app/modules.h"
#include "app/options.h"
#include "engine/audio/audio_loopback.h"
#include "engine/core/engine.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/platform.h"
#include "engine/platform/platform_module.h"
#include "engine/render/render_module.h"
#include "engine/render/renderer.h"
#include "game/core/data_manager.h"
#include "game/core/game_level.h"
#include "game/core/level_manager.h"
#include "game/vehicles/player_car.h"

namespace app {

RaceMix renderRaceMix(const RaceMixSettings& set) {
    RaceMix mix;
    // Counted from 0 while scene names count from 1: road 2 is GameLevel03.
    const int road = std::clamp(set.road, 0, 4);
    // The process id keeps renders running in parallel from sharing files. The folder must exist,
    // as opening a stream does not create it.
    const std::string base = set.workDir + "/race_mix_" + std::to_string(getpid());
    const std::string scriptFile = base + "_script.txt", prefsFile = base + "_prefs.json";
    {
        // The menus as a player goes through them; the road screen opens on
        // Normal two-way traffic and its density button cycles Normal, High, Low.
        std::ofstream sc(scriptFile);
        // The enclosing block closes the stream, so the script is complete on disk before
        // installModules() reads it.
        sc << "autopilot on\nwait-scene MenuLevel 30\nwait 0.5\nclick SelectButton\nwait 0.5\n";
        for (int i = 0; i < road; ++i) sc << "click nextButton\nwait 0.3\n";
        // Clicks needed from Normal: density 0 gives 2 (Low), 1 gives 0 (Normal) and 2 gives 1
        // (High).
        for (int i = 0; i < (std::clamp(set.density, 0, 2) + 2) % 3; ++i)
            sc << "click densityButton\nwait 0.2\n";
        if (set.oneWay) sc << "click laneButton\nwait 0.2\n";
        // The very long wait keeps the script from quitting while samples are still being
        // collected.
        sc << "click StartButton\nwait-scene GameLevel0" << (road + 1)
           << " 60\nwait 100000\nquit\n";
    }
    // A file left under the same name would bring its stored preferences into this run.
    std::filesystem::remove(prefsFile);
    std::string error;
    auto parsed = parseOptions({"--headless", "--autopilot", "--seed", std::to_string(set.seed),
                                "--prefs", prefsFile, "--script", scriptFile},
                               error);
    if (!parsed) {
        mix.error = error;
        return mix;
    }
    const Options opt = *parsed;
    // Each step must yield a whole number of sample frames: 48000 gives 800, while 22050 gives
    // 367, and 367 * 60 is 22020, so it is refused. The second test catches zero and negative
    // multiples.
    const int perFrame = set.frequency / 60;
    if (perFrame * 60 != set.frequency || perFrame <= 0) {
        mix.error = "the frequency must be a multiple of 60";
        return mix;
    }
    eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR, KERBLINE_GEN_ASSET_DIR});
    eng::Engine::init();
    eng::platform::install(false);
    eng::render::install(false, opt.width, opt.height);
    if (!installModules(opt)) {
        mix.error = "the game's modules did not start";
        return mix;
    }
    // The headless start-up chose the null backend; the loopback device replaces it.
    const bool loopback = eng::audio::installLoopback(set.frequency);
    eng::audio::setClipFilter(set.keep);
    eng::Renderer::setHeadless(true);
    // The same seed also reached GameManager through --seed; this call covers the engine's
    // generator.
    eng::Random::seed(set.seed);
    eng::Prefs::open(opt.prefsFile);
    const std::string raceScene = "GameLevel0" + std::to_string(road + 1);
    std::vector<float> block(static_cast<size_t>(perFrame) * 2);
    // Counted in floats, two per sample frame: 10 seconds at 48000 make 960000. Doubling after the
    // cast keeps the count even.
    const size_t want = static_cast<size_t>(set.seconds * set.frequency) * 2;
    mix.samples.reserve(want);
    bool unlocked = false, inRace = false;
    const float dt = 1.0f / 60.0f;
    // Generous: menus and loading take a few simulated seconds.
    const long long maxFrames = static_cast<long long>((set.seconds + 120.0) * 60.0);
    // From here on failures set an error and fall through, so the teardown below still runs.
    if (!loopback) {
        mix.error = "no OpenAL loopback device";
    } else if (!eng::SceneManager::loadNow(opt.scene)) {
        mix.error = "start-up scene missing";
    } else {
        for (long long f = 0; f < maxFrames && !eng::Engine::quitRequested(); ++f) {
            eng::Platform::pumpEvents();
            eng::Engine::runFrame(dt);
            // Rendered on each step, even in the menus, so audio time keeps up with game time;
            // blocks from before the race are dropped.
            eng::audio::renderLoopback(block.data(), perFrame);
            const std::string& scene = eng::SceneManager::activeScene();
            if (!unlocked && scene == "MenuLevel" && !eng::SceneManager::isLoading()) {
                // Every road open, so the selection can start any of them.
                for (int i = 0; i < 5; ++i) game::DataManager::GetInstance().setRoadState(i, true);
                unlocked = true;
            }
            // Stays set once reached, so leaving the race scene does not stop the capture.
            if (!inRace && scene == raceScene && !eng::SceneManager::isLoading()) inRace = true;
            if (!inRace) continue;
            // Whole blocks are added, so the result can exceed the wanted length by less than one
            // block.
            mix.samples.insert(mix.samples.end(), block.begin(), block.end());
            if (mix.samples.size() >= want) break;
        }
        if (!inRace) mix.error = "the race was not reached";
        mix.ok = inRace && mix.samples.size() >= want;
        if (inRace && !mix.ok) mix.error = "the race ended early";
    }
    // Read before shutdown, while the level still exists. A run that failed early may have no
    // level or car, and the distance then keeps its initial value.
    if (game::LevelManager::mInstance)
        if (game::GameLevel* gl = game::LevelManager::mInstance->GetCurrentGameLevel())
            if (game::PlayerCar* car = gl->getPlayerCar())
                mix.distance = car->getTotalDistanceTraveled();
    mix.trafficPool = game::GameLevel::aiCount;
    mix.frequency = set.frequency;
    eng::audio::setClipFilter(nullptr);
    eng::Engine::applicationQuit();
    eng::Engine::shutdown();
    shutdownModules();
    eng::render::shutdown();
    eng::platform::shutdown();
    std::filesystem::remove(scriptFile);
    std::filesystem::remove(prefsFile);
    return mix;
}

bool writeStereoWav(const std::string& file, const std::vector<float>& samples, int frequency) {
    std::ofstream out(file, std::ios::binary);
    if (!out) return false;
    auto u32 = [&](uint32_t v) {
        // Shifting the bytes out lowest first gives the little-endian order WAV needs on any host.
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.write(b, 4);
    };
    auto u16 = [&](uint16_t v) {
        const char b[2] = {char(v), char(v >> 8)};
        out.write(b, 2);
    };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36, plus the
    // samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    // Format block: 16 bytes long, PCM, two channels, the rate, then bytes per second (48000 * 4 =
    // 192000), 4 bytes per sample frame and 16 bits per sample.
    u32(16);
    u16(1);
    u16(2);
    u32(static_cast<uint32_t>(frequency));
    u32(static_cast<uint32_t>(frequency) * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float v : samples) {
        // Clamping would let a NaN through, and rounding it gives no defined value, so non-finite
        // samples become silence.
        const float c = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps both ends in range: 1 gives 32767, -1 gives -32767 and 0.5 rounds
        // to 16384.
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
    }
    return static_cast<bool>(out);
}

}  // namespace app
