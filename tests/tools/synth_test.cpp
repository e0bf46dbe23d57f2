/*
 * Checks the synthesiser's output in memory, without playing it: songs and effects are rendered to
 * float samples, then measured with analyse() or compared sample by sample. The early tests use
 * small hand-made sounds, where the right answer can be worked out, and the later ones run over
 * the real tracks and effects. The last test reads the game's own sources and assets as text and
 * matches the clip names quoted there against the names the synthesiser makes.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tools/synth/mastering.h"
#include "tools/synth/song.h"
#include "tools/synth/sound_effects.h"
#include "tools/synth/tracks.h"
#include "tools/synth/wav_file.h"

using namespace synth;

namespace {

// Four bars whose pad rings on past the loop end, so the wrap has work to do.
Song shortSong() {
    Song s;
    s.name = "short";
    s.bpm = 128.0f;
    s.seed = 5;
    s.pad.release = 1.5f;
    s.pad.reverb = 0.6f;
    s.lead.echo = 0.5f;
    Section a;
    a.bars = 4;
    a.chords = {0, 5, 3, 4};
    a.melody = 0;
    a.arp = true;
    s.sections = {a};
    return s;
}

// A loop clicks when the step from its last sample back to its first stands out, so that step may
// be no larger than the sound's own typical one. The text in what tells which sound failed, as
// several tests share this check.
void expectLoopable(const Sound& s, const std::string& what) {
    const LevelStats st = analyse(s);
    EXPECT_LE(st.seamJump, st.typicalStep) << what;
}

}  // namespace

TEST(Synth, RenderingIsDeterministic) {
    // The song is built and rendered twice from scratch and compared exactly, with no tolerance,
    // so any state carried from one render into the next would show.
    EXPECT_EQ(renderSong(shortSong()).samples, renderSong(shortSong()).samples);
    const auto a = soundEffects(), b = soundEffects();
    // Fatal on a mismatch, because the loop below indexes b by the size of a.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].sound.samples, b[i].sound.samples) << a[i].name;
}

TEST(Synth, SongIsWholeBarsAndLoopsWithoutAJump) {
    const Song song = shortSong();
    const Sound s = renderSong(song);
    EXPECT_EQ(s.channels, 2);
    // Four bars of four beats at 128 bpm last 4 * 4 * 60 / 128 = 7.5 seconds; adding 0.5 before
    // the cast rounds to the nearest frame. The ringing tail must not lengthen the loop.
    EXPECT_EQ(s.frames(), size_t(4 * 4 * 60.0 / 128.0 * kSampleRate + 0.5));
    expectLoopable(s, song.name);
    // The wrapped tail really is there: the first frame is not silent.
    EXPECT_GT(std::fabs(s.at(0, 0)) + std::fabs(s.at(0, 1)), 1e-4f);
}

TEST(Synth, WrappedTailContinuesAcrossTheLoopPoint) {
    // A decaying tone struck near the end of a one-second loop rings past it.
    const size_t loop = size_t(kSampleRate);
    // The buffer lasts 1.5 s and the strike comes at 0.9 s, so 0.5 s of tone lies past the loop
    // point. Wrapped, that reaches only the first half of the loop and leaves its last sample
    // alone.
    Sound s(1, loop * 3 / 2);
    const size_t strike = loop * 9 / 10;
    for (size_t i = strike; i < s.frames(); ++i) {
        const float t = float(i - strike) / kSampleRate;
        s.samples[i] = 0.8f * std::sin(2.0f * kPi * 441.0f * t) * std::exp(-t / 0.3f);
    }
    // Both must be read before wrapTail(), which cuts the sound to loop frames so that index loop
    // no longer exists.
    const float lastBefore = s.samples[loop - 1], firstAfter = s.samples[loop];
    wrapTail(s, loop);
    ASSERT_EQ(s.frames(), loop);
    // The loop now runs on exactly as the unbroken sound did.
    EXPECT_FLOAT_EQ(s.samples[loop - 1], lastBefore);
    EXPECT_FLOAT_EQ(s.samples[0], firstAfter);
    // The bound is the steepest step a 441 Hz sine of amplitude 0.8 can take between two samples:
    // amplitude times 2 pi f, divided by the sample rate.
    EXPECT_LT(std::fabs(s.samples[0] - s.samples[loop - 1]),
              0.8f * 2.0f * kPi * 441.0f / kSampleRate);
}

TEST(Synth, WavRoundTripKeepsHeaderAndSamples) {
    Sound s(2, 100);
    // Runs from -1.0 to 1.0 in steps of 0.1 and repeats every 21 samples, so both ends of full
    // scale are covered.
    for (size_t i = 0; i < s.samples.size(); ++i) s.samples[i] = float(int(i % 21) - 10) / 10.0f;
    s.samples[3] = 1.7f;  // beyond full scale: clamped, not wrapped round
    const std::vector<uint8_t> bytes = encodeWav(s, kSampleRate);
    // A 44-byte header, then 100 frames of 2 channels at 2 bytes a sample: 444 bytes.
    ASSERT_EQ(bytes.size(), 44u + 100u * 2u * 2u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    Sound back;
    int rate = 0;
    ASSERT_TRUE(decodeWav(bytes, back, rate));
    EXPECT_EQ(rate, kSampleRate);
    EXPECT_EQ(back.channels, 2);
    ASSERT_EQ(back.samples.size(), s.samples.size());
    EXPECT_FLOAT_EQ(back.samples[3], 1.0f);
    // Starts after the clamped sample, which cannot match its source; the tolerance is one 16-bit
    // step.
    for (size_t i = 4; i < s.samples.size(); ++i)
        EXPECT_NEAR(back.samples[i], s.samples[i], 1.0f / 32767.0f);

    // Keeps the header but only 16 of the 400 data bytes, so the header promises more than is
    // there.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 60);
    EXPECT_FALSE(decodeWav(cut, back, rate));
    std::vector<uint8_t> wrongTag = bytes;
    wrongTag[0] = 'X';
    EXPECT_FALSE(decodeWav(wrongTag, back, rate));
}

TEST(Synth, TracksDifferInTempoAndKey) {
    const auto tracks = musicTracks();
    ASSERT_EQ(tracks.size(), 6u);
    std::set<float> tempos;
    std::set<int> keys;
    for (size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(tracks[i].name, "music" + std::to_string(i));
        tempos.insert(tracks[i].bpm);
        // Modulo 12 drops the octave: roots 45 and 57 both give 9 and would count as the same key.
        keys.insert(tracks[i].root % 12);
        const double seconds = double(loopFrames(tracks[i])) / kSampleRate;
        EXPECT_GE(seconds, 60.0) << tracks[i].name;
        EXPECT_LE(seconds, 120.0) << tracks[i].name;
    }
    // A set drops duplicates, so six entries mean that no two tracks share a value.
    EXPECT_EQ(tempos.size(), 6u);
    EXPECT_EQ(keys.size(), 6u);
}

class TrackLevels : public testing::TestWithParam<int> {};

TEST_P(TrackLevels, MasteredLoopHasSafeLevels) {
    const Song song = musicTracks()[size_t(GetParam())];
    const Sound s = renderSong(song);
    const LevelStats st = analyse(s);
    EXPECT_EQ(st.clipped, 0u);
    EXPECT_LE(st.peakDb, -0.9f);
    // Mastered to sit under the engines at the default music volume.
    EXPECT_GE(st.rmsDb, -23.0f);
    EXPECT_LE(st.rmsDb, -18.0f);
    EXPECT_LT(st.dcOffset, 1e-3f);
    expectLoopable(s, song.name);
}

// Range leaves out its end, giving 0 to 5. These index musicTracks() unchecked, so the end must
// follow the number of tracks.
INSTANTIATE_TEST_SUITE_P(Music, TrackLevels, testing::Range(0, 6));

TEST(Synth, EffectsAreSafeAndLoopsSeamless) {
    std::set<std::string> names;
    for (const Effect& e : soundEffects()) {
        // insert() reports false for a name already seen, which catches two effects that share
        // one.
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        const LevelStats st = analyse(e.sound);
        EXPECT_GT(st.seconds, 0.03) << e.name;
        EXPECT_LE(st.peakDb, -0.9f) << e.name;
        // A floor as well as a ceiling: -12 dB is a factor of about 0.25, so an effect that came
        // out nearly silent fails too.
        EXPECT_GT(st.peakDb, -12.0f) << e.name;
        if (e.loop) {
            expectLoopable(e.sound, e.name);
        } else {
            // One-shots start and end on silence.
            EXPECT_NEAR(e.sound.samples.front(), 0.0f, 1e-3f) << e.name;
            EXPECT_NEAR(e.sound.samples.back(), 0.0f, 1e-3f) << e.name;
        }
    }
}

// Every clip the game names (models, scenes, game and application code) is one
// the synthesiser makes: a misspelt or forgotten name would play nothing.
TEST(Synth, EveryClipTheGameNamesIsMade) {
    std::set<std::string> made;
    for (const Effect& e : soundEffects()) made.insert("Sounds/" + e.name);
    for (const Song& s : musicTracks()) made.insert("Music/" + s.name);
    const std::filesystem::path root = KERBLINE_SOURCE_DIR;
    // Quoted "Sounds/..." and "Music/..." names; one followed by "+" is the start
    // of a name built in code (checked below). Scanned by hand: GCC 12 warns
    // inside std::regex in the sanitizer build.
    auto quotedClips = [](const std::string& text) {
        std::vector<std::string> clips;
        // After a rejected quote the search resumes one character on, so a closing quote may be
        // tried as an opening one; the prefix test then discards it.
        for (size_t q = text.find('"'); q != std::string::npos; q = text.find('"', q + 1)) {
            size_t end = q + 1;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                         text[end] == '_' || text[end] == '/'))
                ++end;
            const std::string clip = text.substr(q + 1, end - q - 1);
            const bool prefixed = clip.rfind("Sounds/", 0) == 0 || clip.rfind("Music/", 0) == 0;
            // Rejects text that does not end in a quote, lacks the prefix, has a second slash or
            // has nothing after the slash. The prefix test comes before back(), which must not be
            // called on an empty string.
            if (end >= text.size() || text[end] != '"' || !prefixed ||
                clip.find('/') != clip.rfind('/') || clip.back() == '/')
                continue;
            size_t after = end + 1;
            while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after])))
                ++after;
            if (after < text.size() && text[after] == '+') continue;
            clips.push_back(clip);
            // Moves to the closing quote so that it is not taken for the start of another string.
            q = end;
        }
        return clips;
    };
    std::set<std::string> named;
    for (const char* dir : {"assets", "game", "app"})
        for (const auto& f : std::filesystem::recursive_directory_iterator(root / dir)) {
            const std::string ext = f.path().extension().string();
            if (!f.is_regular_file() || (ext != ".json" && ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(f.path());
            // The extra parentheses around the first argument keep this from being parsed as a
            // function declaration.
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            for (const std::string& clip : quotedClips(text)) {
                // Only clips that are made enter named; others are reported without stopping, so
                // one run lists every bad name.
                if (made.count(clip))
                    named.insert(clip);
                else
                    ADD_FAILURE() << clip << " (named in "
                                  << std::filesystem::relative(f.path(), root).string()
                                  << ") is not made by the synthesiser";
            }
        }
    // The race's tracks are named by number in code ("Music/music" + n, n < 6).
    for (int n = 0; n < 6; ++n) EXPECT_TRUE(made.count("Music/music" + std::to_string(n))) << n;
    // The reverse check, for the clips listed here: each must appear whole in quotes somewhere in
    // the scanned files, since names built with "+" are not collected.
    for (const char* c :
         {"Sounds/engine_small", "Sounds/engine_large", "Sounds/engine_sport", "Sounds/tyre_squeal",
          "Sounds/hit_light", "Sounds/hit_heavy", "Sounds/backfire", "Sounds/engine_idle",
          "Sounds/countdown_beep", "Sounds/horn1", "Sounds/horn2"})
        EXPECT_TRUE(named.count(c)) << c << " is made but nothing plays it";
}
