#include "tools/synth/sound_effects.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "tools/synth/dsp.h"
#include "tools/synth/mastering.h"

namespace synth {

namespace {

size_t framesOf(float seconds) { return size_t(seconds * kSampleRate); }

float decay(float t, float tau) { return std::exp(-t / tau); }

float sine(float hz, float t) { return std::sin(2.0f * kPi * hz * t); }

// A one-shot built sample by sample from a function of time.
Sound oneShot(float seconds, const std::function<float(float)>& f) {
    Sound s(1, framesOf(seconds));
    for (size_t i = 0; i < s.frames(); ++i) s.samples[i] = f(float(i) / kSampleRate);
    return s;
}

// Runs `f` (which may hold filter state) twice round a loop of `n` frames and
// keeps the second lap: filters have settled into the loop's steady state, so
// the last sample runs on into the first with no seam.
Sound circular(size_t n, const std::function<float(size_t)>& f) {
    Sound s(1, n);
    for (size_t i = 0; i < n; ++i) f(i);
    for (size_t i = 0; i < n; ++i) s.samples[i] = f(i);
    return s;
}

std::vector<float> noiseTable(size_t n, uint32_t seed) {
    Rng rng(seed);
    std::vector<float> v(n);
    for (float& x : v) x = rng.bipolar();
    return v;
}

// Struck-metal tone: inharmonic partials with their own decays.
float bell(float hz, float t, float tau) {
    return sine(hz, t) * decay(t, tau) + 0.5f * sine(hz * 2.76f, t) * decay(t, tau * 0.5f) +
           0.25f * sine(hz * 5.4f, t) * decay(t, tau * 0.25f);
}

Effect finish(std::string name, Sound s, float peakDb) {
    fadeEdges(s, 0.001f, 0.02f);
    normalisePeak(s, peakDb);
    return {std::move(name), false, std::move(s)};
}

Effect finishLoop(std::string name, Sound s, float peakDb) {
    normalisePeak(s, peakDb);
    return {std::move(name), true, std::move(s)};
}

// A loop mastered by level (`rmsDb`), its peaks bent under -1.5 dBFS.
Effect loudLoop(std::string name, Sound s, float rmsDb) {
    master(s, rmsDb, -1.5f);
    return {std::move(name), true, std::move(s)};
}

Effect click() {
    Rng rng(3);
    return finish("ui_click",
                  oneShot(0.06f,
                          [&](float t) {
                              return (0.7f * sine(2200.0f, t) + 0.3f * sine(1100.0f, t)) *
                                         decay(t, 0.012f) +
                                     0.3f * rng.bipolar() * decay(t, 0.0015f);
                          }),
                  -4.0f);
}

Effect back() {
    return finish(
        "ui_back",
        oneShot(0.16f,
                [](float t) {
                    const float first = t < 0.06f ? sine(1250.0f, t) * decay(t, 0.02f) : 0.0f;
                    const float t2 = t - 0.06f;
                    const float second = t2 >= 0.0f ? sine(830.0f, t2) * decay(t2, 0.03f) *
                                                          std::min(1.0f, t2 / 0.002f)
                                                    : 0.0f;
                    return first + second;
                }),
        -4.0f);
}

Effect purchase() {
    Rng rng(5);
    Svf bp;
    bp.set(3500.0f, 0.3f);
    // A register "chk" and two bright bells, then a few coin pings.
    const float pings[4][2] = {
        {0.22f, 4200.0f}, {0.27f, 5100.0f}, {0.31f, 4700.0f}, {0.36f, 5600.0f}};
    return finish("purchase",
                  oneShot(1.0f,
                          [&](float t) {
                              bp.process(rng.bipolar());
                              float v = bp.band * decay(t, 0.03f) * 0.8f;
                              v += 0.5f * bell(1568.0f, t, 0.35f);
                              if (t > 0.09f) v += 0.5f * bell(2093.0f, t - 0.09f, 0.45f);
                              for (const auto& p : pings)
                                  if (t > p[0])
                                      v += 0.12f * sine(p[1], t - p[0]) * decay(t - p[0], 0.06f);
                              return v;
                          }),
                  -2.0f);
}

Effect errorBuzz() {
    Oscillator a(Wave::Square), b(Wave::Square);
    Svf lp;
    lp.set(1600.0f, 0.1f);
    return finish("error",
                  oneShot(0.42f,
                          [&](float t) {
                              const bool on = t < 0.17f || (t > 0.22f && t < 0.4f);
                              const float gate = on ? 1.0f : 0.0f;
                              lp.process((a.next(140.0f) + b.next(148.0f)) * 0.5f * gate);
                              return lp.low;
                          }),
                  -3.0f);
}

// A clean signal beep with a little third harmonic so it cuts through engine noise.
Sound beep(float hz, float seconds) {
    return oneShot(seconds, [=](float t) {
        const float env = std::min(1.0f, t / 0.003f) * std::min(1.0f, (seconds - t) / 0.03f);
        return (sine(hz, t) + 0.2f * sine(hz * 3.0f, t)) * env;
    });
}

Effect checkpoint() {
    const float notes[4] = {1046.5f, 1318.5f, 1568.0f, 2093.0f};
    return finish("checkpoint",
                  oneShot(1.1f,
                          [&](float t) {
                              float v = 0.0f;
                              for (int i = 0; i < 4; ++i) {
                                  const float s = t - 0.09f * float(i);
                                  if (s > 0.0f)
                                      v += (sine(notes[i], s) + 0.3f * sine(notes[i] * 2.0f, s)) *
                                           decay(s, i == 3 ? 0.35f : 0.12f);
                              }
                              return v;
                          }),
                  -2.0f);
}

// Idle of a four-cylinder: 28 firings a second (840 rpm), one second loop.
Effect engineIdle() {
    const size_t n = framesOf(1.0f);
    const int firings = 28;
    const float cylinder[4] = {1.0f, 0.82f, 0.93f, 0.78f};
    const float jitter[4] = {0.0f, 0.012f, -0.008f, 0.006f};
    std::vector<float> excite(n, 0.0f);
    std::vector<float> pulseEnv(n, 0.0f);
    for (int k = 0; k < firings; ++k) {
        const float when = (float(k) + jitter[k % 4]) / float(firings);
        const size_t at = size_t(when * float(n) + float(n)) % n;
        excite[at] += cylinder[k % 4];
        for (size_t j = 0; j < framesOf(0.02f); ++j)
            pulseEnv[(at + j) % n] += cylinder[k % 4] * decay(float(j) / kSampleRate, 0.006f);
    }
    const std::vector<float> noise = noiseTable(n, 77);
    Svf body, pipe, hiss;
    body.set(85.0f, 0.85f);
    pipe.set(260.0f, 0.7f);
    hiss.set(1400.0f, 0.2f);
    OnePole tone;
    tone.setCutoff(1800.0f);
    // A steady harmonic bed on the crank rate (14 Hz, whole cycles in the loop)
    // fills the gaps between firings; the firing order makes every second one strong.
    std::vector<float> bed(n, 0.0f);
    Rng phases(88);
    for (int k = 1; k <= 60; ++k) {
        const float f = 14.0f * float(k);
        const float formant = 1.0f / (1.0f + std::pow((f - 110.0f) / 70.0f, 2.0f)) +
                              0.35f / (1.0f + std::pow((f - 420.0f) / 160.0f, 2.0f));
        const float a = formant * (k % 2 == 0 ? 1.0f : 0.35f) / std::sqrt(float(k));
        const float ph = phases.uniform();
        for (size_t i = 0; i < n; ++i)
            bed[i] += a * std::sin(2.0f * kPi * (f * float(i) / kSampleRate + ph));
    }
    Sound s = circular(n, [&](size_t i) {
        body.process(excite[i]);
        pipe.process(excite[i]);
        hiss.process(noise[i] * pulseEnv[i]);
        return tone.lowpass(body.band * 1.0f + pipe.band * 0.45f + hiss.band * 0.6f);
    });
    // The bed sits about 5 dB under the firing pulses.
    double pulsePower = 0.0, bedPower = 0.0;
    for (size_t i = 0; i < n; ++i) {
        pulsePower += double(s.samples[i]) * s.samples[i];
        bedPower += double(bed[i]) * bed[i];
    }
    const float bedGain = 0.56f * float(std::sqrt(pulsePower / std::max(bedPower, 1e-12)));
    for (size_t i = 0; i < n; ++i) s.samples[i] += bed[i] * bedGain;
    return finishLoop("engine_idle", std::move(s), -3.0f);
}

// Idle of a big diesel (bus, fire engine, vans): 22 firings a second (660 rpm of a
// four-cylinder), a deep body, and the knock of each injection as a short burst of
// clatter. One second loop; every pulse lands on a whole number of frames.
Effect engineDiesel() {
    const size_t n = framesOf(1.0f);
    const int firings = 22;
    const float cylinder[4] = {1.0f, 0.86f, 0.95f, 0.8f};
    std::vector<float> excite(n, 0.0f), knock(n, 0.0f);
    for (int k = 0; k < firings; ++k) {
        const size_t at = size_t(float(k) / float(firings) * float(n)) % n;
        excite[at] += cylinder[k % 4];
        for (size_t j = 0; j < framesOf(0.012f); ++j)
            knock[(at + j) % n] += cylinder[k % 4] * decay(float(j) / kSampleRate, 0.0025f);
    }
    const std::vector<float> noise = noiseTable(n, 414);
    Svf body, box, clatter;
    body.set(55.0f, 0.9f);
    box.set(180.0f, 0.6f);
    clatter.set(2300.0f, 0.45f);
    OnePole tone;
    tone.setCutoff(3200.0f);
    Sound s = circular(n, [&](size_t i) {
        body.process(excite[i]);
        box.process(excite[i]);
        clatter.process(noise[i] * knock[i]);
        return tone.lowpass(body.band * 1.2f + box.band * 0.5f + clatter.band * 0.9f);
    });
    // As loud as the petrol idle; its sharper pulses go through the soft clipper.
    master(s, -21.5f, -3.0f);
    return {"engine_diesel", true, std::move(s)};
}

// The player cars' engine loops. The car plays them at pitch curRpm / refRpm +
// 0.6, which spans only 0.78 (idle) to 1.9 (the limiter), a sixth of an
// engine's real range, so each loop is an engine under load at mid revs: at
// 0.78 it reads as a fast idle, at 1.9 as near the red line. The sound is the
// harmonic series of the engine cycle (two crank turns), built from the firing
// pattern so uneven firing (the big engine's burble) comes out as it would,
// shaped by exhaust resonances, with combustion rasp on each firing. The cycle
// rate is a whole number of hertz, so the one-second loop has no seam.
struct EngineVoice {
    const char* name;
    int cycleHz;                  // engine cycles per second at pitch 1
    std::vector<float> strength;  // per firing of the cycle
    std::vector<float> offset;    // timing of each firing off even spacing, fraction of a gap
    std::vector<std::pair<float, float>> formants;  // centre Hz, width Hz
    float tilt;                                     // harmonic roll-off exponent
    float rasp;                                     // combustion noise, relative to the tone
    float raspHz;                                   // centre of the rasp band
    float wobble;                                   // slow cycle-to-cycle level change
    uint32_t seed;
};

Effect engineLoop(const EngineVoice& v) {
    const size_t n = framesOf(1.0f);
    const int firings = int(v.strength.size());
    const float top = std::min(6000.0f, 0.45f * kSampleRate);
    std::vector<float> tone(n, 0.0f);
    Rng rng(v.seed);
    for (int k = 1; float(k * v.cycleHz) < top; ++k) {
        const float f = float(k * v.cycleHz);
        // The firing pattern's Fourier coefficient at this harmonic.
        float re = 0.0f, im = 0.0f;
        for (int j = 0; j < firings; ++j) {
            const float when = (float(j) + v.offset[size_t(j)]) / float(firings);
            re += v.strength[size_t(j)] * std::cos(2.0f * kPi * float(k) * when);
            im -= v.strength[size_t(j)] * std::sin(2.0f * kPi * float(k) * when);
        }
        float env = 0.0f;
        for (const auto& [hz, width] : v.formants)
            env += 1.0f / (1.0f + std::pow((f - hz) / width, 2.0f));
        const float amp = std::sqrt(re * re + im * im) * env / std::pow(float(k), v.tilt);
        // A little phase scatter keeps the pulses from lining up into a buzz.
        const float ph = std::atan2(im, re) + 0.6f * rng.bipolar();
        for (size_t i = 0; i < n; ++i)
            tone[i] += amp * std::sin(2.0f * kPi * f * float(i) / kSampleRate + ph);
    }
    // Combustion rasp: noise in bursts on every firing.
    std::vector<float> burst(n, 0.0f);
    const int perSecond = v.cycleHz * firings;
    for (int e = 0; e < perSecond; ++e) {
        const int j = e % firings;
        const float when = (float(e) + v.offset[size_t(j)]) / float(perSecond);
        const size_t at = size_t(when * float(n) + float(n)) % n;
        for (size_t t = 0; t < framesOf(0.006f); ++t)
            burst[(at + t) % n] += v.strength[size_t(j)] * decay(float(t) / kSampleRate, 0.0015f);
    }
    const std::vector<float> noise = noiseTable(n, v.seed + 1);
    Svf band;
    band.set(v.raspHz, 0.35f);
    double tonePower = 0.0;
    for (float x : tone) tonePower += double(x) * x;
    const float toneRms = float(std::sqrt(tonePower / double(n)));
    Sound rasp = circular(n, [&](size_t i) {
        band.process(noise[i] * burst[i]);
        return band.band;
    });
    double raspPower = 0.0;
    for (float x : rasp.samples) raspPower += double(x) * x;
    const float raspGain =
        v.rasp * toneRms / std::max(1e-9f, float(std::sqrt(raspPower / double(n))));
    // Slow wobble of level, whole cycles in the loop.
    float wph[3];
    for (float& w : wph) w = 2.0f * kPi * rng.uniform();
    Sound s(1, n);
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / kSampleRate;
        const float wob = 1.0f + v.wobble * (0.5f * std::sin(2.0f * kPi * 3.0f * t + wph[0]) +
                                             0.3f * std::sin(2.0f * kPi * 5.0f * t + wph[1]) +
                                             0.2f * std::sin(2.0f * kPi * 8.0f * t + wph[2]));
        s.samples[i] = (tone[i] + raspGain * rasp.samples[i]) * wob;
    }
    // All three equally loud; the models set each car's level.
    master(s, -17.0f, -3.0f);
    return {v.name, true, std::move(s)};
}

// A small four-cylinder: even firings, a nasal mid exhaust and a dry rasp.
Effect engineSmall() {
    return engineLoop({"engine_small",
                       22,
                       {1.0f, 0.9f, 0.96f, 0.88f},
                       {0.0f, 0.02f, -0.015f, 0.01f},
                       {{180.0f, 90.0f}, {520.0f, 220.0f}, {1400.0f, 500.0f}},
                       0.45f,
                       0.35f,
                       2200.0f,
                       0.04f,
                       501});
}

// A big V8 (pickup, van): the two banks fire unevenly, which puts the lumpy
// cycle-rate burble under a deep exhaust note.
Effect engineLarge() {
    return engineLoop({"engine_large",
                       18,
                       {1.0f, 0.8f, 0.95f, 0.75f, 0.9f, 0.85f, 1.0f, 0.7f},
                       {0.0f, 0.12f, -0.05f, 0.1f, 0.03f, -0.1f, 0.08f, -0.06f},
                       {{90.0f, 60.0f}, {260.0f, 120.0f}, {700.0f, 300.0f}},
                       0.55f,
                       0.25f,
                       1500.0f,
                       0.06f,
                       502});
}

// A high-revving six: dense even firings, bright intake howl and harder rasp.
Effect engineSport() {
    return engineLoop({"engine_sport",
                       36,
                       {1.0f, 0.95f, 0.98f, 0.93f, 0.97f, 0.94f},
                       {0.0f, 0.01f, -0.01f, 0.015f, -0.005f, 0.0f},
                       {{320.0f, 150.0f}, {900.0f, 350.0f}, {2300.0f, 700.0f}},
                       0.35f,
                       0.45f,
                       3200.0f,
                       0.03f,
                       503});
}

// Tyre squeal: a wavering tone over a band of hiss; 1.5 s loop, every cycle whole.
Effect tyreSqueal() {
    const float seconds = 1.5f;
    const size_t n = framesOf(seconds);
    const std::vector<float> noise = noiseTable(n, 91);
    Svf band;
    OnePole smooth;
    smooth.setCutoff(6000.0f);
    // The car plays it at pitch 0.5 to 0.9, so it is made high: 1000 to 1800 Hz
    // in the game, where rubber sliding on asphalt squeals.
    const double f0 = 2000.0;                     // 3000 cycles in the loop
    const double r1 = 2.0 / seconds, a1 = 0.035;  // slow waver
    const double r2 = 9.0 / seconds, a2 = 0.012;  // fast chatter
    return loudLoop(
        "tyre_squeal",
        circular(n,
                 [&](size_t i) {
                     const double t = double(i) / kSampleRate;
                     const double twoPi = 2.0 * double(kPi);
                     // Phase of f0 * (1 + a1 sin(2 pi r1 t) + a2 sin(2 pi r2 t)), integrated
                     // exactly.
                     const double phase =
                         f0 * t + f0 * a1 * (1.0 - std::cos(twoPi * r1 * t)) / (twoPi * r1) +
                         f0 * a2 * (1.0 - std::cos(twoPi * r2 * t)) / (twoPi * r2);
                     const float p = float(twoPi * phase);
                     const float tone =
                         std::sin(p) + 0.45f * std::sin(2.0f * p) + 0.2f * std::sin(3.0f * p);
                     // Slow swell and the 20 Hz flutter of the tread sticking and slipping.
                     const float amp = 0.75f + 0.15f * float(std::sin(twoPi * 3.0 / seconds * t)) +
                                       0.1f * float(std::sin(twoPi * 30.0 / seconds * t));
                     band.set(3600.0f + 500.0f * float(std::sin(twoPi * r1 * t)), 0.6f);
                     band.process(noise[i]);
                     return smooth.lowpass(tone * amp * 0.6f + band.band * 0.5f);
                 }),
        -8.0f);
}

// Collisions of three weights: thump, crunch, metal ring and, for the heavy one, debris.
Effect hit(const char* name, float seconds, float weight, uint32_t seed) {
    Rng rng(seed);
    Svf crunch, debrisF;
    crunch.set(1200.0f / weight, 0.3f);
    debrisF.set(3500.0f, 0.4f);
    const float metal[4] = {430.0f, 1130.0f, 1790.0f, 2650.0f};
    std::vector<float> debrisAt;
    for (int i = 0; i < int(weight * 8.0f); ++i)
        debrisAt.push_back(0.05f + rng.uniform() * seconds * 0.55f);
    float phase = 0.0f;
    Sound s = oneShot(seconds, [&](float t) {
        const float noise = rng.bipolar();
        const float f = 45.0f + 70.0f * decay(t, 0.04f) / weight;
        phase += f / kSampleRate;
        float v = std::sin(2.0f * kPi * phase) * decay(t, 0.08f * weight) * 0.9f;
        crunch.process(noise);
        // The crunch and the ring carry the loudness (the ear is keenest there);
        // the thump gives the weight.
        v += crunch.band * decay(t, 0.06f * weight * weight) * 2.0f;
        for (int k = 0; k < 4; ++k)
            v += 0.2f * sine(metal[k] / std::sqrt(weight), t) *
                 decay(t, 0.12f * weight / float(k + 1));
        float grit = 0.0f;
        for (float d : debrisAt)
            if (t > d && t < d + 0.03f) grit += decay(t - d, 0.006f);
        debrisF.process(noise * grit);
        v += debrisF.band * 0.8f;
        return v;
    });
    // Squeezed so the crunch and ring carry after the first thump: a crash has
    // to stand out over the engine at the volumes the game plays it at.
    compress(s, -30.0f, 8.0f, 0.001f, 0.012f);
    return finish(name, std::move(s), -1.0f);
}

// Metal dragging on the road: rough band of noise with grainy level; loops.
Effect scrape() {
    const size_t n = framesOf(1.2f);
    const std::vector<float> noise = noiseTable(n, 123);
    const std::vector<float> grain = noiseTable(n, 321);
    Svf band, squeal;
    band.set(1500.0f, 0.55f);
    squeal.set(3100.0f, 0.9f);
    OnePole envF;
    envF.setCutoff(25.0f);
    return finishLoop("scrape",
                      circular(n,
                               [&](size_t i) {
                                   const float g = 0.6f + 3.0f * std::fabs(envF.lowpass(grain[i]));
                                   band.process(noise[i]);
                                   squeal.process(noise[i]);
                                   return (band.band * 0.8f + squeal.band * 0.25f) * g;
                               }),
                      -2.0f);
}

// A car horn: the two reed tones of a horn pair (a major third apart) through a
// nasal resonance, each blast sagging a little in pitch as the horn comes up to
// pressure. `blasts` holds the on-times {start, length} in seconds. Horns are
// sustained, so they are mastered by loudness: level with a hard hit at the same
// volume, peaks kept well under full scale for when several sound at once.
struct Blast {
    float start, length;
};

Effect horn(const char* name, float lowHz, float highHz, float formantHz, std::vector<Blast> blasts,
            float drive) {
    float seconds = 0.0f;
    for (const Blast& b : blasts) seconds = std::max(seconds, b.start + b.length + 0.06f);
    Oscillator low(Wave::Pulse, 0.0f), high(Wave::Pulse, 0.37f), body(Wave::Saw, 0.61f);
    low.setPulseWidth(0.32f);
    high.setPulseWidth(0.38f);
    Svf nasal, warm;
    nasal.set(formantHz, 0.55f);
    warm.set(formantHz * 0.35f, 0.3f);
    OnePole dc;
    dc.setCutoff(90.0f);
    OnePole smooth;
    smooth.setCutoff(5000.0f);
    Sound s = oneShot(seconds, [&](float t) {
        float env = 0.0f, since = 1.0f;
        for (const Blast& b : blasts) {
            const float u = t - b.start;
            if (u < 0.0f) continue;
            const float on = std::min(1.0f, u / 0.008f);
            const float off = u < b.length ? 1.0f : std::max(0.0f, 1.0f - (u - b.length) / 0.035f);
            env = std::max(env, on * off);
            since = std::min(since, u);
        }
        const float sag = 1.0f - 0.035f * decay(since, 0.04f);
        const float x = 0.5f * low.next(lowHz * sag) + 0.4f * high.next(highHz * sag) +
                        0.15f * body.next(lowHz * 0.5f * sag + 1.3f);
        nasal.process(x);
        warm.process(x);
        const float shaped = std::tanh(drive * (nasal.band * 0.9f + warm.low * 0.5f)) * env;
        return smooth.lowpass(dc.highpass(shaped));
    });
    fadeEdges(s, 0.001f, 0.02f);
    master(s, -12.0f, -3.0f);
    return {name, false, std::move(s)};
}

// Exhaust backfire: a bright crack over a short boom. The car plays it at a low
// pitch (0.2 to 0.4), which turns the crack into a pop and the boom into a bang.
Effect backfire() {
    Rng rng(55);
    Svf body;
    body.set(1500.0f, 0.3f);
    Sound s = oneShot(0.3f, [&](float t) {
        const float noise = rng.bipolar();
        body.process(noise);
        return noise * decay(t, 0.004f) * 0.8f + body.low * decay(t, 0.03f) * 1.5f +
               sine(320.0f * (1.0f + decay(t, 0.01f)), t) * decay(t, 0.035f);
    });
    // Played at a fifth of the volume of a crash: squeezed so the boom is heard.
    compress(s, -24.0f, 5.0f, 0.001f, 0.012f);
    return finish("backfire", std::move(s), -1.0f);
}

Effect pedestrianThud() {
    Rng rng(66);
    Svf muffle;
    muffle.set(500.0f, 0.2f);
    float phase = 0.0f;
    return finish("ped_thud",
                  oneShot(0.35f,
                          [&](float t) {
                              phase += (55.0f + 60.0f * decay(t, 0.03f)) / kSampleRate;
                              muffle.process(rng.bipolar());
                              return std::sin(2.0f * kPi * phase) * decay(t, 0.07f) +
                                     muffle.low * decay(t, 0.04f) * 2.0f;
                          }),
                  -1.0f);
}

// A struck pedestrian's cry: a voice (a saw through two vowel formants) that
// breaks upward and falls away, with breath noise and the thud of the impact.
Effect deathCry(const char* name, float startHz, float endHz, float f1, float f2, float seconds,
                uint32_t seed) {
    Rng rng(seed);
    Oscillator glottis(Wave::Saw, 0.0f);
    Svf form1, form2, breath, body;
    form1.set(f1, 0.82f);
    form2.set(f2, 0.85f);
    breath.set(f2 * 1.4f, 0.3f);
    body.set(180.0f, 0.2f);
    float thud = 0.0f;
    return finish(
        name,
        oneShot(seconds,
                [&](float t) {
                    const float x = t / seconds;
                    // Pitch: a quick break upward, then the fall; a little vibrato and jitter.
                    const float glide = startHz * (1.0f + 0.25f * decay(t, 0.03f)) *
                                        std::pow(endHz / startHz, x * x);
                    const float hz = glide * (1.0f + 0.02f * std::sin(2.0f * kPi * 6.5f * t) +
                                              0.01f * rng.bipolar());
                    const float src = glottis.next(hz);
                    form1.process(src);
                    form2.process(src);
                    const float noise = rng.bipolar();
                    breath.process(noise);
                    body.process(noise);
                    const float env = std::min(1.0f, t / 0.025f) * std::pow(1.0f - x, 1.6f);
                    const float voice =
                        (form1.band * 1.0f + form2.band * 0.6f) * env + breath.band * 0.25f * env;
                    thud =
                        body.low * decay(t, 0.05f) * 3.0f + sine(70.0f, t) * decay(t, 0.06f) * 0.6f;
                    return std::tanh(1.6f * voice) * 0.9f + thud;
                }),
        -4.0f);
}

// Wind past the car: filtered noise whose colour drifts; 4 s loop.
Effect wind() {
    const float seconds = 4.0f;
    const size_t n = framesOf(seconds);
    const std::vector<float> noise = noiseTable(n, 202);
    Svf f;
    return finishLoop("wind",
                      circular(n,
                               [&](size_t i) {
                                   const float t = float(i) / kSampleRate;
                                   const float drift =
                                       std::sin(2.0f * kPi * t / seconds) * 0.6f +
                                       std::sin(2.0f * kPi * 3.0f * t / seconds) * 0.3f;
                                   f.set(700.0f * std::pow(2.0f, drift), 0.35f);
                                   f.process(noise[i]);
                                   return f.low * 0.6f + f.band * 0.5f;
                               }),
                      -4.0f);
}

}  // namespace

std::vector<Effect> soundEffects() {
    std::vector<Effect> out;
    out.push_back(click());
    out.push_back(back());
    out.push_back(purchase());
    out.push_back(errorBuzz());
    // Pure tones are loud for their peak: these sit a little over the engine.
    out.push_back(finish("countdown_beep", beep(880.0f, 0.22f), -7.0f));
    out.push_back(finish("start_beep", beep(1760.0f, 0.6f), -7.0f));
    out.push_back(checkpoint());
    out.push_back(engineIdle());
    out.push_back(engineDiesel());
    out.push_back(engineSmall());
    out.push_back(engineLarge());
    out.push_back(engineSport());
    out.push_back(tyreSqueal());
    out.push_back(hit("hit_light", 0.45f, 0.7f, 1001));
    out.push_back(hit("hit_medium", 0.8f, 1.0f, 1002));
    out.push_back(hit("hit_heavy", 1.4f, 1.5f, 1003));
    out.push_back(scrape());
    // A small car's quick double toot and a heavy vehicle's long low blare.
    out.push_back(horn("horn1", 440.0f, 554.4f, 2600.0f, {{0.0f, 0.15f}, {0.22f, 0.32f}}, 2.2f));
    out.push_back(horn("horn2", 293.7f, 370.0f, 1300.0f, {{0.0f, 0.85f}}, 2.8f));
    out.push_back(backfire());
    out.push_back(pedestrianThud());
    out.push_back(deathCry("ped_death1", 240.0f, 120.0f, 760.0f, 1180.0f, 0.75f, 301));
    out.push_back(deathCry("ped_death2", 410.0f, 230.0f, 620.0f, 1750.0f, 0.6f, 302));
    out.push_back(deathCry("ped_death3", 165.0f, 85.0f, 520.0f, 900.0f, 0.9f, 303));
    out.push_back(wind());
    return out;
}

}  // namespace synth
