/*
 * Turns control-point objects into a world-space curve and answers queries on it by fraction of
 * arc length. refresh() gathers the points, builds the curve and then tells the groups holding
 * this spline. Queries go through curve(), which runs refresh() if nothing has been built since
 * construction or the last read(). Later movement of the points has no effect until refresh() runs
 * again.
 */
#include "engine/spline/spline.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/component_registry.h"
#include "engine/core/json_util.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/spline/spline_group.h"

namespace eng {

namespace {

// Depth first, this object first, inactive objects included.
SceneObject* findBelow(SceneObject& obj, std::string_view name) {
    if (obj.name() == name) return &obj;
    // Among equal names the first in depth-first order wins, so a deep match under an early child
    // beats a direct child further on.
    for (Transform* ch : obj.transform().children())
        if (SceneObject* hit = findBelow(ch->sceneObject(), name)) return hit;
    return nullptr;
}

}  // namespace

// mBuilt and mGroups keep their defaults: the copy builds its own curve on first use and starts
// with no group links.
Spline::Spline(const Spline& other)
    : Component(other),
      pointNames(other.pointNames),
      sampleSpacing(other.sampleSpacing),
      useEndRotations(other.useEndRotations) {}

Spline::~Spline() {
    for (SplineGroup* g : mGroups) g->forget(this);
    mGroups.clear();
}

void Spline::onDestroy() {
    // Clearing the list lets the destructor run the same loop later without telling a group twice.
    for (SplineGroup* g : mGroups) g->forget(this);
    mGroups.clear();
}

void Spline::read(const Json& fields) {
    json::read(fields, "points", pointNames);
    json::read(fields, "sampleSpacing", sampleSpacing);
    json::read(fields, "useEndRotations", useEndRotations);
    // Written as a negation so that NaN is rejected too.
    if (!(sampleSpacing >= 0.05f)) {
        Log::warning("[spline] sampleSpacing must be at least 0.05 m; using 1");
        sampleSpacing = 1.0f;
    }
    mBuilt = false;
}

void Spline::collectPoints() {
    mPoints.clear();
    SceneObject& self = sceneObject();
    SceneObject* parent = self.parent();
    auto lookup = [&](std::string_view name) -> SceneObject* {
        if (SceneObject* o = findBelow(self, name)) return o;
        return parent ? findBelow(*parent, name) : nullptr;
    };
    SceneObject* first = nullptr;
    SceneObject* last = nullptr;
    auto add = [&](SceneObject* o) {
        if (!first) first = o;
        last = o;
        mPoints.push_back(o->transform().position());
    };

    if (!pointNames.empty()) {
        for (const std::string& n : pointNames) {
            if (SceneObject* o = lookup(n))
                add(o);
            else
                Log::warning("[spline] control point \"" + n + "\" of \"" + self.name() +
                             "\" not found");
        }
    } else {
        char buf[16];
        // Stops at the first gap: with CP000, CP001 and CP003, two points are used.
        for (int i = 0; i < 1000; ++i) {
            std::snprintf(buf, sizeof buf, "CP%03d", i);
            SceneObject* o = lookup(buf);
            if (!o) break;
            add(o);
        }
        if (mPoints.empty())
            for (Transform* ch : self.transform().children()) add(&ch->sceneObject());
    }

    if (mPoints.size() < 2)
        Log::warning("[spline] \"" + self.name() + "\" has fewer than two control points");

    Vec3 startDir{0.0f}, endDir{0.0f};
    if (useEndRotations && first && last && first != last) {
        startDir = first->transform().forward();
        endDir = last->transform().forward();
    }
    // Objects are compared, so a single point, or one object named at both ends, gives no end
    // directions; build() then receives nulls and picks its own tangents.
    bool dirs = useEndRotations && first != last;
    mCurve.build(mPoints.data(), mPoints.size(), sampleSpacing, dirs ? &startDir : nullptr,
                 dirs ? &endDir : nullptr);
}

void Spline::refresh() {
    collectPoints();
    // Set before the groups are told, so a query made from memberRebuilt() would not start another
    // refresh.
    mBuilt = true;
    for (SplineGroup* g : mGroups) g->memberRebuilt(this);
}

void Spline::ensureBuilt() const {
    if (!mBuilt) const_cast<Spline*>(this)->refresh();
}

const SplineCurve& Spline::curve() const {
    ensureBuilt();
    return mCurve;
}

float Spline::length() const { return curve().length(); }

Vec3 Spline::positionAt(float f) const {
    const SplineCurve& c = curve();
    return c.positionAtDistance(clamp01(f) * c.length());
}

Vec3 Spline::tangentAt(float f) const {
    const SplineCurve& c = curve();
    return c.tangentAtDistance(clamp01(f) * c.length());
}

Quat Spline::orientationAt(float f) const { return lookRotation(tangentAt(f), vec3::up); }

float Spline::nearestFraction(const Vec3& worldPos) const {
    const SplineCurve& c = curve();
    // Avoids dividing by zero on a curve without length; otherwise a nearest point 30 m along 120
    // m gives 0.25.
    if (c.length() <= 0.0f) return 0.0f;
    return clamp01(c.nearestDistance(worldPos) / c.length());
}

void registerSplineComponents() {
    ComponentRegistry::add<Spline>("Spline");
    ComponentRegistry::add<SplineGroup>("SplineGroup");
}

}  // namespace eng
