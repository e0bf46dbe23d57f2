// Clips, sources and the listener on the null backend, where every state is visible.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "audio_test_util.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"

namespace {
using namespace eng;
using audio_test::sine;
using audio_test::wav;

// Engine, audio module and resources are global, so each test starts them afresh; a voice or log
// line left behind would upset the next test's checks.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clearKept();
        Engine::init();
        // True asks for the null backend outright, whose voices advance by the dt handed to
        // runFrame, so times below do not depend on the machine.
        audio::install(true);
    }
    void TearDown() override {
        Engine::shutdown();
        audio::shutdown();
        Resources::clear();
    }
    static void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) Engine::runFrame(dt);
    }
    // The scene object owns the returned source, so the pointer dies with that object. Nothing
    // plays yet; a test can set fields before play().
    static AudioSource* source(std::shared_ptr<AudioClip> clip, const char* name = "snd") {
        auto* s = SceneObject::create(name)->addComponent<AudioSource>();
        s->setClip(std::move(clip));
        return s;
    }
    // Goes through the source's voice, so call it after play(), when the source has been given
    // one.
    static const audio::VoiceParams& params(const AudioSource& s) {
        return audio::voiceParams(audio::sourceVoice(s));
    }
};

TEST_F(AudioTest, HeadlessUsesTheNullBackend) { EXPECT_TRUE(audio::usingNullBackend()); }

TEST_F(AudioTest, ClipMadeInCodeKeepsItsData) {
    auto c = AudioClip::create("beep", 22050, 2, 44100);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "beep");
    EXPECT_FLOAT_EQ(c->length(), 0.5f);
    EXPECT_EQ(c->channels(), 2);
    EXPECT_EQ(c->samples(), 22050);
    const float in[4] = {0.5f, -0.5f, 1.0f, -1.0f};
    ASSERT_TRUE(c->setData(in, 4, 100));
    float out[4];
    ASSERT_TRUE(c->getData(out, 4, 100));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], in[i], 1e-4f);
    // The count is in floats and the offset in frames: four floats are two stereo frames, and from
    // 22049 they would need frame 22050, one past the last. Counted in floats, the offset would
    // fit.
    EXPECT_FALSE(c->setData(in, 4, 22049));  // runs past the end
    EXPECT_FALSE(AudioClip::create("bad", 10, 3, 44100));
    EXPECT_FALSE(AudioClip::create("bad", 10, 1, 0));
}

TEST_F(AudioTest, WavFormatsDecode) {
    struct Case {
        int format, bits, channels;
    } cases[] = {{1, 16, 1}, {1, 16, 2}, {3, 32, 1}, {3, 32, 2}};
    const std::vector<float> s = {0.0f, 0.25f, -0.5f, 0.75f, -1.0f, 1.0f};
    for (const auto& c : cases) {
        auto clip = AudioClip::fromWavBytes(wav(c.format, c.bits, c.channels, 22050, s), "w");
        ASSERT_TRUE(clip) << c.format << "/" << c.bits << "/" << c.channels;
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), 22050);
        EXPECT_EQ(clip->samples(), static_cast<int>(s.size()) / c.channels);
        std::vector<float> out(s.size());
        ASSERT_TRUE(clip->getData(out.data(), static_cast<int>(out.size())));
        // The 16-bit writer scales by 32767, so a reader dividing by 32768 gets 0.99997 for 1.0;
        // the tolerance covers that and the rounding.
        for (size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(out[i], s[i], 1e-4f);
    }
}

TEST_F(AudioTest, DamagedAudioFilesGiveNullAndOneLine) {
    auto good = wav(1, 16, 1, 8000, {0.1f, 0.2f});
    std::vector<unsigned char> notRiff(good);
    notRiff[0] = 'X';
    // 24 bytes end right after the channel count, so the sample rate is already missing.
    std::vector<unsigned char> shortFmt(good.begin(), good.begin() + 24);
    auto threeCh = wav(1, 16, 3, 8000, {0.1f, 0.2f, 0.3f});
    auto twelveBit = good;
    // Byte 34 is the low byte of the bits-per-sample field, which turns from 16 into 12.
    twelveBit[34] = 12;
    for (const auto& bytes :
         {notRiff, shortFmt, threeCh, twelveBit, std::vector<unsigned char>{}}) {
        Log::clearKept();
        EXPECT_FALSE(AudioClip::fromWavBytes(bytes, "bad"));
        EXPECT_EQ(Log::count("[audio] cannot read 'bad'"), 1);
    }
    auto dir = std::filesystem::temp_directory_path() / "kl_audio_bad";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "junk.ogg") << "not vorbis";
    EXPECT_FALSE(AudioClip::loadFile(dir / "junk.ogg"));
    EXPECT_TRUE(Log::contains("junk.ogg"));
    std::filesystem::remove_all(dir);
}

// Long files are streamed; their headers are read from the file, so a damaged
// one must fail as cleanly as a damaged short one, and a short file is decoded.
TEST_F(AudioTest, LongWavFilesStreamAndDamagedOnesFailCleanly) {
    auto dir = std::filesystem::temp_directory_path() / "kl_audio_stream";
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::vector<unsigned char>& b) {
        // Binary mode keeps the bytes unchanged on every platform. The stream is a temporary that
        // closes with this statement, so the file is complete before its path is returned.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return dir / name;
    };
    const int rate = 8000;
    // 11 s at 8000 Hz is 88000 frames, enough for loadFile() to stream; the 2 s file below is
    // decoded.
    std::vector<float> longMono(static_cast<size_t>(rate) * 11);
    // Even frames hold -0.25 and odd ones 0.5, so a read off by one frame shows up.
    for (size_t i = 0; i < longMono.size(); ++i) longMono[i] = (i % 2 ? 0.5f : -0.25f);
    const auto longWav = wav(1, 16, 1, rate, longMono);

    auto streamed = AudioClip::loadFile(write("long.wav", longWav));
    ASSERT_TRUE(streamed);
    EXPECT_TRUE(streamed->streamed());
    EXPECT_NEAR(streamed->length(), 11.0f, 1e-3f);
    float out[3];
    ASSERT_TRUE(streamed->getData(out, 3, 1000));
    EXPECT_NEAR(out[0], -0.25f, 1e-4f);
    EXPECT_NEAR(out[1], 0.5f, 1e-4f);
    EXPECT_FALSE(streamed->getData(out, 3, rate * 11 - 2));  // past the end
    EXPECT_FALSE(streamed->setData(out, 1));                 // samples on disk are not written

    // Float files stream too.
    auto wide = AudioClip::loadFile(write("float.wav", wav(3, 32, 1, rate, longMono)));
    ASSERT_TRUE(wide && wide->streamed());
    ASSERT_TRUE(wide->getData(out, 2, 7));
    EXPECT_NEAR(out[0], 0.5f, 1e-4f);

    // Cut short: the header promises 11 s, the file holds 2 s, which decode.
    std::vector<unsigned char> cut(longWav.begin(), longWav.begin() + 44 + rate * 2 * 2);
    // After the 44 header bytes come 32000 data bytes: 16000 samples, or 2 s. The length has to
    // come from these and not from the size field.
    auto shortened = AudioClip::loadFile(write("cut.wav", cut));
    ASSERT_TRUE(shortened);
    EXPECT_FALSE(shortened->streamed());
    EXPECT_NEAR(shortened->length(), 2.0f, 1e-3f);

    struct Bad {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> noData(longWav.begin(), longWav.begin() + 36);
    std::vector<unsigned char> threeCh = longWav;
    threeCh[22] = 3;
    std::vector<unsigned char> hugeFmt = longWav;
    // Bytes 16 to 18 are the low three of the fmt chunk's length, which becomes 0x00ffffff, about
    // 16 MB in a file of 176044 bytes. Following it would lead far past the end.
    hugeFmt[16] = 0xff;
    hugeFmt[17] = 0xff;
    hugeFmt[18] = 0xff;
    for (const Bad& b : {Bad{"nodata.wav", noData}, Bad{"three.wav", threeCh},
                         Bad{"hugefmt.wav", hugeFmt}, Bad{"empty.wav", {}}}) {
        Log::clearKept();
        EXPECT_FALSE(AudioClip::loadFile(write(b.name, b.bytes))) << b.name;
        // Counting the prefix without a name also catches a second message, should two stages of
        // one load both report the failure.
        EXPECT_EQ(Log::count(std::string("[audio] cannot read")), 1) << b.name;
    }
    EXPECT_FALSE(AudioClip::openStream(dir / "missing.wav"));
    std::filesystem::remove_all(dir);
}

TEST_F(AudioTest, ResourcesLoadWavByPath) {
    auto dir = std::filesystem::temp_directory_path() / "kl_audio_res";
    std::filesystem::create_directories(dir / "Music");
    auto bytes = wav(1, 16, 2, 44100, std::vector<float>(44100 * 2, 0.1f));
    std::ofstream(dir / "Music" / "music0.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    Resources::setSearchPaths({dir});
    // The path is relative to a search path and has no extension; the clip is named after its last
    // part.
    auto c = Resources::load<AudioClip>("Music/music0");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "music0");
    EXPECT_FLOAT_EQ(c->length(), 1.0f);
    std::filesystem::remove_all(dir);
}

TEST_F(AudioTest, NullBackendTimeFollowsPitchAndClipEnd) {
    // Expected time is frames x 0.1 x pitch: 2 frames at pitch 2 give 0.4 s. Six give 1.2 s, past
    // the 1 s clip, so the source stops and reads 0; looped, 1.3 s wraps to 0.3.
    struct Case {
        float pitch;
        bool loop;
        int frames;  // of 0.1 s
        bool playing;
        float time;
    } cases[] = {
        {1.0f, false, 5, true, 0.5f},  {2.0f, false, 2, true, 0.4f}, {2.0f, false, 6, false, 0.0f},
        {0.5f, false, 10, true, 0.5f}, {1.0f, true, 13, true, 0.3f},
    };
    for (const auto& c : cases) {
        auto* s = source(sine(440.0f, 1.0f));
        s->pitch = c.pitch;
        s->loop = c.loop;
        s->play();
        EXPECT_TRUE(s->isPlaying());
        frames(c.frames);
        EXPECT_EQ(s->isPlaying(), c.playing) << c.pitch << " " << c.frames;
        EXPECT_NEAR(s->time(), c.time, 1e-3f) << c.pitch << " " << c.frames;
        EXPECT_FLOAT_EQ(params(*s).pitch, c.pitch);
        // Destruction takes effect at the end of a frame, so one more frame removes this source
        // before the next case.
        SceneObject::destroy(&s->sceneObject());
        frames(1);
    }
}

TEST_F(AudioTest, PauseStopAndTime) {
    auto* s = source(sine(440.0f, 2.0f));
    s->play();
    frames(3);
    s->pause();
    EXPECT_FALSE(s->isPlaying());
    // These frames must not count: time stays at 0.3, and two frames after unPause() bring it to
    // 0.5.
    frames(3);
    EXPECT_NEAR(s->time(), 0.3f, 1e-3f);
    s->unPause();
    frames(2);
    EXPECT_NEAR(s->time(), 0.5f, 1e-3f);
    s->setTime(1.5f);
    EXPECT_NEAR(s->time(), 1.5f, 1e-3f);
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
}

TEST_F(AudioTest, ListenerVolumeScalesAllButTheSourcesIgnoringIt) {
    auto* a = source(sine(440.0f, 1.0f));
    auto* b = source(sine(440.0f, 1.0f));
    a->volume = 0.8f;
    b->volume = 0.8f;
    b->ignoreListenerVolume = true;
    a->play();
    b->play();
    // Set after play() and read back with no frame between, so it must reach playing voices at
    // once: 0.8 x 0.5 = 0.4 for a.
    AudioListener::setVolume(0.5f);
    EXPECT_FLOAT_EQ(params(*a).gain, 0.4f);
    EXPECT_FLOAT_EQ(params(*b).gain, 0.8f);
    AudioListener::setVolume(2.0f);  // clamped
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    a->mute = true;
    frames(1);
    EXPECT_EQ(params(*a).gain, 0.0f);
}

// The listener's pause and a source's own are kept apart. A source sounds only when its own is off
// and the listener's is off or ignored.
TEST_F(AudioTest, ListenerPauseHoldsSourcesThatDoNotIgnoreIt) {
    auto* sfx = source(sine(440.0f, 5.0f), "sfx");
    auto* music = source(sine(220.0f, 5.0f), "music");
    auto* selfPaused = source(sine(330.0f, 5.0f), "selfPaused");
    music->ignoreListenerPause = true;
    sfx->play();
    music->play();
    selfPaused->play();
    frames(2);
    selfPaused->pause();

    AudioListener::setPause(true);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FALSE(sfx->isPlaying());
    EXPECT_TRUE(music->isPlaying());
    auto* late = source(sine(440.0f, 5.0f), "late");
    late->play();  // started during the pause: waits for it to end
    EXPECT_FALSE(late->isPlaying());
    // These 0.3 s pass for music alone, which goes from 0.2 to 0.5 while sfx stays at 0.2.
    frames(3);
    EXPECT_NEAR(sfx->time(), 0.2f, 1e-3f);
    EXPECT_NEAR(music->time(), 0.5f, 1e-3f);

    AudioListener::setPause(false);
    EXPECT_TRUE(sfx->isPlaying());
    EXPECT_TRUE(late->isPlaying());
    EXPECT_FALSE(selfPaused->isPlaying());  // its own pause still holds
    frames(1);
    EXPECT_NEAR(sfx->time(), 0.3f, 1e-3f);
    EXPECT_NEAR(late->time(), 0.1f, 1e-3f);
}

TEST_F(AudioTest, OneShotsPlayOnTopAndEnd) {
    auto* s = source(sine(440.0f, 2.0f));
    s->volume = 0.5f;
    s->play();
    s->playOneShot(sine(880.0f, 0.25f), 0.5f);
    const auto* rt = s->runtime();
    // A slot holds a voice index, or -1 when free. An assert, because the next line uses the
    // index.
    ASSERT_GE(rt->oneShots[0], 0);
    EXPECT_FLOAT_EQ(audio::voiceParams(rt->oneShots[0]).gain, 0.25f);
    EXPECT_TRUE(s->isPlaying());
    frames(3);
    EXPECT_EQ(rt->oneShots[0], -1);  // finished and released
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, SpatialBlendAttenuatesAndPansRelativeToTheListener) {
    auto* cam = SceneObject::create("camera");
    cam->addComponent<AudioListener>();
    // At full blend the gain is 1 / distance, held at 1 when nearer than 1 and at 1/500 from 500
    // on. A partial blend mixes that with the flat gain: 0.5 x 1 + 0.5 x 0.1 = 0.55.
    struct Case {
        float blend;
        float distance;
        float gain;
    } cases[] = {{0.0f, 10.0f, 1.0f},
                 {1.0f, 0.5f, 1.0f},
                 {1.0f, 10.0f, 0.1f},
                 {0.5f, 10.0f, 0.55f},
                 {1.0f, 1000.0f, 1.0f / 500.0f}};
    for (const auto& c : cases) {
        auto* s = source(sine(440.0f, 5.0f));
        s->spatialBlend = c.blend;
        s->dopplerLevel = 0.0f;
        s->transform().setPosition(Vec3(c.distance, 0.0f, 0.0f));
        s->play();
        frames(1);
        EXPECT_NEAR(params(*s).gain, c.gain, 1e-4f) << c.blend << " " << c.distance;
        // relPos is a direction scaled by the blend, not an offset in metres: x is 1 for distance
        // 0.5 and 1000 alike.
        EXPECT_NEAR(params(*s).relPos.x, c.blend, 1e-4f);  // to the right, by the blend
        SceneObject::destroy(&s->sceneObject());
        frames(1);
    }
    // The listener turned to face +x hears the same source straight ahead.
    cam->transform().setRotation(euler(0.0f, 90.0f, 0.0f));
    auto* s = source(sine(440.0f, 5.0f));
    s->spatialBlend = 1.0f;
    s->transform().setPosition(Vec3(10.0f, 0.0f, 0.0f));
    s->play();
    frames(1);
    // The 90 degree yaw turns the listener's forward axis from +z to +x, so world +x becomes its
    // local +z.
    EXPECT_NEAR(params(*s).relPos.z, 1.0f, 1e-4f);
    EXPECT_NEAR(params(*s).relPos.x, 0.0f, 1e-4f);
}

TEST_F(AudioTest, DopplerRaisesPitchOfAnApproachingSourceButNotOfATeleport) {
    SceneObject::create("camera")->addComponent<AudioListener>();
    auto* s = source(sine(440.0f, 5.0f));
    s->spatialBlend = 1.0f;
    s->transform().setPosition(Vec3(0.0f, 0.0f, 100.0f));
    s->play();
    // Speed comes from the change in position between frames, so one frame is needed to fix the
    // starting point.
    frames(1);
    s->transform().setPosition(Vec3(0.0f, 0.0f, 97.0f));  // 30 m/s toward the listener
    frames(1);
    // 3 m in 0.1 s is 30 m/s; 343.3 / 313.3 is a pitch of about 1.096.
    EXPECT_NEAR(params(*s).pitch, 343.3f / (343.3f - 30.0f), 1e-3f);
    s->dopplerLevel = 0.0f;
    frames(1);
    EXPECT_FLOAT_EQ(params(*s).pitch, 1.0f);
    // Turned on again so that the unchanged pitch is due to the jump: 2997 m in 0.1 s is not taken
    // as motion.
    s->dopplerLevel = 1.0f;
    s->transform().setPosition(Vec3(0.0f, 0.0f, -2900.0f));  // world origin shift
    frames(1);
    EXPECT_FLOAT_EQ(params(*s).pitch, 1.0f);
}

TEST_F(AudioTest, SourceFromStoredFieldsLoadsItsClipAndPlaysOnAwake) {
    Resources::registerGenerator("Sounds/beep", [] { return sine(1000.0f, 1.0f); });
    Json fields = {{"clip", "Sounds/beep"},
                   {"volume", 0.3},
                   {"pitch", 1.5},
                   {"loop", true},
                   {"spatialBlend", 2.0},
                   {"minDistance", 2.0},
                   {"maxDistance", 50.0},
                   {"dopplerLevel", 0.0},
                   {"ignoreListenerVolume", true},
                   {"ignoreListenerPause", true}};
    auto c = ComponentRegistry::create("AudioSource", fields);
    ASSERT_TRUE(c);
    // attach() takes over the component and wakes it before returning, so the clip is already
    // loaded and playing below.
    auto* s = static_cast<AudioSource*>(SceneObject::create("obj")->attach(std::move(c), true));
    ASSERT_TRUE(s->clip());
    EXPECT_FLOAT_EQ(s->volume, 0.3f);
    EXPECT_FLOAT_EQ(s->pitch, 1.5f);
    EXPECT_TRUE(s->loop);
    EXPECT_FLOAT_EQ(s->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(s->minDistance, 2.0f);
    EXPECT_FLOAT_EQ(s->maxDistance, 50.0f);
    EXPECT_TRUE(s->ignoreListenerVolume);
    EXPECT_TRUE(s->ignoreListenerPause);
    // No stored field asks for this and no frame has run: playing on awake is the default.
    EXPECT_TRUE(s->isPlaying());

    // A path that finds nothing still yields a component, only without a clip; the log line names
    // both object and path.
    auto missing = ComponentRegistry::create("AudioSource", Json{{"clip", "Sounds/none"}});
    auto* m =
        static_cast<AudioSource*>(SceneObject::create("obj2")->attach(std::move(missing), true));
    EXPECT_FALSE(m->clip());
    EXPECT_FALSE(m->isPlaying());
    EXPECT_TRUE(Log::contains("[audio] obj2: no clip 'Sounds/none'"));
}

TEST_F(AudioTest, DisablingTheObjectStopsItsSound) {
    auto* s = source(sine(440.0f, 5.0f));
    s->play();
    // Takes effect inside setActive(), with no frame needed.
    s->sceneObject().setActive(false);
    EXPECT_FALSE(s->isPlaying());
}

}  // namespace
