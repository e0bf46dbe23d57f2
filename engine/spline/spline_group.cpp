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

namespace {
// Shared by every group, so that a hint kept from another (or a destroyed) group
// never names this one's layout.
unsigned nextVersion() {
    static unsigned last = 0;
    return ++last;
}
}  // namespace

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
    mVersion = nextVersion();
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
    mVersion = nextVersion();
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
    mSearchable = 0;
    mDirty = false;
    mVersion = nextVersion();
}

void SplineGroup::forget(Spline* s) {
    for (size_t i = mMembers.size(); i-- > 0;)
        if (mMembers[i] == s && i < mBounds.size()) mBounds.erase(mBounds.begin() + i);
    mMembers.erase(std::remove(mMembers.begin(), mMembers.end(), s), mMembers.end());
    // Distances are stale until the next refresh; keep the table short enough to be safe.
    if (mStart.size() > mMembers.size()) mStart.resize(mMembers.size());
    mSearchable = 0;
    mDirty = true;
    mVersion = nextVersion();
}

SplineGroup::Bounds SplineGroup::boundsOf(const Spline& s) {
    const SplineCurve& c = s.mCurve;
    return c.empty() ? Bounds{Vec3(0.0f), -1.0f} : Bounds{c.boundsCenter(), c.boundsRadius()};
}

void SplineGroup::memberRebuilt(const Spline* s) {
    mVersion = nextVersion();  // its rows moved: row lists in hints are stale
    for (size_t i = 0; i < mMembers.size() && i < mBounds.size(); ++i)
        if (mMembers[i] == s) mBounds[i] = boundsOf(*s);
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
    mSearchable = mLength > 0.0f ? mMembers.size() : 0;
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

void SplineGroup::lowerBounds(const Vec3& p, size_t n) const {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < n; ++i) {
        const Bounds& b = mBounds[i];
        float lb = kInf;
        if (b.radius >= 0.0f) {
            float d = magnitude(p - b.center) - b.radius;
            lb = d > 0.0f ? d * d : 0.0f;
        }
        mLowerBound[i] = lb;
    }
}

namespace {

// A chunk is farther than distance `reach` when |p - centre| > reach + radius:
// squared on both sides, so the only root is taken when the limit changes.
bool beyond(float d2, float reach, float radius) {
    const float r = reach + radius;
    return d2 > r * r;
}

float sqrTo(const SplineCurve::Sample& row, const Vec3& p) {
    const Vec3 d = row.pos - p;
    return glm::dot(d, d);
}

}  // namespace

size_t SplineGroup::nearestRow(const Vec3& p, size_t n, size_t& bestRow) const {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Visit members nearest-bound first and skip those whose bounding sphere
    // cannot beat the best row found so far.
    lowerBounds(p, n);
    for (size_t i = 0; i < n; ++i) {
        const float lb = mLowerBound[i];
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
    // the same order as a full scan, so ties go the same way.
    float best = kInf, bound = kInf, boundReach = kInf;
    size_t bestMember = n;
    bestRow = 0;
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
            if (float dm2 = sqrTo(rows[mid], p); dm2 < bound) {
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
                float d2 = sqrTo(rows[r], p);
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
    return bestMember;
}

size_t SplineGroup::nearestRowFrom(const Vec3& where, size_t n, size_t start, size_t& bestRow,
                                   NearestHint& hint) const {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Copies: the scan below stores as it goes, and a store through a reference
    // would oblige the compiler to reload the point for every row.
    const Vec3 p = where;
    // Downhill along the rows from the hint: a bound close to the answer, so
    // that nearly everything else is culled on its sphere.
    const auto& near = mMembers[start]->mCurve.samples();
    size_t r0 = std::min(bestRow, near.size() - 1);
    float best = sqrTo(near[r0], p);
    while (r0 + 1 < near.size()) {
        const float d2 = sqrTo(near[r0 + 1], p);
        if (!(d2 < best)) break;
        best = d2;
        ++r0;
    }
    while (r0 > 0) {
        const float d2 = sqrTo(near[r0 - 1], p);
        if (!(d2 < best)) break;
        best = d2;
        --r0;
    }
    if (!(best < kInf)) {  // far off or not a number
        hint.near[0].end = 0;
        return nearestRow(where, n, bestRow);
    }

    // Every row that could be as near is still looked at: members, spans and
    // chunks wholly farther are skipped on their spheres. Rows sit inside every
    // sphere with a margin, so skipped ones are strictly farther and a tie is
    // only ever met in the rows scanned. It goes where the full search, visiting
    // members by lower bound, would send it.
    //
    // The reach is wider than that by kHintListing: the rows within it are
    // listed for the queries that follow (the margins cover rounding).
    const float reach = std::sqrt(best) * 1.001f + kHintListing + 0.05f;
    const float listed2 = reach * reach;
    NearestHint::NearRows lists[2];
    size_t listed = 0;  // members with near rows; more than two: no list
    size_t bestMember = start, row = r0;
    auto sqrFrom = [&p](const Vec3& c) {
        const Vec3 d = p - c;
        return glm::dot(d, d);
    };
    for (size_t m = 0; m < n; ++m) {
        const Bounds& b = mBounds[m];
        if (b.radius < 0.0f || beyond(sqrFrom(b.center), reach, b.radius)) continue;
        const SplineCurve& curve = mMembers[m]->mCurve;
        const auto& rows = curve.samples();
        const auto& chunks = curve.chunks();
        const auto& capsules = curve.capsules();
        for (const SplineCurve::Span& span : curve.spans()) {
            if (beyond(sqrFrom(span.center), reach, span.radius)) continue;
            const size_t lastChunk =
                std::min(span.firstChunk + SplineCurve::kSpanChunks, chunks.size());
            for (size_t c = span.firstChunk; c < lastChunk; ++c) {
                const SplineCurve::Chunk& ch = chunks[c];
                if (beyond(sqrFrom(ch.center), reach, ch.radius)) continue;
                // Along the road a neighbouring chunk's sphere still reaches the
                // car; its capsule, as thin as the rows are straight, mostly not.
                const SplineCurve::Capsule& cap = capsules[c];
                if (beyond(sqrFrom(SplineCurve::closestOnSegment(cap.a, cap.ab, p)), reach,
                           cap.radius))
                    continue;
                const size_t end = std::min(ch.first + SplineCurve::kChunkRows, rows.size());
                for (size_t r = ch.first; r < end; ++r) {
                    const float d2 = sqrTo(rows[r], p);
                    if (d2 <= listed2 && listed <= 2) {
                        // Rows come member by member, each member's in order.
                        if (listed == 0 || lists[listed - 1].member != m) {
                            if (listed < 2) lists[listed] = {m, r, r};
                            ++listed;  // a third member: no list
                        }
                        if (listed <= 2) lists[listed - 1].end = r + 1;
                    }
                    if (d2 < best || (d2 == best && winsTie(p, m, r, bestMember, row))) {
                        best = d2;
                        bestMember = m;
                        row = r;
                    }
                }
            }
        }
    }
    bestRow = row;
    hint.near[0].end = 0;
    if (listed >= 1 && listed <= 2) {
        hint.version = mVersion;
        hint.anchor = p;
        hint.nearReach = reach * 0.999f - 0.01f;
        hint.lastDistance = std::sqrt(best);
        hint.near[0] = lists[0];
        hint.near[1] = listed == 2 ? lists[1] : NearestHint::NearRows{};
    }
    return bestMember;
}

float SplineGroup::lowerBound(const Vec3& p, size_t member) const {
    const Bounds& b = mBounds[member];
    const float d = magnitude(p - b.center) - b.radius;
    return d > 0.0f ? d * d : 0.0f;
}

bool SplineGroup::winsTie(const Vec3& p, size_t m, size_t r, size_t best, size_t row) const {
    if (m == best) return r < row;
    const float a = lowerBound(p, m), b = lowerBound(p, best);
    return a < b || (a == b && m < best);
}

bool SplineGroup::nearestListed(const Vec3& p, NearestHint& hint, size_t& member,
                                size_t& row) const {
    // The version says the list is this group's, made on the rows as they are.
    if (hint.version != mVersion || hint.near[0].end == 0) return false;
    const Vec3 moved = p - hint.anchor;
    const float moved2 = glm::dot(moved, moved);
    // Not tried when the last answer, as far away, would not pass the test below.
    const float slack = hint.nearReach - hint.lastDistance;
    if (!(slack > 0.0f && moved2 < slack * slack)) return false;
    // An unlisted row is farther from the anchor than the reach, so farther from
    // here than the reach less the way moved: the best listed row is the answer
    // when it is nearer than that. Ties go as the full search sends them.
    const Vec3 q = p;  // a copy: the stores below would make a reference reload it
    float best = std::numeric_limits<float>::infinity();
    size_t bestMember = mMembers.size(), bestRow = 0;
    for (const NearestHint::NearRows& range : hint.near) {
        const SplineCurve::Sample* rows = mMembers[range.member]->mCurve.samples().data();
        for (size_t r = range.first; r < range.end; ++r) {
            const float d2 = sqrTo(rows[r], q);
            if (d2 <= best && (d2 < best || winsTie(q, range.member, r, bestMember, bestRow))) {
                best = d2;
                bestMember = range.member;
                bestRow = r;
            }
        }
    }
    const float distance = std::sqrt(best);
    if (!(distance + std::sqrt(moved2) < hint.nearReach)) return false;
    hint.lastDistance = distance;
    member = bestMember;
    row = bestRow;
    return true;
}

float SplineGroup::fractionAt(const Vec3& p, size_t member, size_t row) const {
    float s = mMembers[member]->mCurve.refineNearest(p, row);
    return clamp01((mStart[member] + s) / mLength);
}

float SplineGroup::nearestFraction(const Vec3& p) const {
    const size_t n = searchable();
    if (n == 0) return 0.0f;
    size_t row = 0;
    const size_t m = nearestRow(p, n, row);
    return m == n ? 0.0f : fractionAt(p, m, row);
}

float SplineGroup::nearestFraction(const Vec3& p, NearestHint& hint) const {
    const size_t n = searchable();
    if (n == 0) return 0.0f;
    size_t row = hint.row;
    if (size_t listedMember; nearestListed(p, hint, listedMember, row)) {
        hint.member = mMembers[listedMember];
        hint.index = listedMember;
        hint.row = row;
        return fractionAt(p, listedMember, row);
    }
    size_t m = n;
    if (hint.member) {
        if (hint.index < n && mMembers[hint.index] == hint.member) {
            m = hint.index;
        } else {
            for (size_t i = 0; i < n && m == n; ++i)
                if (mMembers[i] == hint.member) m = i;
        }
    }
    if (m < n && !mMembers[m]->mCurve.samples().empty()) {
        m = nearestRowFrom(p, n, m, row, hint);
    } else {
        m = nearestRow(p, n, row);
        hint.near[0].end = 0;
    }
    if (m == n) {
        hint = {};
        return 0.0f;
    }
    hint.member = mMembers[m];
    hint.index = m;
    hint.row = row;
    return fractionAt(p, m, row);
}

}  // namespace eng
