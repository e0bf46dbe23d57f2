#pragma once
// A road block's centre-line curve, shaped by named control-point objects.
//
// Control points, first rule that finds at least one point wins:
//  1. the names in the stored field "points" (["CP000", "CP001", ...]);
//  2. the consecutive names "CP000", "CP001", "CP002", ... up to the first missing;
//  3. the direct children of the spline's object, in child order.
// Names are looked up depth first (inactive objects included) in the spline
// object's subtree, then in its parent's subtree (the block), so the points may
// sit beside the "spline" object or under it.
//
// The curve is built in world space from the points' world positions when
// refresh() runs (and lazily on the first query). Moving the block does not
// move the curve until the next refresh: the road refreshes its group after
// every advance. Fractions 0..1 map linearly to arc length.
//
// Stored fields: "points" (names), "sampleSpacing" (metres between rows of the
// arc-length table, default 1), "useEndRotations" (the first and last control
// points' +z axes give the end tangents, so chained blocks join smoothly).
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/spline/spline_curve.h"

namespace eng {

class SplineGroup;

class Spline : public Component {
  public:
    Spline() = default;
    /// Copies the stored settings; the curve and group links are rebuilt.
    Spline(const Spline& other);
    ~Spline() override;

    void read(const Json& fields) override;
    void onDestroy() override;

    /// Re-reads the control points' world positions and rebuilds the table.
    void refresh();

    /// Arc length in metres.
    float length() const;
    /// World position at a fraction of this spline (clamped to 0..1).
    Vec3 positionAt(float f) const;
    /// Unit world tangent at a fraction (clamped).
    Vec3 tangentAt(float f) const;
    /// Looking along the tangent with y up.
    Quat orientationAt(float f) const;
    /// Fraction of the point nearest to `worldPos`.
    float nearestFraction(const Vec3& worldPos) const;

    /// The world-space curve (built if needed).
    const SplineCurve& curve() const;
    /// Control points found by the last refresh.
    size_t pointCount() const { return mPoints.size(); }

    std::vector<std::string> pointNames;
    float sampleSpacing = 1.0f;
    bool useEndRotations = false;

  private:
    friend class SplineGroup;
    void ensureBuilt() const;
    void collectPoints();

    SplineCurve mCurve;
    std::vector<Vec3> mPoints;
    std::vector<SplineGroup*> mGroups;  // groups holding this spline (to unlink on destroy)
    bool mBuilt = false;
};

/// Registers "Spline" and "SplineGroup" with the component registry.
void registerSplineComponents();

}  // namespace eng
