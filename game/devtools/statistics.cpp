/*
 * Times acceleration runs and a braking distance from the car's speed, and draws the results as
 * overlay text. update feeds speed, gear and frame time into measure, which changes the stored
 * results; label formats them for both the window and windowText, so screen and scripts show the
 * same strings. start has to find the car first, since update does nothing without one.
 */
#include "game/devtools/statistics.h"

#include <cstdio>

#include "engine/core/json_util.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"
#include "game/common/utility.h"
#include "game/vehicles/player_car.h"

namespace game {

namespace {
std::string fixed(const char* fmt, float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, fmt, static_cast<double>(v));
    return buf;
}
}  // namespace

// The car link, running measurements and window id are left at their defaults; start sets up the
// link and the id for the copy.
Statistics::Statistics(const Statistics& o)
    : eng::Component(o),
      ShowGUI(o.ShowGUI),
      ShowDriftScore(o.ShowDriftScore),
      DriftThreshold(o.DriftThreshold),
      mWindowRect(o.mWindowRect) {}

void Statistics::read(const eng::Json& j) {
    namespace js = eng::json;
    js::read(j, "ShowGUI", ShowGUI);
    js::read(j, "ShowDriftScore", ShowDriftScore);
    js::read(j, "DriftThreshold", DriftThreshold);
    eng::Vec4 r;
    if (js::read(j, "mWindowRect", r)) mWindowRect = {r.x, r.y, r.z, r.w};
}

void Statistics::start() {
    // The model puts the overlay on the car object itself.
    if (!Vehicle) Vehicle = getComponentInParent<PlayerCar>();
    mLastDriftPos = transform().position();
    // Window ids only need to differ between windows drawn in the same frame.
    mWinID = 0x5747 + static_cast<int>(sceneObject().id() & 0xffff);
}

float Statistics::speed() const { return Vehicle ? Vehicle->getSpeed() : 0.0f; }

void Statistics::update() {
    if (!Vehicle) return;
    measure(Vehicle->getSpeed(), Vehicle->curGear, eng::Time::deltaTime());
}

// Both clocks start together and run only in a forward gear. A clock stops in the first frame at
// or above its target, and that frame is not counted: frames of 0.02 s at 60, 98 and 101 km/h give
// 0.04 s. The result then holds, even if the car slows, until the speed drops to zero or below.
void Statistics::measure(float v, int gear, float dt) {
    if (v <= 0.0f) {
        // Standing still: the next start measures afresh; a running 100-0 ends and stays on show.
        mZero100Time = mZero200Time = 0.0f;
        mGot100Result = mGot200Result = false;
        mGotZeroResult = true;
        return;
    }
    if (!mGot100Result && gear >= 1) {
        if (v < 100.0f)
            mZero100Time += dt;
        else
            mGot100Result = true;
    }
    if (!mGot200Result && gear >= 1) {
        if (v < 200.0f)
            mZero200Time += dt;
        else
            mGot200Result = true;
    }
    // Each frame at 100 or more restarts the braking distance, so counting begins with the last
    // drop below 100. Once a stop has ended the measurement, slower driving leaves the shown
    // distance alone.
    if (v >= 100.0f) {
        mHundredZeroDistance = 0.0f;
        mGotZeroResult = false;
    } else if (mGotZeroResult) {
        return;
    }
    // Speed is converted from km/h so that multiplying by seconds gives metres.
    if (v > 0.0f && v < 100.0f) mHundredZeroDistance += v * Utility::kmh2ms * dt;
}

std::string Statistics::label(int i, float v) const {
    switch (i) {
        case 0:
            return "V:" + fixed("%.1f", v);
        case 1:
            return "0-100:" + fixed("%.1f", mZero100Time) + " s";
        case 2:
            return "0-200:" + fixed("%.1f", mZero200Time) + " s";
        case 3:
            return "100-0:" + fixed("%.1f", mHundredZeroDistance) + " m";
        case 4:
            return "Cur Lap:" + Utility::formatTime(mLapTime);
        case 5:
            return "Last Lap:" + Utility::formatTime(mLastLapTime);
        default:
            return {};
    }
}

std::string Statistics::windowText() const {
    const float v = speed();
    std::string out;
    for (int i = 0; i < kLabelCount; ++i) {
        if (i) out += " | ";
        out += label(i, v);
    }
    return out;
}

// The callback has no way to end the walk, so once a text is found it returns at once for the
// remaining components. An overlay with ShowGUI off is passed over.
std::optional<std::string> Statistics::FindWindowText(const std::string& title) {
    if (title != kWindowTitle) return std::nullopt;
    std::optional<std::string> found;
    eng::World::get().forEachLive([&](eng::Component& c) {
        if (found || c.destroyed() || !c.started() || !c.isActiveAndEnabled()) return;
        if (auto* s = dynamic_cast<Statistics*>(&c); s && s->ShowGUI) found = s->windowText();
    });
    return found;
}

void Statistics::onGui() {
    // A reference into the shared skin: changes made here reach other labels too, which is why the
    // size and alignment are set back at the end.
    auto& style = eng::Gui::skin().label;
    const float v = speed();
    if (ShowGUI) {
        // The returned rectangle is kept so that a dragged window stays where it was put in the
        // next frame.
        mWindowRect = eng::Gui::window(mWinID, mWindowRect, kWindowTitle, [&](int) {
            const int old = style.fontSize;
            style.fontSize = 20;
            for (int i = 0; i < kLabelCount; ++i)
                eng::Gui::label({10.0f, 20.0f + 20.0f * static_cast<float>(i), 200.0f, 30.0f},
                                label(i, v));
            style.fontSize = old;
        });
    }
    if (ShowDriftScore) {
        const float w = eng::ui::screenSize().x;
        const float top = kDriftTop;
        // The total is drawn larger while a drift is running, and the current drift gets its own
        // line below it.
        style.fontSize = mCurrentDrift == 0.0f ? 42 : 48;
        style.alignment = eng::ui::TextAnchor::UpperRight;
        eng::Gui::label({w - 300.0f, top, 250.0f, 50.0f}, fixed("%.0f", mTotalDrift));
        if (mCurrentDrift != 0.0f) {
            style.fontSize = 24;
            eng::Gui::label({w - 300.0f, top + 50.0f, 250.0f, 50.0f},
                            fixed("%.0f", mCurrentDrift) + " m");
        }
    }
    style.fontSize = 12;
    style.alignment = eng::ui::TextAnchor::UpperLeft;
}

}  // namespace game
