#include "engine/spline/spline_group.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/spline/spline.h"

namespace eng {

SplineGroup::SplineGroup(const SplineGroup& other)
    : Component(other), memberNames(other.memberNames) {}

SplineGroup::~SplineGroup() { clear(); }

void SplineGroup::onDestroy() { clear(); }

void SplineGroup::read(const Json& fields) { json::read(fields, "members", memberNames); }

void SplineGroup::awake() {
    for (const std::string& n : memberNames) {
        SceneObject* o = SceneObject::find(n);
        Spline* s = o ? o->getComponentInChildren<Spline>(true) : nullptr;
        if (s)
            append(s);
        else
            Log::warning("[spline] group member \"" + n + "\" has no spline");
    }
    if (!mMembers.empty()) refresh();
}

void SplineGroup::append(Spline* s) {
    assert(s);
    if (std::find(mMembers.begin(), mMembers.end(), s) != mMembers.end()) return;
    mMembers.push_back(s);
    s->mGroups.push_back(this);
    mDirty = true;
}

void SplineGroup::prepare(Spline& s) {
    s.refresh();
    if (s.mGroups.capacity() < s.mGroups.size() + 2) s.mGroups.reserve(s.mGroups.size() + 2);
    const size_t n = mMembers.size() + ++mPrepared;
    mMembers.reserve(n);
    mStart.reserve(n);
    mOrder.reserve(n);
    mLowerBound.reserve(n);
}

bool SplineGroup::remove(Spline* s) {
    auto it = std::find(mMembers.begin(), mMembers.end(), s);
    if (it == mMembers.end()) return false;
    mMembers.erase(it);
    auto& g = s->mGroups;
    g.erase(std::remove(g.begin(), g.end(), this), g.end());
    mDirty = true;
    return true;
}

void SplineGroup::clear() {
    for (Spline* s : mMembers) {
        auto& g = s->mGroups;
        g.erase(std::remove(g.begin(), g.end(), this), g.end());
    }
    mMembers.clear();
    mStart.clear();
    mBounds.clear();
    mLength = 0.0f;
    mDirty = false;
}

void SplineGroup::forget(Spline* s) {
    for (size_t i = mMembers.size(); i-- > 0;)
        if (mMembers[i] == s && i < mBounds.size()) mBounds.erase(mBounds.begin() + i);
    mMembers.erase(std::remove(mMembers.begin(), mMembers.end(), s), mMembers.end());
    // Distances are stale until the next refresh; keep the table short enough to be safe.
    if (mStart.size() > mMembers.size()) mStart.resize(mMembers.size());
    mDirty = true;
}

SplineGroup::Bounds SplineGroup::boundsOf(const Spline& s) {
    const SplineCurve& c = s.mCurve;
    return c.empty() ? Bounds{Vec3(0.0f), -1.0f} : Bounds{c.boundsCenter(), c.boundsRadius()};
}

void SplineGroup::memberRebuilt(const Spline* s) {
    for (size_t i = 0; i < mMembers.size() && i < mBounds.size(); ++i)
        if (mMembers[i] == s) mBounds[i] = boundsOf(*s);
}

void SplineGroup::ensureFresh() const {
    if (mDirty) const_cast<SplineGroup*>(this)->refresh();
}

void SplineGroup::refresh() {
    mStart.resize(mMembers.size());
    float s = 0.0f;
    for (size_t i = 0; i < mMembers.size(); ++i) {
        mMembers[i]->refresh();
        mStart[i] = s;
        s += mMembers[i]->mCurve.length();
    }
    mLength = s;
    mBounds.resize(mMembers.size());
    for (size_t i = 0; i < mMembers.size(); ++i) mBounds[i] = boundsOf(*mMembers[i]);
    mOrder.resize(mMembers.size());
    mLowerBound.resize(mMembers.size());
    size_t chunks = 0;
    for (const Spline* m : mMembers) chunks = std::max(chunks, m->mCurve.chunks().size());
    if (chunks > mChunkBound.size()) mChunkBound.resize(chunks);
    mDirty = false;
}

const Spline* SplineGroup::locate(float f, float& localS) const {
    ensureFresh();
    size_t n = std::min(mMembers.size(), mStart.size());
    if (n == 0) {
        localS = 0.0f;
        return nullptr;
    }
    float s = clamp01(f) * mLength;
    // Last member starting at or before s.
    size_t i = static_cast<size_t>(std::upper_bound(mStart.begin(), mStart.begin() + n, s) -
                                   mStart.begin());
    i = i > 0 ? i - 1 : 0;
    // A point-like member at the very end has no direction: use the one before.
    while (i > 0 && mMembers[i]->mCurve.length() <= 0.0f) --i;
    localS = s - mStart[i];
    return mMembers[i];
}

Vec3 SplineGroup::positionAt(float f) const {
    float ls;
    const Spline* sp = locate(f, ls);
    return sp ? sp->mCurve.positionAtDistance(ls) : Vec3(0.0f);
}

Vec3 SplineGroup::tangentAt(float f) const {
    float ls;
    const Spline* sp = locate(f, ls);
    return sp ? sp->mCurve.tangentAtDistance(ls) : vec3::forward;
}

Quat SplineGroup::orientationAt(float f) const { return lookRotation(tangentAt(f), vec3::up); }

float SplineGroup::length() const {
    ensureFresh();
    return mLength;
}

float SplineGroup::distanceAt(float f) const {
    ensureFresh();
    return clamp01(f) * mLength;
}

float SplineGroup::nearestFraction(const Vec3& p) const {
    ensureFresh();
    size_t n = std::min({mMembers.size(), mStart.size(), mOrder.size(), mBounds.size()});
    if (n == 0 || mLength <= 0.0f) return 0.0f;
    constexpr float kInf = std::numeric_limits<float>::infinity();

    // Visit members nearest-bound first and skip those whose bounding sphere
    // cannot beat the best row found so far.
    for (size_t i = 0; i < n; ++i) {
        const Bounds& b = mBounds[i];
        float lb = kInf;
        if (b.radius >= 0.0f) {
            float d = magnitude(p - b.center) - b.radius;
            lb = d > 0.0f ? d * d : 0.0f;
        }
        mLowerBound[i] = lb;
        size_t j = i;
        while (j > 0 && mLowerBound[mOrder[j - 1]] > lb) {
            mOrder[j] = mOrder[j - 1];
            --j;
        }
        mOrder[j] = static_cast<unsigned>(i);
    }

    // Within a member, chunks of rows are culled the same way. `bound` is the
    // squared distance of some row already seen: a chunk or member wholly
    // farther away cannot hold the nearest row. The rows left are scanned in
    // the same order as a full scan, so ties go the same way. A chunk is
    // farther than distance `reach` when |p - centre| > reach + radius: squared
    // on both sides, so the only root is taken when the limit changes.
    auto beyond = [](float d2, float reach, float radius) {
        const float r = reach + radius;
        return d2 > r * r;
    };
    float best = kInf, bound = kInf, boundReach = kInf;
    size_t bestMember = n, bestRow = 0;
    for (size_t k = 0; k < n; ++k) {
        unsigned m = mOrder[k];
        if (mLowerBound[m] >= best || mLowerBound[m] > bound) break;
        const SplineCurve& curve = mMembers[m]->mCurve;
        const auto& rows = curve.samples();
        const auto& chunks = curve.chunks();
        if (chunks.size() > mChunkBound.size()) mChunkBound.resize(chunks.size());
        for (size_t j = 0; j < chunks.size(); ++j) {
            const SplineCurve::Chunk& ch = chunks[j];
            const Vec3 dc = p - ch.center;
            const float d2 = glm::dot(dc, dc);
            mChunkBound[j] = d2;  // squared distance to the centre, reused below
            if (beyond(d2, boundReach, ch.radius)) continue;
            size_t mid = std::min(ch.first + SplineCurve::kChunkRows / 2, rows.size() - 1);
            Vec3 dm = rows[mid].pos - p;
            if (float dm2 = glm::dot(dm, dm); dm2 < bound) {
                bound = dm2;
                boundReach = std::sqrt(bound);
            }
        }
        float limit = std::min(best, bound), reach = std::sqrt(limit);
        for (size_t j = 0; j < chunks.size(); ++j) {
            if (beyond(mChunkBound[j], reach, chunks[j].radius)) continue;
            const size_t end = std::min(chunks[j].first + SplineCurve::kChunkRows, rows.size());
            const float before = best;
            for (size_t r = chunks[j].first; r < end; ++r) {
                Vec3 d = rows[r].pos - p;
                float d2 = glm::dot(d, d);
                if (d2 < best) {
                    best = d2;
                    bestMember = m;
                    bestRow = r;
                }
            }
            if (best < before && best < limit) {
                limit = best;
                reach = std::sqrt(limit);
            }
        }
    }
    if (bestMember == n) return 0.0f;
    float s = mMembers[bestMember]->mCurve.refineNearest(p, bestRow);
    return clamp01((mStart[bestMember] + s) / mLength);
}

}  // namespace eng
