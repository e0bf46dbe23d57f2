#pragma once
// A perspective camera on a scene object; it looks along the object's +z with
// +y up. The main camera (the first enabled camera with `main` set, in creation
// order) is the one the scene is drawn from.
// JSON: { "type": "Camera", "fieldOfView": 60, "near": 0.3, "far": 1000,
//         "clearColor": [r,g,b], "main": true, "cacheStatic": false }
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
};

class Camera : public Component {
  public:
    float fieldOfView = 60.0f;  ///< vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color clearColor{0.19f, 0.30f, 0.47f, 1.0f};
    bool isMain = true;
    /// For a camera that stands still over a mostly still scene (a showroom):
    /// the backend keeps the picture of everything that did not move and
    /// redraws only the screen area that moving things (and their shadows) cover.
    bool cacheStatic = false;

    /// The camera the scene is drawn from, or nullptr.
    static Camera* main();

    /// World to OpenGL view space (right-handed, looking down -z).
    Mat4 viewMatrix() const;
    /// OpenGL projection for an aspect ratio (width / height).
    Mat4 projectionMatrix(float aspect) const;
    /// Screen pixels (origin bottom left) and depth in metres along the view; z < 0 is behind.
    Vec3 worldToScreenPoint(const Vec3& p) const;
    /// Ray from the camera through a screen pixel (origin bottom left).
    Ray screenPointToRay(const Vec2& pixel) const;

    void read(const Json& j) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

}  // namespace eng
