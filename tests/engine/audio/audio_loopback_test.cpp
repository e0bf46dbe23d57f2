// The OpenAL path renders into memory: the sound must really be there, at the right pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio_test_util.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace {
using namespace eng;

constexpr int kRate = 44100;

class AudioLoopbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::setQuiet(true);
        Engine::init();
        if (!audio::installLoopback(kRate)) GTEST_SKIP() << "OpenAL loopback not available";
    }
    void TearDown() override {
        Engine::shutdown();
        audio::shutdown();
    }
    // Left channel of `seconds` of output.
    static std::vector<float> render(float seconds) {
        int n = static_cast<int>(seconds * kRate);
        std::vector<float> st(static_cast<size_t>(2 * n));
        audio::renderLoopback(st.data(), n);
        std::vector<float> left(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) left[static_cast<size_t>(i)] = st[static_cast<size_t>(2 * i)];
        return left;
    }
    static float rms(const std::vector<float>& s) {
        double sum = 0;
        for (float v : s) sum += double(v) * v;
        return s.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / s.size()));
    }
    // Frequency from rising zero crossings.
    static float frequency(const std::vector<float>& s) {
        int first = -1, last = -1, count = 0;
        for (size_t i = 1; i < s.size(); ++i)
            if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
                if (first < 0) first = static_cast<int>(i);
                last = static_cast<int>(i);
                ++count;
            }
        if (count < 2) return 0.0f;
        return (count - 1) * static_cast<float>(kRate) / (last - first);
    }
};

TEST_F(AudioLoopbackTest, PlaysAtThePitchAsked) {
    EXPECT_FALSE(audio::usingNullBackend());
    for (float pitch : {1.0f, 2.0f, 0.5f}) {
        auto* s = SceneObject::create("tone")->addComponent<AudioSource>();
        s->setClip(audio_test::sine(440.0f, 2.0f, kRate));
        s->pitch = pitch;
        s->play();
        render(0.05f);  // past the start-up ramp
        auto out = render(0.5f);
        EXPECT_GT(rms(out), 0.05f) << pitch;
        EXPECT_NEAR(frequency(out), 440.0f * pitch, 440.0f * pitch * 0.02f) << pitch;
        s->stop();
        SceneObject::destroy(&s->sceneObject());
        Engine::runFrame(0.0f);
    }
}

TEST_F(AudioLoopbackTest, DeviceClockDrivesTimeAndClipEnd) {
    auto* once = SceneObject::create("once")->addComponent<AudioSource>();
    auto* looped = SceneObject::create("looped")->addComponent<AudioSource>();
    once->setClip(audio_test::sine(440.0f, 0.5f, kRate));
    looped->setClip(audio_test::sine(440.0f, 0.5f, kRate));
    looped->loop = true;
    once->pitch = 2.0f;
    once->play();
    looped->play();
    render(0.1f);
    EXPECT_NEAR(once->time(), 0.2f, 0.02f);
    EXPECT_NEAR(looped->time(), 0.1f, 0.02f);
    render(0.3f);
    Engine::runFrame(0.0f);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(looped->isPlaying());
}

TEST_F(AudioLoopbackTest, ListenerPauseSilencesAllButIgnoringSourcesAndVolumeScales) {
    auto* s = SceneObject::create("sfx")->addComponent<AudioSource>();
    s->setClip(audio_test::sine(440.0f, 3.0f, kRate));
    s->loop = true;
    s->play();
    render(0.05f);
    float full = rms(render(0.2f));
    ASSERT_GT(full, 0.05f);

    AudioListener::setVolume(0.5f);
    render(0.05f);  // gain changes are smoothed
    EXPECT_NEAR(rms(render(0.2f)) / full, 0.5f, 0.05f);
    AudioListener::setVolume(1.0f);

    AudioListener::setPause(true);
    render(0.05f);
    EXPECT_LT(rms(render(0.2f)), 1e-4f);

    auto* music = SceneObject::create("music")->addComponent<AudioSource>();
    music->setClip(audio_test::sine(220.0f, 3.0f, kRate));
    music->ignoreListenerPause = true;
    music->play();
    render(0.05f);
    auto out = render(0.3f);
    EXPECT_GT(rms(out), 0.05f);
    EXPECT_NEAR(frequency(out), 220.0f, 220.0f * 0.02f);  // only the music

    AudioListener::setPause(false);
    music->stop();
    render(0.05f);
    out = render(0.3f);
    EXPECT_NEAR(frequency(out), 440.0f, 440.0f * 0.02f);  // the effect is back
}

}  // namespace
