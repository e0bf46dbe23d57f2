#pragma once
// Developer overlay on the player's car: measures 0-100 and 0-200 km/h times
// and the 100-0 km/h distance and shows them in a small draggable window
// ("Statics"), plus a drift counter at the top right. The car enables it only
// while Utility::showStatics is set.
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/rect.h"

namespace game {

class PlayerCar;

class Statistics : public eng::Component {
  public:
    Statistics() = default;
    /// Copies the stored settings only, never the link to the car.
    Statistics(const Statistics& other);

    /// Fields: "ShowGUI", "ShowDriftScore", "DriftThreshold", "mWindowRect" ([x, y, w, h]).
    void read(const eng::Json& fields) override;
    void start() override;
    void update() override;
    void onGui() override;

    /// One frame of the measurement rules: `v` signed forward speed in km/h,
    /// `gear` the car's current gear, `dt` the frame time.
    void measure(float v, int gear, float dt);
    /// Text of label `i` (0..5) of the window, for the speed `v` shown.
    std::string label(int i, float v) const;
    /// The six window labels joined by " | ", for scripts and logs.
    std::string windowText() const;
    /// The window text of the first running overlay whose window has `title`
    /// ("Statics"), nullopt when none is shown.
    static std::optional<std::string> FindWindowText(const std::string& title);

    static constexpr const char* kWindowTitle = "Statics";
    static constexpr int kLabelCount = 6;
    /// Top of the drift counter: below the race screen's time and distance bars,
    /// which take the top right of the screen down to about 110 px.
    static constexpr float kDriftTop = 120.0f;

    PlayerCar* Vehicle = nullptr;
    bool ShowGUI = true;
    bool ShowDriftScore = true;
    float DriftThreshold = 20.0f;
    float mZero100Time = 0.0f;
    float mZero200Time = 0.0f;
    float mHundredZeroDistance = 0.0f;
    float mLapTime = 0.0f;
    float mLastLapTime = 0.0f;
    float mLastTF = 0.0f;
    float mCurrentDrift = 0.0f;
    float mTotalDrift = 0.0f;
    eng::Vec3 mLastDriftPos{0.0f};
    bool mGot100Result = false;
    bool mGot200Result = false;
    bool mGotZeroResult = true;
    eng::Rect mWindowRect{275.0f, 5.0f, 200.0f, 150.0f};
    int mWinID = 0;

  private:
    float speed() const;
};

}  // namespace game
