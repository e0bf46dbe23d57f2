#pragma once
// Gives each road preview of the menu scene the look of its race: while the
// road screen's camera ("showCamera2") is the one drawn, the preview nearest
// to it sets the sky, the fog, the ambient light, the sun and the camera's
// clear colour to those of its road; back on the car screen the scene's own
// look returns. The looks are scene data, written with the race scenes.
// JSON: { "type": "RoadPreviewLook", "looks": [ { "x": 500, "skyTop": [..],
//   "skyHorizon": [..], "skyBottom": [..], "fogColor": [..], "fogStart": 100,
//   "fogEnd": 480, "ambient": [..], "sunRotation": [pitch, yaw, roll],
//   "sunColor": [..], "sunIntensity": 1 }, ... ] }
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {
class Camera;
class Light;
class SkyDome;
}  // namespace eng

namespace game {

class RoadPreviewLook : public eng::Component {
  public:
    struct Look {
        float x = 0.0f;  ///< where the preview stands along the previews' row
        eng::Color skyTop, skyHorizon, skyBottom;
        eng::Color fogColor;
        float fogStart = 100.0f, fogEnd = 400.0f;
        eng::Color ambient;
        eng::Quat sunRotation = eng::identityQuat();
        eng::Color sunColor = eng::Color::white();
        float sunIntensity = 1.0f;
    };

    void read(const eng::Json& fields) override;
    void start() override;
    void lateUpdate() override;
    void onDisable() override;

    /// The look of the preview nearest to world x `x` (nullptr when there is none).
    const Look* nearest(float x) const;
    /// The look shown now (nullptr: the scene's own).
    const Look* shown() const { return mShown; }

    std::vector<Look> looks;

  private:
    void apply(const Look& l);
    void restore();
    Look capture() const;
    void put(const Look& l);

    eng::Camera* mRoadCamera = nullptr;
    eng::SkyDome* mSky = nullptr;
    eng::Light* mSun = nullptr;
    const Look* mShown = nullptr;
    Look mOwn;  // the scene's look, taken when a preview's is first applied
};

}  // namespace game
