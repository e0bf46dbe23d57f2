#pragma once
// Keeps an idle application cheap, apart from the frame pacer (which serves
// the frame rate the game and the player ask for):
//  - while the window is hidden, minimised or unfocused no frame runs at all;
//    the loop sleeps until the next window event (checking at least every
//    0.25 s so that a quit request is heard);
//  - a scene may ask for a lower ceiling in its settings ("frameRateCap": 30
//    in the menu scene: a turning car needs no more), and the throttle sleeps
//    out the rest of such a frame.
// Only the windowed loop uses it; headless frames never wait.

namespace eng {

class IdleThrottle {
  public:
    /// Call at the top of each windowed loop iteration. Returns false when the
    /// application is idle (hidden or unfocused): skip this iteration's frame.
    static bool beforeFrame();
    /// The ceiling in force (0: none), from the active scene's settings.
    static int frameRateCap();
    /// Seconds slept by the throttle since start-up (benchmarks).
    static double secondsSlept();
};

}  // namespace eng
