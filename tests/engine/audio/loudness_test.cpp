// The loudness meter on signals whose figures are known.
#include "engine/audio/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
using eng::audio::LoudnessMeter;

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// Interleaved sine of `amplitude` in `channels` channels.
std::vector<float> sine(double hz, double amplitude, double seconds, int channels,
                        double phase = 0.0) {
    const size_t n = static_cast<size_t>(seconds * kRate);
    std::vector<float> s(n * static_cast<size_t>(channels));
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = static_cast<float>(
                amplitude * std::sin(2.0 * kPi * hz * double(i) / kRate + phase));
    return s;
}

double dbfs(double db) { return std::pow(10.0, db / 20.0); }

TEST(LoudnessMeter, SineOfKnownLevelReadsItsLoudness) {
    // A 1 kHz tone at L dBFS in both channels reads L LUFS; in one channel 3 dB less.
    struct Case {
        double db;
        int channels;
        double lufs;
    };
    for (Case c : {Case{-20.0, 2, -20.0}, Case{-23.0, 2, -23.0}, Case{-20.0, 1, -23.01},
                   Case{-6.0, 2, -6.0}}) {
        SCOPED_TRACE(testing::Message() << c.db << " dBFS, " << c.channels << " channels");
        LoudnessMeter m(kRate, c.channels);
        auto s = sine(1000.0, dbfs(c.db), 5.0, c.channels);
        m.add(s.data(), s.size() / static_cast<size_t>(c.channels));
        EXPECT_NEAR(m.integratedLufs(), c.lufs, 0.1);
        EXPECT_NEAR(m.maxMomentaryLufs(), c.lufs, 0.1);
        EXPECT_NEAR(eng::audio::toDbfs(m.samplePeak()), c.db, 0.01);
    }
}

TEST(LoudnessMeter, KWeightingCutsLowsAndLiftsHighs) {
    // The weighting already lifts 1 kHz by 0.7 dB; 10 kHz by 4 dB, 100 Hz hardly at all.
    auto read = [](double hz) {
        LoudnessMeter m(kRate, 2);
        auto s = sine(hz, dbfs(-20.0), 4.0, 2);
        m.add(s.data(), s.size() / 2);
        return m.integratedLufs();
    };
    EXPECT_LT(read(100.0), read(1000.0) - 0.2);
    EXPECT_NEAR(read(10000.0) - read(1000.0), 3.3, 0.2);
    EXPECT_LT(read(20.0), read(1000.0) - 10.0);
}

TEST(LoudnessMeter, SilenceIsGatedAway) {
    LoudnessMeter silent(kRate, 2);
    std::vector<float> zero(static_cast<size_t>(kRate) * 2 * 5, 0.0f);
    silent.add(zero.data(), zero.size() / 2);
    EXPECT_TRUE(std::isinf(silent.integratedLufs()) && silent.integratedLufs() < 0);
    EXPECT_EQ(silent.samplePeak(), 0.0);

    // Tone, then as long again of silence: the silence does not pull the figure
    // down (only the few blocks across the tone's end, by about 0.1 dB).
    LoudnessMeter m(kRate, 2);
    auto tone = sine(1000.0, dbfs(-20.0), 5.0, 2);
    m.add(tone.data(), tone.size() / 2);
    m.add(zero.data(), zero.size() / 2);
    EXPECT_NEAR(m.integratedLufs(), -20.0, 0.2);

    // A part 20 dB under the rest falls under the relative gate; one 6 dB under
    // stays, and the two are averaged as power (not as decibels).
    LoudnessMeter quiet(kRate, 2), close(kRate, 2);
    auto q = sine(1000.0, dbfs(-40.0), 5.0, 2), c = sine(1000.0, dbfs(-26.0), 5.0, 2);
    quiet.add(tone.data(), tone.size() / 2);
    quiet.add(q.data(), q.size() / 2);
    close.add(tone.data(), tone.size() / 2);
    close.add(c.data(), c.size() / 2);
    EXPECT_NEAR(quiet.integratedLufs(), -20.0, 0.15);
    EXPECT_NEAR(close.integratedLufs(), -20.0 + 10.0 * std::log10((1.0 + 0.2512) / 2.0), 0.15);

    // Shorter than one 400 ms block: nothing to measure yet.
    LoudnessMeter brief(kRate, 2);
    auto b = sine(1000.0, 0.5, 0.3, 2);
    brief.add(b.data(), b.size() / 2);
    EXPECT_TRUE(std::isinf(brief.integratedLufs()));
}

TEST(LoudnessMeter, TruePeakFindsThePeakBetweenSamples) {
    // A quarter-rate sine sampled 45 degrees off its crests: every sample is at
    // 0.707 of the amplitude, the waveform itself reaches the amplitude.
    LoudnessMeter m(kRate, 1);
    auto s = sine(kRate / 4.0, 0.5, 1.0, 1, kPi / 4.0);
    m.add(s.data(), s.size());
    EXPECT_NEAR(m.samplePeak(), 0.5 * std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(eng::audio::toDbfs(m.truePeak()), eng::audio::toDbfs(0.5), 0.5);
    // Fed in pieces, the meter reads the same.
    LoudnessMeter pieces(kRate, 1);
    for (size_t at = 0; at < s.size(); at += 777)
        pieces.add(s.data() + at, std::min<size_t>(777, s.size() - at));
    EXPECT_DOUBLE_EQ(pieces.truePeak(), m.truePeak());
    EXPECT_DOUBLE_EQ(pieces.integratedLufs(), m.integratedLufs());
}

}  // namespace
