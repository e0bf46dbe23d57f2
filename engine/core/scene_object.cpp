/*
 * Connects objects of the scene tree to the World, which owns them, and to their Transform, which
 * holds the parent and child links. Most of the logic tracks effective activity: a changed flag or
 * parent leads to refreshActive(), which compares the cached value with a fresh walk up the tree
 * and passes a difference on to components and children. wakeTree() does the first such pass for
 * trees built without waking.
 */
#include "engine/core/scene_object.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace eng {

SceneObject::SceneObject(std::string name) : mName(std::move(name)), mTransform(*this) {}

// Defaulted here because deleting the owned components needs the complete Component type, which
// the header just declares.
SceneObject::~SceneObject() = default;

bool SceneObject::isDestroyed(const Component* c) { return c->destroyed(); }

SceneObject* SceneObject::create(std::string name, SceneObject* parent) {
    return World::get().createObject(std::move(name), parent);
}

void SceneObject::destroy(SceneObject* obj) { World::get().markDestroy(obj); }
void SceneObject::destroy(Component* c) { World::get().markDestroy(c); }

SceneObject* SceneObject::find(std::string_view name) { return World::get().find(name); }

int SceneObject::sDelivering = 0;

// A count and not a flag, because deliveries nest: a callback that calls setActive() raises it to
// 2, and the end of the inner delivery must not send activeInHierarchy() back to caches that still
// lag.
struct SceneObject::DeliveringScope {
    DeliveringScope() { ++sDelivering; }
    ~DeliveringScope() { --sDelivering; }
};

bool SceneObject::walkActive() const {
    for (const Transform* t = &mTransform; t; t = t->parent())
        if (!t->sceneObject().mActive) return false;
    return true;
}

SceneObject* SceneObject::parent() const {
    return mTransform.parent() ? &mTransform.parent()->sceneObject() : nullptr;
}

SceneObject* SceneObject::findChild(std::string_view path) const {
    Transform* t = mTransform.find(path);
    return t ? &t->sceneObject() : nullptr;
}

void SceneObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::warning("[core] layer out of range 0..31 refused on \"" + mName + "\"");
        return;
    }
    mLayer = layer;
}

void SceneObject::setLayerRecursive(int layer) {
    setLayer(layer);
    for (Transform* c : mTransform.children()) c->sceneObject().setLayerRecursive(layer);
}

// The flag lands on whichever object is the root now. If that root is later parented elsewhere,
// the new root's flag decides.
void SceneObject::setDontDestroyOnLoad(bool keep) {
    SceneObject* r = &mTransform.root()->sceneObject();
    r->mDontDestroyOnLoad = keep;
}

bool SceneObject::dontDestroyOnLoad() const {
    const Transform* t = &mTransform;
    while (t->parent()) t = t->parent();
    return t->sceneObject().mDontDestroyOnLoad;
}

void SceneObject::setActive(bool active) {
    if (mActive == active) return;
    mActive = active;
    hierarchyChanged();
}

// Delivers onEnable/onDisable to the subtree whose effective activity changed.
void SceneObject::refreshActive(bool /*wasActive*/) {
    bool now = walkActive();
    // Descendants depend on this value, so no change here means none below. Switching on a child
    // of an inactive parent ends here without callbacks.
    if (now == mLastActiveInHierarchy) return;
    mLastActiveInHierarchy = now;
    const DeliveringScope delivering;
    World& w = World::get();
    // By index with the size read each turn: a callback may add components, which can move the
    // vector's storage.
    for (size_t i = 0; i < mComponents.size(); ++i) {
        Component* c = mComponents[i].get();
        // A component attached while inactive gets its awake() on the first activation. Until then
        // deactivation skips it, so it hears no onDisable() before awake().
        if (!c->mAwoken) {
            if (now && !c->mDestroyed) {
                // Set before the call, so a nested activity change from inside awake() does not
                // wake it twice.
                c->mAwoken = true;
                c->awake();
            } else {
                continue;
            }
        }
        w.componentActiveChanged(c);
    }
    for (size_t i = 0; i < mTransform.children().size(); ++i)
        mTransform.children()[i]->sceneObject().refreshActive(false);
}

// Also for objects marked for destruction: children added to them since must
// still see the change (their cached activity drives the frame loop).
void SceneObject::hierarchyChanged() { refreshActive(mLastActiveInHierarchy); }

void SceneObject::wakeTree() {
    const DeliveringScope delivering;
    mLastActiveInHierarchy = walkActive();
    if (mLastActiveInHierarchy && !mPendingDestroy) {
        for (size_t i = 0; i < mComponents.size(); ++i) {
            Component* c = mComponents[i].get();
            if (c->mDestroyed) continue;
            if (!c->mAwoken) {
                c->mAwoken = true;
                c->awake();
            }
            // awake() may have marked its own component for destruction, in which case it is not
            // enabled.
            if (!c->mDestroyed) World::get().componentActiveChanged(c);
        }
    }
    for (size_t i = 0; i < mTransform.children().size(); ++i)
        mTransform.children()[i]->sceneObject().wakeTree();
}

Component* SceneObject::attach(std::unique_ptr<Component> c, bool wake) {
    ++sAttached;
    Component* raw = c.get();
    // Owner, list entry and registration are in place before awake(), so the callback can already
    // reach its object and siblings.
    raw->mOwner = this;
    mComponents.push_back(std::move(c));
    World::get().registerComponent(raw);
    if (wake && activeInHierarchy()) {
        raw->mAwoken = true;
        raw->awake();
        if (!raw->mDestroyed) World::get().componentActiveChanged(raw);
    }
    return raw;
}

}  // namespace eng
