// AnimationPlayer: clip time and sampling into the renderer's pose.
#include "engine/render/animation_player.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/render/renderer.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace eng {

void AnimationPlayer::read(const Json& j) {
    json::read(j, "clip", clipName);
    json::read(j, "speed", speed);
    json::read(j, "loop", loop);
    json::read(j, "playOnAwake", playOnAwake);
    json::read(j, "time", mTime);
}

// Looks everything up afresh by name: the renderer on the same object, then the clip in that
// renderer's model. mClip and mBoundModel are cleared first, so a missing renderer, an empty name
// or an unknown clip leaves null instead of a pointer from an earlier binding.
void AnimationPlayer::bind() {
    mRenderer = sceneObject().getComponent<SkinnedMeshRenderer>();
    mClip = nullptr;
    mBoundModel = nullptr;
    if (!mRenderer) return;
    mBoundModel = mRenderer->model().get();
    if (!clipName.empty()) mClip = mRenderer->model()->findClip(clipName);
}

void AnimationPlayer::start() {
    bind();
    if (!playOnAwake || clipName.empty()) return;
    // play() rewinds mTime to 0, so the position loaded or copied earlier is saved here and put
    // back once the clip is found.
    const float t = mTime;
    if (play(clipName)) setTime(t);
}

bool AnimationPlayer::play(const std::string& clip) {
    clipName = clip;
    bind();
    mTime = 0.0f;
    mPlaying = mClip != nullptr;
    if (!mPlaying && mRenderer && !mRenderer->model()->empty())
        Log::warning("[render] model '" + mRenderer->model()->path() + "' has no clip '" + clip +
                     "'");
    applyPose();
    return mPlaying;
}

float AnimationPlayer::length() const { return mClip ? mClip->length : 0.0f; }

void AnimationPlayer::setTime(float t) {
    const float len = length();
    if (loop && len > 0.0f) {
        // fmod keeps the sign of t, so a negative result is shifted up by one length. With a 2 s
        // clip, 5.0 wraps to 1.0, and -0.5 becomes 1.5.
        t = std::fmod(t, len);
        if (t < 0.0f) t += len;
    } else {
        // Without a clip the length is 0 and the time collapses to 0. A clip that doesn't loop
        // stays at its end with mPlaying still true.
        t = std::clamp(t, 0.0f, len);
    }
    mTime = t;
    applyPose();
}

void AnimationPlayer::advance(float dt) {
    if (!mPlaying || !mRenderer) return;
    // The renderer may have been given another model since.
    if (mRenderer->model().get() != mBoundModel) {
        // mClip belongs to the previous model, so it must be found again by name before it is
        // sampled. The time carries over.
        bind();
        if (!mClip) {
            mPlaying = false;
            return;
        }
    }
    if (!mRenderer->isActiveAndEnabled()) {
        mTime += dt * speed;  // keeps its phase while hidden, without posing
        // A negative or, without looping, overlong time may remain here; the next setTime() wraps
        // or clamps it.
        if (loop && length() > 0.0f) mTime = std::fmod(mTime, length());
        return;
    }
    setTime(mTime + dt * speed);
}

void AnimationPlayer::applyPose() {
    // The pose only feeds the skinned draw: headless the clock runs on, unposed.
    if (!mRenderer || !mClip || Renderer::headless()) return;
    auto& pose = mRenderer->pose();
    // Sampling fills the renderer's pose in place, so updatePalette() has to follow it to work
    // from the new pose.
    mClip->sample(mTime, pose.data(), pose.size());
    mRenderer->updatePalette();
}

void AnimationPlayer::update() { advance(Time::deltaTime()); }

}  // namespace eng
