#pragma once
// Loudness and peak of rendered sound, as broadcast meters measure it:
// integrated loudness in LUFS (K-weighted, gated, over 400 ms blocks with 75 %
// overlap), the sample peak and the true peak (4x oversampled).
#include <cstddef>
#include <vector>

namespace eng::audio {

class LoudnessMeter {
  public:
    /// `channels` 1 or 2 (front channels, weight 1 each).
    LoudnessMeter(int sampleRate, int channels);

    /// Feeds interleaved samples; any number of frames per call.
    void add(const float* interleaved, size_t frames);

    /// Integrated loudness in LUFS; -infinity when every block is gated away
    /// (silence, or less than one 400 ms block).
    double integratedLufs() const;
    /// Loudest 400 ms block in LUFS (-infinity if none).
    double maxMomentaryLufs() const;
    /// Largest |sample| (linear).
    double samplePeak() const { return mSamplePeak; }
    /// Largest |sample| of the signal oversampled four times (linear): catches
    /// the peaks between samples a converter would produce.
    double truePeak() const { return mTruePeak; }
    /// Frames fed so far.
    size_t frames() const { return mFrames; }

  private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
        double process(double x) {
            double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    static constexpr int kPhases = 4;
    static constexpr int kTaps = 12;  ///< per phase

    int mChannels;
    size_t mStepFrames;  ///< 100 ms
    Biquad mShelf[2], mHighPass[2];
    double mStepSum = 0.0;  ///< K-weighted power, summed over channels, this step
    size_t mStepFill = 0;
    std::vector<double> mSteps;   ///< mean power of each finished 100 ms step
    std::vector<double> mBlocks;  ///< mean power of each 400 ms block
    double mSamplePeak = 0.0, mTruePeak = 0.0;
    size_t mFrames = 0;
    double mFir[kPhases][kTaps];
    double mHistory[2][kTaps] = {};
    int mHistoryPos = 0;
};

/// dBFS of a linear amplitude (-infinity for 0).
double toDbfs(double linear);

}  // namespace eng::audio
