#pragma once
// An ordered chain of splines treated as one road ("Track" holds the chain of
// road blocks). Fraction 0 is the start of the first member, 1 the end of the
// last; fractions map linearly to arc length over all members and clamp to
// the ends outside 0..1.
//
// Change the member list, move blocks, then call refresh(): it rebuilds every
// member from its control points and the group's distance table. Queries do
// not allocate.
//
// Stored field: "members" (object names; each object's Spline, or the first
// one below it, is appended when the group wakes up).
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace eng {

class Spline;

class SplineGroup : public Component {
  public:
    SplineGroup() = default;
    /// Copies the stored member names only.
    SplineGroup(const SplineGroup& other);
    ~SplineGroup() override;

    void read(const Json& fields) override;
    void awake() override;
    void onDestroy() override;

    /// Appends a member (a spline may appear once; a second append is ignored).
    void append(Spline* s);
    /// Removes a member; false when it was not one.
    bool remove(Spline* s);
    void clear();
    const std::vector<Spline*>& members() const { return mMembers; }
    /// Builds `s`, which may join later, and makes room for it, so that appending
    /// and refreshing later allocate nothing (road blocks taken from a pool).
    void prepare(Spline& s);

    /// Rebuilds every member and the group's distance table. A query after a
    /// change of the member list refreshes by itself; moved blocks need this call.
    void refresh();

    /// Total arc length in metres.
    float length() const;
    /// Fraction 0..1 of the group point nearest to `worldPos` (0 when empty).
    float nearestFraction(const Vec3& worldPos) const;

    /// Where one caller's last nearest-point query ended. A car asks again a
    /// step later a metre or so away: starting there gives the search a close
    /// bound at once. Any value (stale, default, from another group) is safe:
    /// the answer is the same point as without it, only found sooner.
    struct NearestHint {
        const Spline* member = nullptr;
        size_t index = 0;
        size_t row = 0;
    };
    /// As above, starting from `hint` and leaving this answer in it.
    float nearestFraction(const Vec3& worldPos, NearestHint& hint) const;
    Vec3 positionAt(float f) const;
    /// Unit tangent (+z when empty).
    Vec3 tangentAt(float f) const;
    /// Looking along the tangent with y up.
    Quat orientationAt(float f) const;
    /// Distance in metres from the group's start at a fraction (clamped).
    float distanceAt(float f) const;

    std::vector<std::string> memberNames;

  private:
    friend class Spline;
    // Member and arc length within it for a group fraction; nullptr when empty.
    const Spline* locate(float f, float& localS) const;
    void forget(Spline* s);
    // A member rebuilt on its own: its culling sphere is read again.
    void memberRebuilt(const Spline* s);
    struct Bounds {
        Vec3 center;
        float radius;  // negative for an empty member
    };
    static Bounds boundsOf(const Spline& s);
    // Member list changed since the last refresh: the next query refreshes first.
    void ensureFresh() const;
    // Members usable by a nearest-point search (0 when there is none).
    size_t searchable() const;
    // Lower bound of the squared distance from `p` to each member, into mLowerBound.
    void lowerBounds(const Vec3& p, size_t n) const;
    // The table row nearest to `p`: its member (n when none) and row. Ties go to
    // the member with the smaller lower bound (then the smaller index), then to
    // the earlier row.
    size_t nearestRow(const Vec3& p, size_t n, size_t& row) const;
    size_t nearestRowFrom(const Vec3& p, size_t n, size_t member, size_t& row) const;
    float fractionAt(const Vec3& p, size_t member, size_t row) const;

    std::vector<Spline*> mMembers;
    std::vector<float> mStart;  // arc length at each member's start
    // Each member's sphere side by side: a search tests them all without
    // touching every member.
    std::vector<Bounds> mBounds;
    float mLength = 0.0f;
    bool mDirty = false;
    size_t mPrepared = 0;                    // splines prepare() made room for
    mutable std::vector<unsigned> mOrder;    // scratch: search order of members
    mutable std::vector<float> mLowerBound;  // scratch: squared distance bound per member
    mutable std::vector<float> mChunkBound;  // scratch: squared centre distance per chunk
};

}  // namespace eng
