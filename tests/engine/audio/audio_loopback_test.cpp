// The OpenAL path renders into memory: the sound must really be there, at the right pitch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "audio_test_util.h"
#include "engine/audio/audio_clip.h"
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

// Long files stream from disk through a short queue that the frame loop keeps
// filled: the sound is the file's, loops run on across the seam, and the
// position is the clip's.
class AudioStreamTest : public AudioLoopbackTest {
  protected:
    void SetUp() override {
        AudioLoopbackTest::SetUp();
        if (IsSkipped()) return;
        mDir = std::filesystem::temp_directory_path() / ("kl_stream_" + std::to_string(::getpid()));
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override {
        AudioLoopbackTest::TearDown();
        std::filesystem::remove_all(mDir);
    }
    // 12 s of a 441 Hz sine (100 samples a cycle, whole cycles in the file), 16-bit stereo.
    std::filesystem::path writeTone() {
        const int n = 12 * kRate;
        std::vector<float> v(static_cast<size_t>(2 * n));
        for (int i = 0; i < n; ++i)
            v[size_t(2 * i)] = v[size_t(2 * i + 1)] =
                0.5f * std::sin(2.0f * 3.14159265f * float(i % 100) / 100.0f);
        auto bytes = audio_test::wav(1, 16, 2, kRate, v);
        auto file = mDir / "long.wav";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file;
    }
    // Renders `seconds` a frame (1/60 s) at a time, running the frame loop between.
    std::vector<float> play(float seconds) {
        std::vector<float> left;
        const int per = kRate / 60;
        std::vector<float> st(static_cast<size_t>(2 * per));
        for (int f = 0; f < int(seconds * 60.0f); ++f) {
            Engine::runFrame(1.0f / 60.0f);
            audio::renderLoopback(st.data(), per);
            for (int i = 0; i < per; ++i) left.push_back(st[size_t(2 * i)]);
        }
        return left;
    }
    static float largestStep(const std::vector<float>& s) {
        float m = 0.0f;
        for (size_t i = 1; i < s.size(); ++i) m = std::max(m, std::fabs(s[i] - s[i - 1]));
        return m;
    }
    std::filesystem::path mDir;
};

TEST_F(AudioStreamTest, LongFilePlaysFromDiskAndLoopsWithoutASeam) {
    auto clip = AudioClip::loadFile(writeTone());
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->streamed());
    EXPECT_TRUE(clip->pcm().empty());  // nothing decoded into memory
    EXPECT_NEAR(clip->length(), 12.0f, 1e-3f);
    float probe[4];
    ASSERT_TRUE(clip->getData(probe, 4, 25));  // frame 25: a crest
    EXPECT_NEAR(probe[0], 0.5f, 1e-3f);

    auto* s = SceneObject::create("music")->addComponent<AudioSource>();
    s->setClip(clip);
    s->loop = true;
    s->play();
    auto start = play(2.0f);
    EXPECT_NEAR(frequency(start), 441.0f, 2.0f);
    EXPECT_NEAR(s->time(), 2.0f, 0.05f);
    const float level = rms(start);
    ASSERT_GT(level, 0.1f);

    // Across the loop point: the same tone on, no click, and the clock wraps.
    s->setTime(11.0f);
    auto seam = play(2.5f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 1.5f, 0.05f);
    EXPECT_NEAR(rms(seam), level, level * 0.02f);
    EXPECT_NEAR(frequency(seam), 441.0f, 2.0f);
    // A sine of this level moves at most 2 pi A / 100 per sample.
    EXPECT_LT(largestStep(seam), largestStep(start) * 1.05f);

    // Paused, it holds its place; resumed, it goes on from there.
    s->pause();
    play(0.5f);
    EXPECT_NEAR(s->time(), 1.5f, 0.05f);
    s->unPause();
    play(0.5f);
    EXPECT_NEAR(s->time(), 2.0f, 0.05f);
}

TEST_F(AudioStreamTest, StreamThatDoesNotLoopEndsAndCanSwitchClips) {
    auto clip = AudioClip::loadFile(writeTone());
    ASSERT_TRUE(clip && clip->streamed());
    auto* s = SceneObject::create("music")->addComponent<AudioSource>();
    s->setClip(clip);
    s->play();
    s->setTime(11.0f);
    play(0.5f);
    EXPECT_TRUE(s->isPlaying());
    play(1.0f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_LT(rms(play(0.3f)), 1e-4f);

    // Another clip on the same source (the menu's music giving way to a race's).
    s->setClip(audio_test::sine(220.0f, 3.0f, kRate));
    s->play();
    EXPECT_NEAR(frequency(play(0.5f)), 220.0f, 4.0f);
    s->setClip(clip);
    s->loop = true;
    s->play();
    auto back = play(0.5f);
    EXPECT_NEAR(frequency(back), 441.0f, 2.0f);
    EXPECT_TRUE(s->isPlaying());
}

}  // namespace
