#pragma once
// Scenes are JSON files in assets/scenes/NAME.json:
//   { "type": "scene", "settings": { ... }, "objects": [ ...object trees ] }
// loadScene() only makes the request: isLoading() is true from then until the
// end of the first frame after the request's frame, when the old scene's
// objects (all but those that survive loads) are destroyed, the new ones are
// built and woken, and onSceneLoaded reaches every live component.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace eng {

class SceneManager {
  public:
    /// Requests a load; a later request in the same frames replaces it.
    /// Returns false (and logs) when no such scene file exists.
    static bool loadScene(const std::string& name);
    static bool isLoading();
    static const std::string& activeScene();
    /// The "settings" object of the loaded scene (empty object if none).
    static const nlohmann::json& settings();
    /// Called after each load, before components hear onSceneLoaded.
    static int addLoadedListener(std::function<void(const std::string&)> f);
    static void removeLoadedListener(int id);
    /// Called before the old scene is torn down.
    static int addUnloadingListener(std::function<void(const std::string&)> f);

    /// Frame loop: completes a pending load when its time has come.
    static void endOfFrame();
    /// Loads at once (start-up and tests). Returns false if the scene is missing or damaged.
    static bool loadNow(const std::string& name);
    static void reset();
};

}  // namespace eng
