#pragma once
// Lookups shared by the menu screens: the menu UI root "_menuUI" (scene-wide,
// active objects only) and named objects below it.
#include <string>

namespace eng {
class SceneObject;
}

namespace game::menu {

/// "_menuUI" by a scene-wide search, then `name` below it with Utility::FindChild; nullptr when
/// absent.
eng::SceneObject* findPanel(const std::string& name);
/// `name` below `parent` (Utility::FindChild); nullptr when `parent` is.
eng::SceneObject* findBelow(const eng::SceneObject* parent, const std::string& name);
/// Component T of the object `name` below `parent`, or nullptr.
template <class T>
T* findComponentBelow(const eng::SceneObject* parent, const std::string& name);

}  // namespace game::menu

#include "engine/core/scene_object.h"

template <class T>
T* game::menu::findComponentBelow(const eng::SceneObject* parent, const std::string& name) {
    eng::SceneObject* o = findBelow(parent, name);
    return o ? o->getComponent<T>() : nullptr;
}
