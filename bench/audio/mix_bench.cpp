// The sound of a race as the player hears it: the real game driven by the
// autopilot (High two-way traffic by default), its mix rendered on OpenAL's
// loopback device. Prints the peak (sample and true peak, dBFS), the integrated
// loudness (LUFS) and, with --per-source, the loudness of each kind of sound
// inside the same race (one fresh run per kind, the others muted). Writes the
// mix as a WAV file with --wav.
//
//   bench_mix [--road 0..4] [--density 0..2] [--one-way] [--seconds S] [--seed N]
//             [--wav FILE] [--per-source] [--solo KIND]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/race_mix.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_loopback.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/loudness.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/core/data_manager.h"

namespace {

struct Kind {
    const char* name;
    std::vector<const char*> prefixes;  // clip names starting with any of these
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> k = {
        // The player's cars and the traffic use different engine loops.
        {"player engine", {"engine_small", "engine_large", "engine_sport"}},
        {"traffic engines", {"engine_idle", "engine_diesel"}},
        {"squeal", {"tyre_squeal"}},
        {"hits", {"hit_", "scrape"}},
        {"horns", {"horn"}},
        {"beeps", {"countdown_beep", "start_beep", "checkpoint"}},
        {"backfire", {"backfire"}},
        {"pedestrians", {"ped_"}},
        {"music", {"music"}},
        {"interface", {"ui_", "purchase", "error"}},
    };
    return k;
}

bool inKind(const Kind& k, const std::string& clip) {
    for (const char* p : k.prefixes)
        if (clip.rfind(p, 0) == 0) return true;
    return false;
}

struct Figures {
    double lufs, momentary, peak, truePeak;
    long clipped;
};

Figures measure(const app::RaceMix& mix) {
    eng::audio::LoudnessMeter m(mix.frequency, 2);
    m.add(mix.samples.data(), mix.samples.size() / 2);
    long clipped = 0;
    for (float v : mix.samples) clipped += std::abs(v) >= 1.0f;
    return {m.integratedLufs(), m.maxMomentaryLufs(), eng::audio::toDbfs(m.samplePeak()),
            eng::audio::toDbfs(m.truePeak()), clipped};
}

// One sound as the game plays it: clip, volume, pitch, and how far from the
// listener (0: flat, on the player's car or the interface).
struct Event {
    const char* label;
    const char* clip;
    float volume, pitch;
    bool loop;
    float distance;
    bool music;  // follows the music volume, not the listener's
};

const std::vector<Event>& events() {
    // Volumes and pitches are the loud end of what the game sets: the engine
    // source's 0.6; the squeal's cap of 0.2; hits at m x 0.01 for 15 and 40 m/s;
    // the backfire at MuzzleVolume x 2 (0.1, and 0.2 on the sports car); the beep
    // source's 0.5 at its three pitches; a horn at 0.5 from 6 m; a pedestrian's
    // cry from 8 m; the chase camera sits about 8.5 m behind the car.
    static const std::vector<Event> e = {
        {"engine small, idle", "Sounds/engine_small", 0.6f, 0.79f, true, 0, false},
        {"engine small, limiter", "Sounds/engine_small", 0.6f, 1.9f, true, 0, false},
        {"engine large, limiter", "Sounds/engine_large", 0.6f, 1.9f, true, 0, false},
        {"engine sport, idle", "Sounds/engine_sport", 0.6f, 0.79f, true, 0, false},
        {"engine sport, limiter", "Sounds/engine_sport", 0.6f, 1.9f, true, 0, false},
        {"traffic engine at 6 m", "Sounds/engine_idle", 0.5f, 1.25f, true, 6, false},
        {"tyre squeal", "Sounds/tyre_squeal", 0.2f, 0.65f, true, 0, false},
        {"hit light, 15 m/s", "Sounds/hit_light", 0.15f, 1.0f, false, 8.5f, false},
        {"hit heavy, 40 m/s", "Sounds/hit_heavy", 0.4f, 1.0f, false, 8.5f, false},
        {"backfire", "Sounds/backfire", 0.2f, 0.3f, false, 0, false},
        {"backfire, sports car", "Sounds/backfire", 0.4f, 0.5f, false, 0, false},
        {"countdown beep (0.75)", "Sounds/countdown_beep", 0.5f, 0.75f, false, 0, false},
        {"time beep (1.0)", "Sounds/countdown_beep", 0.5f, 1.0f, false, 0, false},
        {"jingle beep (2.0)", "Sounds/countdown_beep", 0.5f, 2.0f, false, 0, false},
        {"horn1 at 6 m", "Sounds/horn1", 0.5f, 1.0f, false, 6, false},
        {"horn2 at 6 m", "Sounds/horn2", 0.5f, 1.0f, false, 6, false},
        {"pedestrian at 8 m", "Sounds/ped_death1", 1.0f, 1.0f, false, 8, false},
        {"interface click", "Sounds/ui_click", 0.8f, 1.0f, false, 0, false},
        {"music", "Music/music0", 1.0f, 1.0f, true, 0, true},
    };
    return e;
}

eng::AudioSource* startEvent(const Event& e) {
    auto clip = eng::Resources::load<eng::AudioClip>(e.clip);
    if (!clip) return nullptr;
    eng::SceneObject* o = eng::SceneObject::create(e.label);
    o->transform().setPosition({0.0f, 0.0f, std::max(0.01f, e.distance)});
    auto* s = o->addComponent<eng::AudioSource>();
    s->playOnAwake = false;
    s->setClip(clip);
    // As the game sets them: the music at the music volume, ignoring the listener.
    s->volume = e.music ? game::DataManager::mMusicVolume : e.volume;
    s->ignoreListenerVolume = e.music;
    s->pitch = e.pitch;
    s->loop = e.loop;
    s->spatialBlend = e.distance > 0 ? 1.0f : 0.0f;
    s->minDistance = 5.0f;
    s->dopplerLevel = 0.0f;
    s->play();
    return s;
}

Figures renderFor(float seconds, int rate) {
    app::RaceMix m;
    m.frequency = rate;
    const int per = rate / 60;
    std::vector<float> block(static_cast<size_t>(per) * 2);
    for (int f = 0; f < int(seconds * 60.0f); ++f) {
        eng::Engine::runFrame(1.0f / 60.0f);
        eng::audio::renderLoopback(block.data(), per);
        m.samples.insert(m.samples.end(), block.begin(), block.end());
    }
    return measure(m);
}

int eventsTable() {
    const int rate = 48000;
    eng::Log::setQuiet(true);
    eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR, KERBLINE_GEN_ASSET_DIR});
    eng::Engine::init();
    if (!eng::audio::installLoopback(rate)) {
        std::fprintf(stderr, "bench_mix: no OpenAL loopback device\n");
        return 1;
    }
    eng::SceneObject::create("listener")->addComponent<eng::AudioListener>();
    eng::AudioListener::setVolume(game::DataManager::mSoundVolume);
    std::printf("volumes: sound %.2f, music %.2f; 48000 Hz\n", game::DataManager::mSoundVolume,
                game::DataManager::mMusicVolume);
    std::printf("| sound | volume | pitch | loudest 400 ms LUFS | sample peak dBFS |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Event& e : events()) {
        eng::AudioSource* s = startEvent(e);
        if (!s) {
            std::printf("| %s | (no clip %s) | | | |\n", e.label, e.clip);
            continue;
        }
        const Figures f = renderFor(e.loop ? 3.0f : 2.0f, rate);
        std::printf("| %s | %.2f | %.2f | %.1f | %.1f |\n", e.label,
                    e.music ? game::DataManager::mMusicVolume : e.volume, e.pitch, f.momentary,
                    f.peak);
        eng::SceneObject::destroy(&s->sceneObject());
        eng::Engine::runFrame(0.0f);
    }
    // The worst moment: a crash at the limiter, squealing, with a horn and the
    // music, every onset on the same sample.
    std::vector<eng::AudioSource*> all;
    for (const char* label :
         {"engine sport, limiter", "tyre squeal", "hit heavy, 40 m/s", "backfire, sports car",
          "horn2 at 6 m", "time beep (1.0)", "music", "traffic engine at 6 m"})
        for (const Event& e : events())
            if (std::strcmp(e.label, label) == 0) all.push_back(startEvent(e));
    const Figures f = renderFor(2.0f, rate);
    std::printf(
        "| pile-up: all of the above but one engine, at once | | | %.1f | %.1f (true %.1f) |\n",
        f.momentary, f.peak, f.truePeak);
    eng::Engine::shutdown();
    eng::audio::shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--events") == 0) {
        // --events [SOUND MUSIC]: the volumes of the options (0..1), the defaults otherwise.
        if (argc == 4) {
            game::DataManager::mSoundVolume = std::clamp(float(std::atof(argv[2])), 0.0f, 1.0f);
            game::DataManager::mMusicVolume = std::clamp(float(std::atof(argv[3])), 0.0f, 1.0f);
        }
        return eventsTable();
    }
    app::RaceMixSettings set;
    std::string wav, solo;
    bool perSource = false;
    for (int i = 1; i < argc; ++i) {
        const std::string s = argv[i];
        if (s == "--road" && i + 1 < argc)
            set.road = std::clamp(std::atoi(argv[++i]), 0, 4);
        else if (s == "--density" && i + 1 < argc)
            set.density = std::clamp(std::atoi(argv[++i]), 0, 2);
        else if (s == "--one-way")
            set.oneWay = true;
        else if (s == "--seconds" && i + 1 < argc)
            set.seconds = std::clamp(std::atof(argv[++i]), 1.0, 600.0);
        else if (s == "--seed" && i + 1 < argc)
            set.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (s == "--wav" && i + 1 < argc)
            wav = argv[++i];
        else if (s == "--solo" && i + 1 < argc)
            solo = argv[++i];
        else if (s == "--per-source")
            perSource = true;
        else {
            std::fprintf(stderr,
                         "usage: bench_mix [--road 0..4] [--density 0..2] [--one-way] "
                         "[--seconds S] [--seed N] [--wav FILE] [--per-source] [--solo KIND]\n");
            return 2;
        }
    }
    if (!solo.empty()) {
        auto it = std::find_if(kinds().begin(), kinds().end(),
                               [&](const Kind& k) { return solo == k.name; });
        if (it == kinds().end()) {
            std::fprintf(stderr, "bench_mix: no kind of sound named %s\n", solo.c_str());
            return 2;
        }
        const Kind kind = *it;
        set.keep = [kind](const std::string& clip) { return inKind(kind, clip); };
    }
    const app::RaceMix mix = app::renderRaceMix(set);
    if (!mix.ok) {
        std::fprintf(stderr, "bench_mix: %s\n", mix.error.c_str());
        return 1;
    }
    const Figures f = measure(mix);
    static const char* kDensity[] = {"Low", "Normal", "High"};
    std::printf("mix             %.1f s of race, road %d, %s %s traffic (pool %d), %d Hz%s%s\n",
                double(mix.samples.size() / 2) / mix.frequency, set.road, kDensity[set.density],
                set.oneWay ? "one-way" : "two-way", mix.trafficPool, mix.frequency,
                solo.empty() ? "" : ", only ", solo.c_str());
    std::printf("player          %.0f m driven\n", mix.distance);
    std::printf("peak            sample %.2f dBFS, true %.2f dBFS, %ld samples at full scale\n",
                f.peak, f.truePeak, f.clipped);
    std::printf("loudness        %.2f LUFS integrated, %.2f LUFS loudest 400 ms\n", f.lufs,
                f.momentary);
    if (!wav.empty()) {
        if (!app::writeStereoWav(wav, mix.samples, mix.frequency)) {
            std::fprintf(stderr, "bench_mix: cannot write %s\n", wav.c_str());
            return 1;
        }
        std::printf("wrote           %s\n", wav.c_str());
    }
    if (perSource) {
        // A fresh process per kind: the game's singletons live for one run.
        std::printf("\n| kind | integrated LUFS | loudest 400 ms LUFS | sample peak dBFS |\n");
        std::printf("|---|---|---|---|\n");
        for (const Kind& k : kinds()) {
            char cmd[1024];
            std::snprintf(cmd, sizeof cmd,
                          "'%s' --road %d --density %d %s --seconds %g --seed %u --solo '%s' "
                          "2>/dev/null",
                          argv[0], set.road, set.density, set.oneWay ? "--one-way" : "",
                          set.seconds, set.seed, k.name);
            FILE* p = popen(cmd, "r");
            if (!p) continue;
            char line[512];
            double lufs = 0, mom = 0, peak = 0, tp = 0;
            bool have = false;
            while (std::fgets(line, sizeof line, p)) {
                if (std::sscanf(line, "loudness %lf LUFS integrated, %lf", &lufs, &mom) == 2)
                    have = true;
                std::sscanf(line, "peak sample %lf dBFS, true %lf", &peak, &tp);
            }
            pclose(p);
            if (have)
                std::printf("| %s | %.1f | %.1f | %.1f |\n", k.name, lufs, mom, peak);
            else
                std::printf("| %s | (no run) | | |\n", k.name);
            std::fflush(stdout);
        }
    }
    return 0;
}
