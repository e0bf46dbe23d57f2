/*
 * Draws wireframes of the colliders, wheels and road around a focus point. drawWorld walks the
 * running components, picks a helper by type and draws the road last. The helpers work out
 * world-space points and send their segments through one shared Lines object, which counts them
 * and drops those beyond the budget. What is visited first therefore gets drawn first, and in a
 * crowded scene the road is the first thing to go missing.
 */
#include "game/devtools/debug_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/raycast_hit.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/wheel_collider.h"
#include "engine/physics/wheel_hit.h"
#include "engine/render/debug_lines.h"
#include "engine/spline/spline_group.h"
#include "game/road/path_generator.h"
#include "game/vehicles/universal_wheel.h"

namespace game {
namespace {

using eng::Color;
using eng::DebugLines;
using eng::Vec3;

// The budget for one drawWorld call. Once count reaches kLineBudget, add does nothing, so helpers
// may call it without checking; loops test full() only to stop early.
struct Lines {
    int count = 0;
    bool full() const { return count >= DebugDraw::kLineBudget; }
    void add(const Vec3& a, const Vec3& b, const Color& c) {
        if (full()) return;
        DebugLines::line(a, b, c);
        ++count;
    }
    // A circle of radius r about `centre` in the plane spanned by u and v.
    void circle(const Vec3& centre, const Vec3& u, const Vec3& v, float r, const Color& c,
                int segments = 16) {
        // u and v must be perpendicular unit vectors for a true circle. With 16 segments each step
        // turns 22.5 degrees, and the last one returns to the start and closes the ring.
        Vec3 prev = centre + u * r;
        for (int i = 1; i <= segments; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
            const Vec3 p = centre + (u * std::cos(a) + v * std::sin(a)) * r;
            add(prev, p, c);
            prev = p;
        }
    }
    void cross(const Vec3& p, float s, const Color& c) {
        add(p - Vec3(s, 0, 0), p + Vec3(s, 0, 0), c);
        add(p - Vec3(0, s, 0), p + Vec3(0, s, 0), c);
        add(p - Vec3(0, 0, s), p + Vec3(0, 0, s), c);
    }
};

// Compares the squared distance from the focus to the collider's bounds. On each axis one
// difference is positive outside the box and both are negative or zero inside, where the result is
// 0. For bounds 2 to 4 and a focus at 5: max(-3, 1, 0) = 1.
bool nearFocus(const eng::Collider& c, const Vec3& focus, float radius) {
    Vec3 lo, hi;
    c.bounds(lo, hi);
    const Vec3 d = glm::max(glm::max(lo - focus, focus - hi), Vec3(0.0f));
    return glm::dot(d, d) <= radius * radius;
}

Color colourOf(const eng::Collider& c) {
    if (c.isTrigger()) return c.attachedRigidBody() ? DebugDraw::kSensor : DebugDraw::kTrigger;
    return c.attachedRigidBody() ? DebugDraw::kBody : DebugDraw::kStatic;
}

void box(Lines& out, const eng::Transform& t, const Vec3& centre, const Vec3& size,
         const Color& col) {
    const Vec3 h = size * 0.5f;
    Vec3 p[8];
    // Bits 0, 1 and 2 of the index choose the signs of x, y and z: corner 5 is +x, -y, +z.
    // Transforming each corner carries rotation and uneven scale into the drawing.
    for (int i = 0; i < 8; ++i)
        p[i] = t.transformPoint(centre +
                                Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    // Each edge joins two corners whose indices differ in one bit: four along x, four along y,
    // then four along z.
    static const int e[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                 {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& ed : e) out.add(p[ed[0]], p[ed[1]], col);
}

// A round shape has a single radius, so the largest axis scale is applied to it. The absolute
// value copes with mirrored objects: (1, -3, 2) gives 3.
float maxScale(const eng::Transform& t) {
    const Vec3 s = glm::abs(t.lossyScale());
    return std::max(s.x, std::max(s.y, s.z));
}

void sphere(Lines& out, const eng::Transform& t, const eng::SphereCollider& s, const Color& col) {
    const Vec3 c = t.transformPoint(s.center());
    const float r = s.radius() * maxScale(t);
    out.circle(c, t.right(), t.up(), r, col);
    out.circle(c, t.right(), t.forward(), r, col);
    out.circle(c, t.up(), t.forward(), r, col);
}

void capsule(Lines& out, const eng::Transform& t, const eng::CapsuleCollider& k, const Color& col) {
    const Vec3 axes[3] = {t.right(), t.up(), t.forward()};
    const int d = std::clamp(k.direction(), 0, 2);
    // The other two axes follow in cyclic order: direction 2 (forward) gives u = right and v = up.
    const Vec3 a = axes[d], u = axes[(d + 1) % 3], v = axes[(d + 2) % 3];
    const float r = k.radius() * maxScale(t);
    // The height includes both caps: height 2 and radius 0.5 at scale 1 leave a half-length of
    // 0.5. A height below the diameter gives 0, and the two rings coincide.
    const float half = std::max(0.0f, k.height() * maxScale(t) * 0.5f - r);
    const Vec3 c = t.transformPoint(k.center());
    const Vec3 e0 = c - a * half, e1 = c + a * half;
    out.circle(e0, u, v, r, col);
    out.circle(e1, u, v, r, col);
    for (const Vec3& side : {u, -u, v, -v}) out.add(e0 + side * r, e1 + side * r, col);
}

void mesh(Lines& out, const eng::Transform& t, const eng::MeshCollider& m, const Color& col,
          const Vec3& focus, float radius) {
    const auto& vs = m.vertices();
    const auto& is = m.indices();
    const float r2 = radius * radius;
    // Stopping at i + 2 ignores an incomplete last triangle.
    for (size_t i = 0; i + 2 < is.size() && !out.full(); i += 3) {
        const Vec3 a = t.transformPoint(vs[is[i]]);
        const Vec3 b = t.transformPoint(vs[is[i + 1]]);
        const Vec3 c = t.transformPoint(vs[is[i + 2]]);
        const Vec3 mid = (a + b + c) / 3.0f;
        // Culled per triangle, by its midpoint, since one mesh can reach far beyond the radius.
        if (glm::dot(mid - focus, mid - focus) > r2) continue;
        out.add(a, b, col);
        out.add(b, c, col);
        out.add(c, a, col);
    }
}

// The ray each wheel casts and where it meets the ground.
void playerWheel(Lines& out, const UniversalWheel& w) {
    const eng::Transform& t = w.transform();
    const Vec3 mount = t.position();
    out.add(mount, mount - t.up() * (w.suspensionTravel + w.radius), DebugDraw::kRay);
    eng::RaycastHit hit;
    if (w.HasContact() && w.GetGroundHit(hit)) {
        out.cross(hit.point, 0.12f, DebugDraw::kContact);
        out.add(hit.point, hit.point + hit.normal * 0.5f, DebugDraw::kContact);
    }
}

void engineWheel(Lines& out, const eng::WheelCollider& w) {
    const eng::Transform& t = w.transform();
    const Vec3 top = t.transformPoint(w.center);
    out.add(top, top - t.up() * (w.suspensionDistance + w.radius), DebugDraw::kRay);
    Vec3 pos;
    eng::Quat rot;
    w.getWorldPose(pos, rot);
    // The ring uses the collider's own axes; only the position of the pose is used, not its
    // rotation.
    out.circle(pos, t.up(), t.forward(), w.radius, DebugDraw::kRay, 12);
    eng::WheelHit hit;
    if (w.getGroundHit(hit)) {
        out.cross(hit.point, 0.12f, DebugDraw::kContact);
        out.add(hit.point, hit.point + hit.normal * 0.5f, DebugDraw::kContact);
    }
}

void road(Lines& out, const Vec3& focus, float radius) {
    eng::SceneObject* track = eng::SceneObject::find("Track");
    const eng::SplineGroup* group = track ? track->getComponent<eng::SplineGroup>() : nullptr;
    if (!group || group->members().empty()) return;
    const float len = group->length();
    // Written as a negation so that a NaN length is rejected too.
    if (!(len > 0.0f)) return;
    // Roughly one step per 2 m: a 300 m track gets 150. Above 8000 m the cap holds and the steps
    // grow longer.
    const int n = std::clamp(static_cast<int>(len / 2.0f), 2, 4000);
    const std::vector<float>& offsets = PathGenerator::roadOffsets;
    const float halfLane = PathGenerator::laneW * 0.5f;
    float edge = 0.0f;
    // Offsets of -3 and 3 with a lane width of 3 give an edge of 4.5. With no offsets it stays 0
    // and no edge lines are drawn.
    for (float o : offsets) edge = std::max(edge, std::fabs(o) + halfLane);
    // Widened by the edge, so a stretch still counts when only its side reaches into the radius.
    const float r2 = (radius + edge) * (radius + edge);
    Vec3 prevP(0.0f), prevR(0.0f);
    bool prevNear = false;
    for (int i = 0; i <= n && !out.full(); ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        const Vec3 p = group->positionAt(f) + Vec3(0.0f, 0.05f, 0.0f);
        const Vec3 right = group->orientationAt(f) * Vec3(1.0f, 0.0f, 0.0f);
        const bool isNear = glm::dot(p - focus, p - focus) <= r2;
        // One near end is enough, so the segment crossing the radius is drawn whole. The first
        // sample has no predecessor to join.
        if (i > 0 && (isNear || prevNear)) {
            // Lane offsets are subtracted along the right vector, so a positive offset lies left
            // of the spline.
            out.add(prevP, p, DebugDraw::kSpline);
            // Lane centres (the offsets the traffic drives on) and the road's outer edges.
            for (float o : offsets) out.add(prevP - prevR * o, p - right * o, DebugDraw::kLane);
            if (edge > 0.0f) {
                out.add(prevP + prevR * edge, p + right * edge, DebugDraw::kStatic);
                out.add(prevP - prevR * edge, p - right * edge, DebugDraw::kStatic);
            }
        }
        // Ticks across the road every 20 m show which way the fractions grow.
        if (isNear && i % 10 == 0)
            out.add(p, p + group->tangentAt(f) * 1.5f + Vec3(0, 0.5f, 0), DebugDraw::kSpline);
        // Stored for far samples too: the first near one needs its true predecessor.
        prevP = p;
        prevR = right;
        prevNear = isNear;
    }
}

}  // namespace

// Returns the number of lines sent, at most kLineBudget, or 0 without walking the world when debug
// lines are off.
int DebugDraw::drawWorld(const Vec3& focus, float radius) {
    if (!DebugLines::enabled()) return 0;
    Lines out;
    eng::World::get().forEachRunning([&](eng::Component& c) {
        // The callback cannot end the walk, so the remaining components are passed over cheaply.
        if (out.full()) return;
        if (auto* col = dynamic_cast<eng::Collider*>(&c)) {
            if (!nearFocus(*col, focus, radius)) return;
            const eng::Transform& t = col->transform();
            const Color colour = colourOf(*col);
            switch (col->kind()) {
                case eng::Collider::Kind::Box: {
                    auto& b = static_cast<const eng::BoxCollider&>(*col);
                    box(out, t, b.center(), b.size(), colour);
                    break;
                }
                case eng::Collider::Kind::Sphere:
                    sphere(out, t, static_cast<const eng::SphereCollider&>(*col), colour);
                    break;
                case eng::Collider::Kind::Capsule:
                    capsule(out, t, static_cast<const eng::CapsuleCollider&>(*col), colour);
                    break;
                case eng::Collider::Kind::Mesh:
                    // A solid mesh without a body takes kStaticMesh instead of kStatic, and the
                    // radius is capped at kMeshRadius, which limits how much of the budget meshes
                    // use.
                    mesh(out, t, static_cast<const eng::MeshCollider&>(*col),
                         col->attachedRigidBody() || col->isTrigger() ? colour
                                                                      : DebugDraw::kStaticMesh,
                         focus, std::min(radius, DebugDraw::kMeshRadius));
                    break;
            }
        } else if (auto* w = dynamic_cast<UniversalWheel*>(&c)) {
            // Wheels are tested by position alone, not by bounds.
            if (glm::distance(w->transform().position(), focus) <= radius) playerWheel(out, *w);
        } else if (auto* ew = dynamic_cast<eng::WheelCollider*>(&c)) {
            if (glm::distance(ew->transform().position(), focus) <= radius) engineWheel(out, *ew);
        }
    });
    road(out, focus, radius);
    return out.count;
}

}  // namespace game
