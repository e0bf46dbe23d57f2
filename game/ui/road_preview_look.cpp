/*
 * Changes sky, fog, ambient light and sun to suit the road in front of the road camera, and puts
 * the scene's own look back afterwards. read fills the list, start finds the camera, sky and sun,
 * and lateUpdate picks the wanted look and calls apply or restore only when the choice changes.
 * mShown points into looks and also tells that mOwn holds the scene's look, so read has to run
 * while no look is shown.
 */
#include "game/ui/road_preview_look.h"

#include <cmath>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "engine/render/sky_dome.h"
#include "game/ui/gui_manager.h"

namespace game {

void RoadPreviewLook::read(const eng::Json& f) {
    using eng::json::read;
    looks.clear();
    auto it = f.find("looks");
    if (it == f.end()) return;
    if (!it->is_array()) {
        eng::Log::warning("[menu] RoadPreviewLook \"looks\" must be an array");
        return;
    }
    for (const auto& j : *it) {
        if (!j.is_object()) continue;
        Look l;
        read(j, "x", l.x);
        read(j, "skyTop", l.skyTop);
        read(j, "skyHorizon", l.skyHorizon);
        read(j, "skyBottom", l.skyBottom);
        read(j, "fogColor", l.fogColor);
        read(j, "fogStart", l.fogStart);
        read(j, "fogEnd", l.fogEnd);
        read(j, "ambient", l.ambient);
        eng::json::readEuler(j, "sunRotation", l.sunRotation);
        read(j, "sunColor", l.sunColor);
        read(j, "sunIntensity", l.sunIntensity);
        // Comparisons with NaN are false, so an entry with such an x, once taken as best in
        // nearest, would never be replaced.
        if (!std::isfinite(l.x)) continue;
        looks.push_back(l);
    }
}

void RoadPreviewLook::start() {
    eng::SceneObject* cam = eng::SceneObject::find("showCamera2");
    mRoadCamera = cam ? cam->getComponent<eng::Camera>() : nullptr;
    mSky = eng::SkyDome::main();
    mSun = eng::Light::main();
}

const RoadPreviewLook::Look* RoadPreviewLook::nearest(float x) const {
    const Look* best = nullptr;
    // The strict comparison lets the earlier entry win a tie: with looks at 0 and 10, x = 5 gives
    // the first and x = 6 the second. An empty list gives nullptr.
    for (const Look& l : looks)
        if (!best || std::fabs(l.x - x) < std::fabs(best->x - x)) best = &l;
    return best;
}

void RoadPreviewLook::lateUpdate() {
    // Follows the screen (as the showroom's cameras do), so the look changes in the same frame.
    GuiState* s = GuiManager::HasInstance() ? GuiManager::GetInstance().GetCurrentState() : nullptr;
    // The main camera decides unless one of the two selection screens is current; their state
    // overrides it below.
    bool road =
        mRoadCamera && mRoadCamera->isActiveAndEnabled() && eng::Camera::main() == mRoadCamera;
    if (s && s->GetStateType() == GuiState::ST_ROADSELECT) road = mRoadCamera != nullptr;
    if (s && s->GetStateType() == GuiState::ST_CARSELECT) road = false;
    const Look* want = road ? nearest(mRoadCamera->transform().position().x) : nullptr;
    if (want == mShown) return;
    if (want)
        apply(*want);
    else
        restore();
}

void RoadPreviewLook::onDisable() {
    // Once disabled, lateUpdate no longer runs, so the scene's look has to be put back here.
    if (mShown) restore();
}

RoadPreviewLook::Look RoadPreviewLook::capture() const {
    const eng::RenderSettings& rs = eng::RenderSettings::get();
    Look l;
    if (mSky) {
        l.skyTop = mSky->topColor;
        l.skyHorizon = mSky->horizonColor;
        l.skyBottom = mSky->bottomColor;
    }
    l.fogColor = rs.fogColor;
    l.fogStart = rs.fogStart;
    l.fogEnd = rs.fogEnd;
    l.ambient = rs.ambientColor;
    if (mSun) {
        l.sunRotation = mSun->transform().rotation();
        l.sunColor = mSun->color;
        l.sunIntensity = mSun->intensity;
    }
    return l;
}

void RoadPreviewLook::put(const Look& l) {
    if (mSky) {
        mSky->topColor = l.skyTop;
        mSky->horizonColor = l.skyHorizon;
        mSky->bottomColor = l.skyBottom;
    }
    eng::RenderSettings& rs = eng::RenderSettings::get();
    rs.fogColor = l.fogColor;
    rs.fogStart = l.fogStart;
    rs.fogEnd = l.fogEnd;
    rs.ambientColor = l.ambient;
    if (mSun) {
        mSun->transform().setRotation(l.sunRotation);
        mSun->color = l.sunColor;
        mSun->intensity = l.sunIntensity;
    }
}

// Captures only when no look is shown yet. Going straight from one road to the next, a new capture
// would take the first road's look for the scene's own.
void RoadPreviewLook::apply(const Look& l) {
    // The scene's own look, to put back on the car screen.
    if (!mShown) mOwn = capture();
    put(l);
    if (mRoadCamera) mRoadCamera->clearColor = l.skyHorizon;
    mShown = &l;
}

void RoadPreviewLook::restore() {
    if (!mShown) return;
    mShown = nullptr;
    put(mOwn);
}

}  // namespace game
