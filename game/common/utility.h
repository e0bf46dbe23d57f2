#pragma once
// Shared helpers: named-descendant search, clock text, the highlight colour,
// unit factors, two fixed rotations and the developer switches.
#include <string>

#include "engine/core/math.h"

namespace eng {
class SceneObject;
}

namespace game {

class Utility {
  public:
    /// Depth-first search below `parent`: a direct child with the name wins at once;
    /// otherwise the match found in the last child subtree that has one. Inactive
    /// objects are searched too. nullptr when nothing matches.
    static eng::SceneObject* FindChild(const eng::SceneObject* parent, const std::string& name);
    /// First direct child, nullptr when there is none.
    static eng::SceneObject* GetFirstChild(const eng::SceneObject* parent);
    /// "mm:ss" of the truncated seconds (three minute digits from 100 minutes on).
    static std::string formatTime(float f);
    /// "(x,y,z)".
    static std::string tostr(const eng::Vec3& v);
    static void Log(const std::string& msg);

    static float test1, test2, test3;
    static const eng::Quat q90cw;
    static const eng::Quat q180cw;
    static const eng::Color mColor;
    static constexpr float kmh2ms = 0.277778f;
    static constexpr float ms2kmh = 3.6f;
    // Build-time developer switches.
    static bool noAI;
    static bool straightRoads;
    static bool showStatics;
};

}  // namespace game
