/*
 * Both lookups test for a missing start object first, so a failed search gives nullptr and chained
 * lookups pass it on.
 */
#include "game/ui/menu_panel.h"

#include "game/common/utility.h"

namespace game::menu {

eng::SceneObject* findPanel(const std::string& name) {
    eng::SceneObject* root = eng::SceneObject::find("_menuUI");
    return root ? Utility::FindChild(root, name) : nullptr;
}

eng::SceneObject* findBelow(const eng::SceneObject* parent, const std::string& name) {
    return parent ? Utility::FindChild(parent, name) : nullptr;
}

}  // namespace game::menu
