#pragma once
// Frame time, physics step time, time scale and the real-time clock.
// Real time is the sum of the real frame times the application loop reports,
// so a headless run with a fixed frame time is fully deterministic.

namespace eng {

class Time {
  public:
    /// Scaled frame time (clamped to maximumDeltaTime); inside fixedUpdate it is the step time.
    static float deltaTime();
    /// Real frame time, unscaled and unclamped.
    static float unscaledDeltaTime();
    /// Scaled time since start.
    static float time();
    /// Physics step length in scaled seconds (0.02 by default).
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float dt);
    /// Most scaled time simulated in one frame (0.333 s).
    static float maximumDeltaTime();
    static float timeScale();
    /// Negative or NaN values are refused (logged) and leave the scale unchanged.
    static void setTimeScale(float s);
    static float realtimeSinceStartup();
    /// Scaled time since the current scene finished loading.
    static float timeSinceLevelLoad();
    static long long frameCount();
    /// Frames per second the application loop aims for (-1: as fast as possible).
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);
    /// True while fixedUpdate callbacks and the physics step run.
    static bool inFixedStep();

    // Driven by the frame loop only.
    struct Internal;
};

}  // namespace eng
