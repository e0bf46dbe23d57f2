#pragma once
// Measures real frame time with the high-resolution counter and waits so that
// frames come at Time::targetFrameRate() (no wait when it is -1 or 0).
#include <cstdint>

namespace eng {

class FramePacer {
  public:
    FramePacer();
    /// Waits out the rest of the frame budget, then returns the real seconds
    /// since the previous call (clamped to 0.25 s after stalls such as a dragged window).
    float tick();
    /// Seconds since construction.
    double elapsed() const;

  private:
    uint64_t mStart, mLast, mFreq;
};

}  // namespace eng
