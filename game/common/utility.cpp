/*
 * Implements the shared helpers: searches through the object tree, text formatting for times and
 * vectors, and the values of the fixed rotations, colour and switches. The helpers keep no state
 * between calls.
 */
#include "game/common/utility.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace game {

float Utility::test1 = 0.0f;
float Utility::test2 = 0.0f;
float Utility::test3 = 0.0f;
const eng::Quat Utility::q90cw = eng::angleAxis(90.0f, eng::vec3::up);
const eng::Quat Utility::q180cw = eng::angleAxis(180.0f, eng::vec3::up);
const eng::Color Utility::mColor{1.0f, 0.784f, 0.0f, 1.0f};
bool Utility::noAI = false;
bool Utility::straightRoads = false;
bool Utility::showStatics = false;

eng::SceneObject* Utility::FindChild(const eng::SceneObject* parent, const std::string& name) {
    if (!parent) return nullptr;
    eng::SceneObject* candidate = nullptr;
    for (eng::Transform* t : parent->transform().children()) {
        eng::SceneObject& child = t->sceneObject();
        if (child.name() == name) return &child;
        // Not returned at once: a later direct child with the name still wins, and a match in a
        // later subtree replaces this one.
        if (eng::SceneObject* deeper = FindChild(&child, name)) candidate = deeper;
    }
    return candidate;
}

eng::SceneObject* Utility::GetFirstChild(const eng::SceneObject* parent) {
    if (!parent || parent->transform().childCount() == 0) return nullptr;
    return &parent->transform().child(0)->sceneObject();
}

std::string Utility::formatTime(float f) {
    // Truncates, so 75.9 becomes 75 seconds and the text "01:15".
    int s = static_cast<int>(f);
    int minutes = s / 60;
    int seconds = s - minutes * 60;
    // Below 600 seconds the minutes have one digit and need the leading zero.
    std::string out = s < 600 ? "0" : "";
    out += std::to_string(minutes);
    out += ":";
    if (seconds < 10) out += "0";
    out += std::to_string(seconds);
    return out;
}

static std::string floatText(float v) {
    char buf[32];
    // %g drops trailing zeros and keeps six significant digits: 1.5 prints as "1.5", 1234567 as
    // "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string Utility::tostr(const eng::Vec3& v) {
    return "(" + floatText(v.x) + "," + floatText(v.y) + "," + floatText(v.z) + ")";
}

void Utility::Log(const std::string& msg) { eng::Log::info(msg); }

}  // namespace game
