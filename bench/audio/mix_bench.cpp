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
#include "engine/audio/loudness.h"

namespace {

struct Kind {
    const char* name;
    std::vector<const char*> prefixes;  // clip names starting with any of these
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> k = {
        {"engines", {"engine_"}},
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

}  // namespace

int main(int argc, char** argv) {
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
                          "'%s' --road %d --density %d %s --seconds %g --seed %u --solo %s "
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
