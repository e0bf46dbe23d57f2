// kl_synth OUT_DIR [--report] [--expect NAME...]: writes Music/music0..5.wav and
// Sounds/*.wav. --expect lists the files the build declared, so the two lists
// cannot drift apart unnoticed.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "tools/synth/mastering.h"
#include "tools/synth/sound_effects.h"
#include "tools/synth/tracks.h"
#include "tools/synth/wav_file.h"

namespace {

// Prints the measurements of one sound. For a loop it also judges the seam: the step from the last
// frame to the first may be no larger than the 99.9th percentile of the steps inside the sound.
// The verdict is only printed and does not affect the exit code.
void reportLine(const std::string& name, const synth::Sound& s, bool loop, const char* extra) {
    const synth::LevelStats st = synth::analyse(s);
    std::printf("%-22s %6.2f s  %s  peak %6.2f dBFS  rms %6.2f dBFS  dc %.5f  clipped %zu%s  %s\n",
                name.c_str(), st.seconds, s.channels == 2 ? "stereo" : "mono  ", st.peakDb,
                st.rmsDb, st.dcOffset, st.clipped,
                loop ? (st.seamJump <= st.typicalStep ? "  seam ok" : "  SEAM JUMP") : "", extra);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kl_synth OUT_DIR [--report] [--expect NAME...]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    bool report = false, expectGiven = false;
    std::set<std::string> expected, written;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--report") == 0) {
            report = true;
        } else if (std::strcmp(argv[i], "--expect") == 0) {
            // Opens the name list even when no names follow; `--report` is still recognised after
            // it.
            expectGiven = true;
        } else if (expectGiven) {
            // Names must read like those put in `written`: folder and name with no extension, such
            // as Music/NAME. Sets make order and duplicates irrelevant.
            expected.insert(argv[i]);
        } else {
            std::fprintf(stderr, "kl_synth: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(out / "Music", ec);
    std::filesystem::create_directories(out / "Sounds", ec);
    if (ec) {
        std::fprintf(stderr, "[synth] cannot create %s: %s\n", out.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    bool ok = true;
    int files = 0;
    for (const synth::Song& song : synth::musicTracks()) {
        const auto start = std::chrono::steady_clock::now();
        const synth::Sound s = synth::renderSong(song);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // `&=` does not short-circuit, so one failed write leaves the remaining files to be made
        // and shows up in the exit code.
        ok &=
            synth::writeWav((out / "Music" / (song.name + ".wav")).string(), s, synth::kSampleRate);
        ++files;
        // Recorded even if the write failed: the comparison at the end is about names, not about
        // what is on disk.
        written.insert("Music/" + song.name);
        if (report) {
            char extra[64];
            std::snprintf(extra, sizeof extra, "%.0f bpm, rendered in %.2f s", song.bpm, took);
            reportLine("Music/" + song.name, s, true, extra);
        }
    }
    const auto fxStart = std::chrono::steady_clock::now();
    // The effects arrive as one batch, so their time is reported as a total rather than per sound.
    const std::vector<synth::Effect> effects = synth::soundEffects();
    if (report)
        std::printf(
            "effects rendered in %.2f s\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - fxStart).count());
    for (const synth::Effect& e : effects) {
        ok &= synth::writeWav((out / "Sounds" / (e.name + ".wav")).string(), e.sound,
                              synth::kSampleRate);
        ++files;
        written.insert("Sounds/" + e.name);
        if (report) reportLine("Sounds/" + e.name, e.sound, e.loop, e.loop ? "loop" : "");
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("[synth] %d files in %.2f s -> %s\n", files, secs, out.string().c_str());
    // Checked in both directions, so the messages tell an undeclared file from a missing one. With
    // `--expect` and no names, each file made counts as undeclared and the run fails.
    if (expectGiven && expected != written) {
        for (const std::string& n : written)
            if (!expected.count(n))
                std::fprintf(stderr, "[synth] %s is made but not declared by the build\n",
                             n.c_str());
        for (const std::string& n : expected)
            if (!written.count(n))
                std::fprintf(stderr, "[synth] %s is declared by the build but not made\n",
                             n.c_str());
        ok = false;
    }
    // 1 means a failed write or a list mismatch; bad usage has already returned 2.
    return ok ? 0 : 1;
}
