// Skeleton evaluation and clip sampling for skinned models.
#include "engine/render/skinned_model.h"

#include <algorithm>

namespace eng {

SkinnedModel::SkinnedModel() : mesh(std::make_shared<Mesh>()) {}

// The result points into clips and goes stale once that vector reallocates; among equal names the
// first wins.
const AnimationClip* SkinnedModel::findClip(std::string_view n) const {
    for (const AnimationClip& c : clips)
        if (c.name == n) return &c;
    return nullptr;
}

int SkinnedModel::findJoint(std::string_view n) const {
    for (size_t i = 0; i < skeleton.size(); ++i)
        if (skeleton[i].name == n) return static_cast<int>(i);
    return -1;
}

void SkinnedModel::restPose(std::vector<JointPose>& out) const {
    out.resize(skeleton.size());
    for (size_t i = 0; i < skeleton.size(); ++i) out[i] = skeleton[i].rest;
}

// One forward pass is enough because a parent comes before its children. With an identity base, a
// root at y 1 and a child at y 2 relative to it put the child at y 3; an inverseBind that moves by
// -3 then gives an identity skin matrix, so the vertices stay where they were modelled.
void SkinnedModel::computePalette(const JointPose* pose, Mat4* jointModel, Mat4* palette) const {
    for (size_t i = 0; i < skeleton.size(); ++i) {
        const SkeletonJoint& j = skeleton[i];
        const Mat4 local = trs(pose[i].t, pose[i].r, pose[i].s);
        jointModel[i] = j.parent < 0 ? j.base * local : jointModel[j.parent] * local;
        palette[i] = jointModel[i] * j.inverseBind;
    }
}

void AnimationClip::sample(float time, JointPose* pose, size_t jointCount) const {
    time = std::clamp(time, 0.0f, length);
    for (const AnimationChannel& ch : channels) {
        if (ch.joint < 0 || static_cast<size_t>(ch.joint) >= jointCount || ch.times.empty())
            continue;
        const auto& ts = ch.times;
        // First key after `time`; keys are few, a binary search keeps long clips cheap too.
        const size_t hi =
            static_cast<size_t>(std::upper_bound(ts.begin(), ts.end(), time) - ts.begin());
        Vec4 v;
        // With key times 0, 1 and 2, time 0.5 gives hi 1 and f 0.5, while time 1 gives hi 2 and f
        // 0, exactly the middle key. hi is 0 before the first key and ts.size() at or past the
        // last, where the end value is held.
        if (hi == 0) {
            v = ch.values[0];
        } else if (hi >= ts.size()) {
            v = ch.values[ts.size() - 1];
        } else {
            const size_t lo = hi - 1;
            const float span = ts[hi] - ts[lo];
            const float f = ch.step || span <= 0.0f ? 0.0f : (time - ts[lo]) / span;
            const Vec4& a = ch.values[lo];
            const Vec4& b = ch.values[hi];
            if (ch.path == AnimationChannel::Path::Rotation) {
                // Keys hold x, y, z, w, but the Quat constructor takes w first.
                const Quat qa(a.w, a.x, a.y, a.z), qb(b.w, b.x, b.y, b.z);
                const Quat q = glm::slerp(qa, qb, f);
                v = Vec4(q.x, q.y, q.z, q.w);
            } else {
                v = a + (b - a) * f;
            }
        }
        JointPose& p = pose[ch.joint];
        switch (ch.path) {
            case AnimationChannel::Path::Translation:
                p.t = Vec3(v);
                break;
            case AnimationChannel::Path::Rotation:
                // Values held at either end haven't been through slerp, so the length is evened
                // out here.
                p.r = glm::normalize(Quat(v.w, v.x, v.y, v.z));
                break;
            case AnimationChannel::Path::Scale:
                p.s = Vec3(v);
                break;
        }
    }
}

}  // namespace eng
