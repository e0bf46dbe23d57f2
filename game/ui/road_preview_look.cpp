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
    for (const Look& l : looks)
        if (!best || std::fabs(l.x - x) < std::fabs(best->x - x)) best = &l;
    return best;
}

void RoadPreviewLook::lateUpdate() {
    // Follows the screen (as the showroom's cameras do), so the look changes in the same frame.
    GuiState* s = GuiManager::HasInstance() ? GuiManager::GetInstance().GetCurrentState() : nullptr;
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
    if (mShown) restore();
}

void RoadPreviewLook::apply(const Look& l) {
    eng::RenderSettings& rs = eng::RenderSettings::get();
    if (!mShown) {
        // The scene's own look, to put back on the car screen.
        if (mSky)
            mOwn.skyTop = mSky->topColor, mOwn.skyHorizon = mSky->horizonColor,
            mOwn.skyBottom = mSky->bottomColor;
        mOwn.fogColor = rs.fogColor;
        mOwn.fogStart = rs.fogStart;
        mOwn.fogEnd = rs.fogEnd;
        mOwn.ambient = rs.ambientColor;
        if (mSun) {
            mOwn.sunRotation = mSun->transform().rotation();
            mOwn.sunColor = mSun->color;
            mOwn.sunIntensity = mSun->intensity;
        }
    }
    if (mSky) {
        mSky->topColor = l.skyTop;
        mSky->horizonColor = l.skyHorizon;
        mSky->bottomColor = l.skyBottom;
    }
    rs.fogColor = l.fogColor;
    rs.fogStart = l.fogStart;
    rs.fogEnd = l.fogEnd;
    rs.ambientColor = l.ambient;
    if (mSun) {
        mSun->transform().setRotation(l.sunRotation);
        mSun->color = l.sunColor;
        mSun->intensity = l.sunIntensity;
    }
    if (mRoadCamera) mRoadCamera->clearColor = l.skyHorizon;
    mShown = &l;
}

void RoadPreviewLook::restore() {
    if (!mShown) return;
    mShown = nullptr;
    if (mSky) {
        mSky->topColor = mOwn.skyTop;
        mSky->horizonColor = mOwn.skyHorizon;
        mSky->bottomColor = mOwn.skyBottom;
    }
    eng::RenderSettings& rs = eng::RenderSettings::get();
    rs.fogColor = mOwn.fogColor;
    rs.fogStart = mOwn.fogStart;
    rs.fogEnd = mOwn.fogEnd;
    rs.ambientColor = mOwn.ambient;
    if (mSun) {
        mSun->transform().setRotation(mOwn.sunRotation);
        mSun->color = mOwn.sunColor;
        mSun->intensity = mOwn.sunIntensity;
    }
}

}  // namespace game
