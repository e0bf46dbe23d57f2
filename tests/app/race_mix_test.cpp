// The game's real mix of the start of a race (countdown, engines, traffic,
// music), rendered on OpenAL's loopback device with a fixed seed: it is heard,
// the engines are in it, and it never reaches full scale.
#include "app/race_mix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/loudness.h"

namespace {

struct Measured {
    double lufs, truePeak, samplePeak;
};

Measured measure(const app::RaceMix& mix) {
    eng::audio::LoudnessMeter m(mix.frequency, 2);
    m.add(mix.samples.data(), mix.samples.size() / 2);
    return {m.integratedLufs(), eng::audio::toDbfs(m.truePeak()),
            eng::audio::toDbfs(m.samplePeak())};
}

app::RaceMixSettings settings() {
    app::RaceMixSettings s;
    s.seconds = 8.0;  // the countdown, the start and a few seconds in traffic
    s.density = 2;
    s.seed = 11;
    s.workDir = testing::TempDir();
    return s;
}

TEST(RaceMix, StartOfARaceIsHeardAndNeverClips) {
    const app::RaceMix mix = app::renderRaceMix(settings());
    ASSERT_TRUE(mix.ok) << mix.error;
    EXPECT_EQ(mix.trafficPool, 24);
    const Measured m = measure(mix);
    // Headroom for the loudest moments of a longer race (crashes, horns at once).
    EXPECT_LT(m.truePeak, -3.0) << "true peak";
    EXPECT_LT(m.samplePeak, 0.0);
    // Not silent, and in the range the default volumes are mastered for.
    EXPECT_GT(m.lufs, -30.0);
    EXPECT_LT(m.lufs, -16.0);

    // Again with only the engines heard: they are a good part of it.
    app::RaceMixSettings s = settings();
    s.keep = [](const std::string& clip) { return clip.rfind("engine_", 0) == 0; };
    const app::RaceMix engines = app::renderRaceMix(s);
    ASSERT_TRUE(engines.ok) << engines.error;
    EXPECT_GT(measure(engines).lufs, -36.0);
    EXPECT_LT(measure(engines).lufs, m.lufs);
}

}  // namespace
