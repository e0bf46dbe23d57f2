#pragma once
// Physics debug drawing through the renderer's debug lines: colliders (static
// white, on bodies green, trigger zones yellow, trigger zones riding on a body,
// such as traffic sensors, magenta), wheel rays with their contact points, the
// road's spline and its lanes. Everything is drawn within a radius of a focus
// point (the camera) so long roads stay cheap.
#include "engine/core/math.h"

namespace game {

class DebugDraw {
  public:
    static inline const eng::Color kStatic{0.85f, 0.85f, 0.85f, 1.0f};
    /// Road and ground meshes: faint, so what moves stands out over them.
    static inline const eng::Color kStaticMesh{0.85f, 0.85f, 0.85f, 0.25f};
    static inline const eng::Color kBody{0.2f, 1.0f, 0.3f, 1.0f};
    static inline const eng::Color kTrigger{1.0f, 0.85f, 0.1f, 1.0f};
    static inline const eng::Color kSensor{1.0f, 0.2f, 0.9f, 1.0f};
    static inline const eng::Color kRay{0.3f, 0.6f, 1.0f, 1.0f};
    static inline const eng::Color kContact{1.0f, 0.25f, 0.15f, 1.0f};
    static inline const eng::Color kSpline{0.1f, 0.95f, 0.95f, 1.0f};
    static inline const eng::Color kLane{1.0f, 0.5f, 0.1f, 1.0f};

    /// Queues this frame's lines for everything within `radius` metres of
    /// `focus`; returns how many lines were queued. Draws nothing while the
    /// debug lines are off.
    static int drawWorld(const eng::Vec3& focus, float radius = 250.0f);

    /// Most lines one frame may queue (a dense mesh collider stops there).
    static constexpr int kLineBudget = 60000;
    /// Triangles of mesh colliders are drawn only this close to the focus.
    static constexpr float kMeshRadius = 80.0f;
};

}  // namespace game
