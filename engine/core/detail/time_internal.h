#pragma once
// Writable side of Time, for the frame loop and tests.
#include "engine/core/time.h"

namespace eng {

struct Time::Internal {
    static void reset();
    static void beginFrame(float realDt, float scaledDt);
    static void setInFixedStep(bool on);
    static void advanceFixed(float dt);
    static void sceneLoaded();
};

}  // namespace eng
