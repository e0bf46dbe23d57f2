/*
 * Replaces the running scene with another one described by a JSON document. A request just stores
 * a name and the current frame number; endOfFrame() later hands that name to loadNow(), which
 * parses the document before touching the old scene, then tears down, builds, wakes and announces.
 * One function-local state object holds the request, the settings and the listeners shared by the
 * static methods.
 */
#include "engine/core/scene_manager.h"

#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/component.h"
#include "engine/core/detail/time_internal.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace eng {
namespace {
struct SceneState {
    std::string active;
    std::string pending;
    long long requestFrame = -1;
    nlohmann::json settings = nlohmann::json::object();
    // Both maps take their ids from nextId, so an id is in one of them at most and removal can try
    // both. Listeners run in ascending id, which is the order they were added.
    std::map<int, std::function<void(const std::string&)>> loaded, unloading;
    int nextId = 1;
};
SceneState& ss() {
    static SceneState s;
    return s;
}
bool readScene(const std::string& name, nlohmann::json& out) {
    auto f = Resources::findFile("scenes/" + name, {".json"});
    if (!f) return false;
    std::ifstream in(*f);
    std::stringstream buf;
    buf << in.rdbuf();
    // With exceptions off, bad text yields a discarded value. A valid document whose top level is
    // an array is refused as well.
    out = nlohmann::json::parse(buf.str(), nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        Log::error("[scene] \"" + name + "\" is not valid JSON");
        return false;
    }
    return true;
}
}  // namespace

bool SceneManager::loadScene(const std::string& name) {
    if (!Resources::findFile("scenes/" + name, {".json"})) {
        Log::error("[scene] no scene named \"" + name + "\"");
        return false;
    }
    ss().pending = name;
    ss().requestFrame = Time::frameCount();
    return true;
}

bool SceneManager::isLoading() { return !ss().pending.empty(); }
const std::string& SceneManager::activeScene() { return ss().active; }
const nlohmann::json& SceneManager::settings() { return ss().settings; }

int SceneManager::addLoadedListener(std::function<void(const std::string&)> f) {
    int id = ss().nextId++;
    ss().loaded[id] = std::move(f);
    return id;
}
void SceneManager::removeLoadedListener(int id) {
    ss().loaded.erase(id);
    ss().unloading.erase(id);
}
int SceneManager::addUnloadingListener(std::function<void(const std::string&)> f) {
    int id = ss().nextId++;
    ss().unloading[id] = std::move(f);
    return id;
}

void SceneManager::endOfFrame() {
    auto& s = ss();
    // A request made in frame 10 is passed over at the end of frame 10 (10 <= 10) and served at
    // the end of frame 11.
    if (s.pending.empty() || Time::frameCount() <= s.requestFrame) return;
    // Emptied before loading, so a loadScene() call from a callback during the load stays pending
    // instead of being wiped afterwards.
    std::string name = std::move(s.pending);
    s.pending.clear();
    loadNow(name);
}

bool SceneManager::loadNow(const std::string& name) {
    nlohmann::json doc;
    if (!readScene(name, doc)) {
        Log::error("[scene] could not load \"" + name + "\"");
        return false;
    }
    auto& s = ss();
    // Iterates over a copy, since a listener may add or remove listeners. One removed during this
    // pass is still called.
    auto unloading = s.unloading;
    for (auto& [id, f] : unloading) f(s.active);
    World::get().destroyForSceneLoad();
    s.active = name;
    s.settings = doc.value("settings", nlohmann::json::object());
    std::vector<SceneObject*> roots;
    if (auto it = doc.find("objects"); it != doc.end() && it->is_array())
        for (auto& od : *it)
            if (SceneObject* o = buildObject(od, nullptr)) roots.push_back(o);
    // Waking waits until all trees are built, so an awake() can find objects from later trees.
    for (SceneObject* o : roots) o->wakeTree();
    Time::Internal::sceneLoaded();
    auto loaded = s.loaded;
    for (auto& [id, f] : loaded) f(name);
    World::get().forEachLive([&](Component& c) {
        // Never before awake(): a component still waiting for activation hears nothing.
        if (!c.destroyed() && c.awoken()) c.onSceneLoaded(name);
    });
    return true;
}

void SceneManager::reset() {
    auto& s = ss();
    // nextId keeps counting, so an id from before the reset cannot remove a listener added after
    // it.
    s.active.clear();
    s.pending.clear();
    s.requestFrame = -1;
    s.settings = nlohmann::json::object();
    s.loaded.clear();
    s.unloading.clear();
}

}  // namespace eng
