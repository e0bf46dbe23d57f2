#pragma once
// A C1 curve through a list of points (centripetal Catmull-Rom written as
// cubic Hermite segments), with an arc-length table so that it is queried by
// distance in metres. Pure maths: no scene objects, usable in any space (the
// Spline component feeds it world positions, mesh builders local ones).
//
// End tangents: by default the tangent of the parabola through the first (last)
// three points, which follows arcs well; callers may give end directions
// instead (the road blocks' entry and exit rotations) so that chained curves
// join without a kink.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class SplineCurve {
  public:
    /// One row of the arc-length table.
    struct Sample {
        Vec3 pos;  ///< point on the curve
        float s;   ///< arc length from the start, metres
        float u;   ///< curve parameter: segment index + local 0..1
    };

    /// Rebuilds from `n` points. Consecutive duplicates are dropped. `spacing` is
    /// the target distance between table rows (metres). `startDir` / `endDir`
    /// (optional, need not be unit) fix the end tangents' directions; one that
    /// points back against the first / last chord is reversed.
    /// Reuses its storage: allocates only when the table grows.
    void build(const Vec3* points, size_t n, float spacing = 1.0f, const Vec3* startDir = nullptr,
               const Vec3* endDir = nullptr);
    void clear();

    /// No points at all.
    bool empty() const { return mSamples.empty(); }
    /// Arc length in metres (0 for a single point or none).
    float length() const { return mLength; }
    size_t segmentCount() const { return mSegs.size(); }

    /// Point at arc length `s`, clamped to 0..length.
    Vec3 positionAtDistance(float s) const;
    /// Unit tangent at arc length `s` (+z when the curve has no direction).
    Vec3 tangentAtDistance(float s) const;
    /// Arc length of the curve point nearest to `p`; `sqrDistance` receives the
    /// squared distance to it when given. 0 for an empty curve.
    float nearestDistance(const Vec3& p, float* sqrDistance = nullptr) const;

    /// The table, in order of arc length (first row at s 0, last at length()).
    const std::vector<Sample>& samples() const { return mSamples; }
    /// A sphere holding the whole curve (for culling in nearest-point searches).
    const Vec3& boundsCenter() const { return mBoundsCenter; }
    float boundsRadius() const { return mBoundsRadius; }

    /// Table rows per chunk of the nearest-point culling spheres.
    static constexpr size_t kChunkRows = 8;
    /// A sphere holding table rows [first, first + kChunkRows) (fewer in the last chunk).
    struct Chunk {
        Vec3 center;
        float radius;
        size_t first;
    };
    /// The table in chunks of kChunkRows rows, each with a sphere holding its rows.
    const std::vector<Chunk>& chunks() const { return mChunks; }
    /// A tighter bound on the same rows, one per chunk: every row lies within
    /// `radius` of the segment from `a` to `a + ab` (the chunk's first and last rows).
    struct Capsule {
        Vec3 a;
        Vec3 ab;
        float radius;
    };
    const std::vector<Capsule>& capsules() const { return mCapsules; }
    /// The point of the segment from `a` to `a + ab` nearest to `p`.
    static Vec3 closestOnSegment(const Vec3& a, const Vec3& ab, const Vec3& p) {
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        return a + t * ab;
    }
    /// Chunks per span: a coarser level of spheres over the same rows.
    static constexpr size_t kSpanChunks = 8;
    /// A sphere holding the rows of chunks [firstChunk, firstChunk + kSpanChunks).
    struct Span {
        Vec3 center;
        float radius;
        size_t firstChunk;
    };
    const std::vector<Span>& spans() const { return mSpans; }

    /// Refines a nearest-point search that found table row `row` best: Newton steps
    /// on the curve between the neighbouring rows. Returns the arc length.
    float refineNearest(const Vec3& p, size_t row, float* sqrDistance = nullptr) const;

    // Evaluation by curve parameter (segment index + local 0..1), clamped.
    Vec3 point(float u) const;
    Vec3 derivative(float u) const;

  private:
    struct Seg {
        Vec3 a, b, c, d;  // p(t) = a + b t + c t^2 + d t^3, t in 0..1
    };
    const Seg& segFor(float u, float& t) const;
    float paramAtDistance(float s, size_t* row = nullptr) const;
    float distanceAtParam(float u, size_t hintRow) const;
    void buildChunks();

    std::vector<Seg> mSegs;
    std::vector<Sample> mSamples;
    std::vector<Chunk> mChunks;
    std::vector<Capsule> mCapsules;
    std::vector<Span> mSpans;
    std::vector<Vec3> mPts;       // scratch: the de-duplicated points
    std::vector<Vec3> mTangents;  // scratch: tangents per point (per unit knot)
    std::vector<float> mKnots;    // scratch: centripetal knots
    float mLength = 0.0f;
    Vec3 mBoundsCenter{0.0f};
    float mBoundsRadius = 0.0f;
};

}  // namespace eng
