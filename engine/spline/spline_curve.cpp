#include "engine/spline/spline_curve.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// 3-point Gauss-Legendre on 0..1.
constexpr float kGaussX[3] = {0.1127016654f, 0.5f, 0.8872983346f};
constexpr float kGaussW[3] = {0.2777777778f, 0.4444444444f, 0.2777777778f};

float sqr(const Vec3& v) { return glm::dot(v, v); }

}  // namespace

void SplineCurve::clear() {
    mSegs.clear();
    mSamples.clear();
    mChunks.clear();
    mCapsules.clear();
    mSpans.clear();
    mLength = 0.0f;
    mBoundsCenter = Vec3(0.0f);
    mBoundsRadius = 0.0f;
}

void SplineCurve::build(const Vec3* points, size_t n, float spacing, const Vec3* startDir,
                        const Vec3* endDir) {
    clear();
    if (!(spacing > 1e-3f)) spacing = 1.0f;
    mPts.clear();
    for (size_t i = 0; i < n; ++i)
        if (mPts.empty() || sqr(points[i] - mPts.back()) > 1e-10f) mPts.push_back(points[i]);
    const size_t m = mPts.size();
    if (m == 0) return;
    if (m == 1) {
        mSamples.push_back({mPts[0], 0.0f, 0.0f});
        mBoundsCenter = mPts[0];
        buildChunks();
        return;
    }

    // Centripetal knots keep the curve free of cusps and loops between close points.
    mKnots.resize(m);
    mKnots[0] = 0.0f;
    for (size_t i = 1; i < m; ++i)
        mKnots[i] = mKnots[i - 1] + std::sqrt(std::sqrt(sqr(mPts[i] - mPts[i - 1])));

    // Tangents (derivative by knot parameter): at inner points the parabola through
    // the neighbours, which is the Catmull-Rom tangent for non-uniform knots.
    mTangents.resize(m);
    const auto& P = mPts;
    const auto& t = mKnots;
    if (m == 2) {
        Vec3 d = (P[1] - P[0]) / (t[1] - t[0]);
        mTangents[0] = mTangents[1] = d;
    } else {
        for (size_t i = 1; i + 1 < m; ++i) {
            mTangents[i] = (P[i] - P[i - 1]) / (t[i] - t[i - 1]) -
                           (P[i + 1] - P[i - 1]) / (t[i + 1] - t[i - 1]) +
                           (P[i + 1] - P[i]) / (t[i + 1] - t[i]);
        }
        {
            float t0 = t[0], t1 = t[1], t2 = t[2];
            mTangents[0] = P[0] * ((2 * t0 - t1 - t2) / ((t0 - t1) * (t0 - t2))) +
                           P[1] * ((t0 - t2) / ((t1 - t0) * (t1 - t2))) +
                           P[2] * ((t0 - t1) / ((t2 - t0) * (t2 - t1)));
        }
        {
            float t0 = t[m - 3], t1 = t[m - 2], t2 = t[m - 1];
            mTangents[m - 1] = P[m - 3] * ((t2 - t1) / ((t0 - t1) * (t0 - t2))) +
                               P[m - 2] * ((t2 - t0) / ((t1 - t0) * (t1 - t2))) +
                               P[m - 1] * ((2 * t2 - t0 - t1) / ((t2 - t0) * (t2 - t1)));
        }
    }
    // A given direction pointing back against the curve (a point object turned
    // round in its model) is taken the other way round.
    auto applyDir = [](Vec3& tangent, const Vec3* dir, const Vec3& chord, float fallbackSpeed) {
        if (!dir || sqr(*dir) < 1e-12f) return;
        float speed = magnitude(tangent);
        if (speed < 1e-6f) speed = fallbackSpeed;
        Vec3 d = glm::normalize(*dir);
        if (glm::dot(d, chord) < 0.0f) d = -d;
        tangent = d * speed;
    };
    applyDir(mTangents[0], startDir, P[1] - P[0], magnitude(P[1] - P[0]) / (t[1] - t[0]));
    applyDir(mTangents[m - 1], endDir, P[m - 1] - P[m - 2],
             magnitude(P[m - 1] - P[m - 2]) / (t[m - 1] - t[m - 2]));

    mSegs.resize(m - 1);
    for (size_t i = 0; i + 1 < m; ++i) {
        float dt = t[i + 1] - t[i];
        Vec3 p0 = P[i], p1 = P[i + 1], m0 = mTangents[i] * dt, m1 = mTangents[i + 1] * dt;
        mSegs[i] = {p0, m0, 3.0f * (p1 - p0) - 2.0f * m0 - m1, 2.0f * (p0 - p1) + m0 + m1};
    }

    // Arc-length table: rows about `spacing` apart (the Bezier control polygon
    // bounds each segment's length from above), lengths by Gauss quadrature.
    auto rowsOf = [&](const Seg& g) {
        Vec3 h0 = g.a, h3 = g.a + g.b + g.c + g.d;
        Vec3 h1 = g.a + g.b / 3.0f, h2 = h3 - (g.b + 2.0f * g.c + 3.0f * g.d) / 3.0f;
        float poly = magnitude(h1 - h0) + magnitude(h2 - h1) + magnitude(h3 - h2);
        return std::clamp(static_cast<int>(std::ceil(poly / spacing)), 2, 4096);
    };
    // Rows to spare: a road block placed elsewhere (or stretched) may need a few
    // more, and rebuilding it mid-race should not grow its table.
    size_t rows = 1 + mSegs.size();
    for (const Seg& g : mSegs) rows += static_cast<size_t>(rowsOf(g));
    if (mSamples.capacity() < rows) mSamples.reserve(rows + rows / 8);
    Vec3 lo = P[0], hi = P[0];
    mSamples.push_back({P[0], 0.0f, 0.0f});
    float s = 0.0f;
    for (size_t i = 0; i < mSegs.size(); ++i) {
        const Seg& g = mSegs[i];
        const int k = rowsOf(g);
        float prevU = static_cast<float>(i);
        for (int j = 1; j <= k; ++j) {
            float u = static_cast<float>(i) + static_cast<float>(j) / static_cast<float>(k);
            if (j == k) u = static_cast<float>(i + 1);
            float du = u - prevU, ds = 0.0f;
            for (int q = 0; q < 3; ++q)
                ds += kGaussW[q] * magnitude(derivative(prevU + kGaussX[q] * du));
            s += ds * du;
            Vec3 pos = (j == k) ? P[i + 1] : point(u);
            mSamples.push_back({pos, s, u});
            lo = glm::min(lo, pos);
            hi = glm::max(hi, pos);
            prevU = u;
        }
    }
    mLength = s;
    mBoundsCenter = (lo + hi) * 0.5f;
    float r2 = 0.0f;
    for (const Sample& smp : mSamples) r2 = std::max(r2, sqr(smp.pos - mBoundsCenter));
    // The curve may bulge a little between rows.
    mBoundsRadius = std::sqrt(r2) + 0.25f * spacing;
    buildChunks();
}

void SplineCurve::buildChunks() {
    // Only the rows are searched, so a sphere need hold just them; the margin
    // keeps it a true bound under rounding far from the origin.
    auto sphere = [this](size_t first, size_t end, Vec3& c) {
        Vec3 lo = mSamples[first].pos, hi = lo;
        for (size_t r = first + 1; r < end; ++r) {
            lo = glm::min(lo, mSamples[r].pos);
            hi = glm::max(hi, mSamples[r].pos);
        }
        c = (lo + hi) * 0.5f;
        float r2 = 0.0f;
        for (size_t r = first; r < end; ++r) r2 = std::max(r2, sqr(mSamples[r].pos - c));
        return std::sqrt(r2) * 1.0001f + 0.01f;
    };
    // The same margin as the spheres: the point a query finds on the segment is
    // off by rounding, which only ever makes the bound larger by far less.
    auto capsule = [this](size_t first, size_t end) {
        const Vec3 a = mSamples[first].pos, ab = mSamples[end - 1].pos - a;
        float r2 = 0.0f;
        for (size_t r = first; r < end; ++r)
            r2 = std::max(r2, sqr(mSamples[r].pos - closestOnSegment(a, ab, mSamples[r].pos)));
        return Capsule{a, ab, std::sqrt(r2) * 1.0001f + 0.01f};
    };
    mChunks.clear();
    mCapsules.clear();
    mSpans.clear();
    const size_t n = mSamples.size();
    for (size_t first = 0; first < n; first += kChunkRows) {
        Vec3 c;
        const size_t end = std::min(first + kChunkRows, n);
        const float radius = sphere(first, end, c);
        mChunks.push_back({c, radius, first});
        mCapsules.push_back(capsule(first, end));
    }
    constexpr size_t kSpanRows = kChunkRows * kSpanChunks;
    for (size_t first = 0; first < n; first += kSpanRows) {
        Vec3 c;
        const float radius = sphere(first, std::min(first + kSpanRows, n), c);
        mSpans.push_back({c, radius, first / kChunkRows});
    }
}

// Hot in every nearest-point refinement: kept inline. Truncation equals floor
// here, negative parameters clamp to the first segment either way.
inline const SplineCurve::Seg& SplineCurve::segFor(float u, float& t) const {
    int last = static_cast<int>(mSegs.size()) - 1;
    int i = std::clamp(static_cast<int>(u), 0, last);
    t = std::clamp(u - static_cast<float>(i), 0.0f, 1.0f);
    return mSegs[static_cast<size_t>(i)];
}

Vec3 SplineCurve::point(float u) const {
    if (mSegs.empty()) return mSamples.empty() ? Vec3(0.0f) : mSamples[0].pos;
    float t;
    const Seg& g = segFor(u, t);
    return g.a + t * (g.b + t * (g.c + t * g.d));
}

Vec3 SplineCurve::derivative(float u) const {
    if (mSegs.empty()) return Vec3(0.0f);
    float t;
    const Seg& g = segFor(u, t);
    return g.b + t * (2.0f * g.c + 3.0f * t * g.d);
}

float SplineCurve::paramAtDistance(float s, size_t* row) const {
    size_t n = mSamples.size();
    if (n < 2) {
        if (row) *row = 0;
        return 0.0f;
    }
    if (s <= 0.0f) {
        if (row) *row = 0;
        return 0.0f;
    }
    if (s >= mLength) {
        if (row) *row = n - 2;
        return mSamples.back().u;
    }
    // First row beyond s; rows are sorted by arc length and about evenly
    // spaced, so the guess from the mean spacing is a step or two from it.
    size_t r = n;
    if (s == s) {
        r = std::min(static_cast<size_t>(s / mLength * static_cast<float>(n - 1)), n - 1);
        while (r > 0 && mSamples[r].s > s) --r;
        while (r < n && mSamples[r].s <= s) ++r;
    }
    r = std::clamp<size_t>(r, 1, n - 1) - 1;
    const Sample& a = mSamples[r];
    const Sample& b = mSamples[r + 1];
    float span = b.s - a.s;
    float f = span > 1e-9f ? (s - a.s) / span : 0.0f;
    if (row) *row = r;
    return a.u + f * (b.u - a.u);
}

float SplineCurve::distanceAtParam(float u, size_t hint) const {
    size_t n = mSamples.size();
    if (n < 2) return 0.0f;
    size_t r = std::min(hint, n - 2);
    while (r > 0 && mSamples[r].u > u) --r;
    while (r + 2 < n && mSamples[r + 1].u < u) ++r;
    const Sample& a = mSamples[r];
    const Sample& b = mSamples[r + 1];
    float span = b.u - a.u;
    float f = span > 1e-9f ? std::clamp((u - a.u) / span, 0.0f, 1.0f) : 0.0f;
    return a.s + f * (b.s - a.s);
}

Vec3 SplineCurve::positionAtDistance(float s) const {
    if (mSegs.empty()) return mSamples.empty() ? Vec3(0.0f) : mSamples[0].pos;
    return point(paramAtDistance(s));
}

Vec3 SplineCurve::tangentAtDistance(float s) const {
    Vec3 d = mSegs.empty() ? Vec3(0.0f) : derivative(paramAtDistance(s));
    float len = magnitude(d);
    return len > 1e-9f ? d / len : vec3::forward;
}

float SplineCurve::refineNearest(const Vec3& p, size_t row, float* sqrDistance) const {
    size_t n = mSamples.size();
    if (n < 2) {
        if (sqrDistance) *sqrDistance = n ? sqr(mSamples[0].pos - p) : 0.0f;
        return 0.0f;
    }
    row = std::min(row, n - 1);
    size_t loRow = row > 0 ? row - 1 : 0, hiRow = std::min(row + 1, n - 1);
    // Start from the best projection onto the two table chords around the row.
    float bestU = mSamples[row].u, bestD = sqr(mSamples[row].pos - p);
    for (size_t r = loRow; r < hiRow; ++r) {
        const Sample& a = mSamples[r];
        const Sample& b = mSamples[r + 1];
        Vec3 ab = b.pos - a.pos;
        float len2 = sqr(ab);
        float f = len2 > 1e-12f ? std::clamp(glm::dot(p - a.pos, ab) / len2, 0.0f, 1.0f) : 0.0f;
        float d = sqr(a.pos + f * ab - p);
        if (d < bestD) {
            bestD = d;
            bestU = a.u + f * (b.u - a.u);
        }
    }
    // Newton on (C(u) - p) . C'(u) = 0, kept inside the rows' bracket.
    float lo = mSamples[loRow].u, hi = mSamples[hiRow].u, u = bestU;
    for (int it = 0; it < 3; ++it) {
        float t;
        const Seg& g = segFor(u, t);
        Vec3 c = g.a + t * (g.b + t * (g.c + t * g.d));
        Vec3 d1 = g.b + t * (2.0f * g.c + 3.0f * t * g.d);
        Vec3 d2 = 2.0f * g.c + 6.0f * t * g.d;
        Vec3 diff = c - p;
        float f = glm::dot(diff, d1);
        float fp = glm::dot(d1, d1) + glm::dot(diff, d2);
        if (fp <= 1e-12f) break;
        float nu = std::clamp(u - f / fp, lo, hi);
        if (std::fabs(nu - u) < 1e-7f) {
            u = nu;
            break;
        }
        u = nu;
    }
    float d = sqr(point(u) - p);
    if (d > bestD) {
        // Newton wandered off (flat or concave spot): keep the chord projection.
        u = bestU;
        d = sqr(point(u) - p);
    }
    if (sqrDistance) *sqrDistance = d;
    return distanceAtParam(u, row > 0 ? row - 1 : 0);
}

float SplineCurve::nearestDistance(const Vec3& p, float* sqrDistance) const {
    if (mSamples.empty()) {
        if (sqrDistance) *sqrDistance = 0.0f;
        return 0.0f;
    }
    size_t best = 0;
    float bestD = sqr(mSamples[0].pos - p);
    for (size_t i = 1; i < mSamples.size(); ++i) {
        float d = sqr(mSamples[i].pos - p);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return refineNearest(p, best, sqrDistance);
}

}  // namespace eng
