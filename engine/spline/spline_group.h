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

    /// Where one caller's last nearest-point query ended, and the rows around
    /// it. A car asks again a step later a metre or so away: those rows mostly
    /// settle it, else starting there gives the search a close bound at once.
    /// A default hint, or any a query left (stale, from another group), is
    /// safe: the answer is the same point as without it, only found sooner.
    struct NearestHint {
        const Spline* member = nullptr;
        size_t index = 0;
        size_t row = 0;
        // The rows of the group, as it was at `version` (a number no other
        // layout of any group shares), within `nearReach` of `anchor` (less a
        // margin for rounding), as row ranges of at most two members. A later
        // query whose best listed row is nearer than the reach less its distance
        // from the anchor needs no other.
        struct NearRows {
            size_t member = 0;
            size_t first = 0;
            size_t end = 0;  // 0: no rows
        };
        unsigned version = 0;
        Vec3 anchor{0.0f};
        float nearReach = 0.0f;
        float lastDistance = 0.0f;  // to the last answer's row: whether to try the list
        NearRows near[2] = {};
    };
    /// How much farther than its answer a query lists rows for the ones that follow.
    static constexpr float kHintListing = 2.0f;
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
    void ensureFresh() const {
        if (mDirty) const_cast<SplineGroup*>(this)->refresh();
    }
    // Members usable by a nearest-point search (0 when there is none).
    size_t searchable() const {
        ensureFresh();
        return mSearchable;
    }
    // Lower bound of the squared distance from `p` to each member, into mLowerBound.
    void lowerBounds(const Vec3& p, size_t n) const;
    // The table row nearest to `p`: its member (n when none) and row. Ties go to
    // the member with the smaller lower bound (then the smaller index), then to
    // the earlier row.
    size_t nearestRow(const Vec3& p, size_t n, size_t& row) const;
    // From the hint's member, also listing in `hint` the rows near `p` (an empty
    // list when some are in another member).
    size_t nearestRowFrom(const Vec3& p, size_t n, size_t member, size_t& row,
                          NearestHint& hint) const;
    float fractionAt(const Vec3& p, size_t member, size_t row) const;
    // Squared lower bound of the distance from `p` to a member's sphere.
    float lowerBound(const Vec3& p, size_t member) const;
    // Whether row `r` of member `m` wins a tie against row `row` of `best`, as
    // the full search breaks it.
    bool winsTie(const Vec3& p, size_t m, size_t r, size_t best, size_t row) const;
    // The answer from the hint's rows, when they are sure to hold it.
    bool nearestListed(const Vec3& p, NearestHint& hint, size_t& member, size_t& row) const;

    std::vector<Spline*> mMembers;
    std::vector<float> mStart;  // arc length at each member's start
    // Each member's sphere side by side: a search tests them all without
    // touching every member.
    std::vector<Bounds> mBounds;
    float mLength = 0.0f;
    bool mDirty = false;
    size_t mSearchable = 0;  // what searchable() answers once fresh
    unsigned mVersion = 0;   // a new value whenever a member or the member list changes
    size_t mPrepared = 0;    // splines prepare() made room for
    mutable std::vector<unsigned> mOrder;    // scratch: search order of members
    mutable std::vector<float> mLowerBound;  // scratch: squared distance bound per member
    mutable std::vector<float> mChunkBound;  // scratch: squared centre distance per chunk
};

}  // namespace eng
