#pragma once
// An object of the scene tree: a name, an active flag, a layer, a Transform
// and components. Objects are owned by the World; create them with
// SceneObject::create and remove them with destroy (effective at frame end).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/transform.h"

namespace eng {

class Component;

class SceneObject {
  public:
    /// Creates an active object in the world, under `parent` when given.
    static SceneObject* create(std::string name, SceneObject* parent = nullptr);
    /// Marks the object and its subtree for destruction at the end of the frame.
    static void destroy(SceneObject* obj);
    /// First active object with that name in the world (nullptr if none).
    static SceneObject* find(std::string_view name);

    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    const std::string& name() const { return mName; }
    void setName(std::string n) { mName = std::move(n); }
    Transform& transform() { return mTransform; }
    const Transform& transform() const { return mTransform; }

    bool activeSelf() const { return mActive; }
    /// Active and every ancestor active.
    bool activeInHierarchy() const {
        // Kept up to date by every change of an active flag or a parent; while
        // such a change is being delivered, parts of the tree are not yet.
        return sDelivering ? walkActive() : mLastActiveInHierarchy;
    }
    void setActive(bool active);

    int layer() const { return mLayer; }
    void setLayer(int layer);
    /// Sets the layer of this object and its whole subtree.
    void setLayerRecursive(int layer);

    /// Survives scene loads (applies to the root of the object's tree).
    void setDontDestroyOnLoad(bool keep = true);
    bool dontDestroyOnLoad() const;
    bool pendingDestroy() const { return mPendingDestroy; }

    SceneObject* parent() const;
    /// Direct child by name, or a "a/b/c" path.
    SceneObject* findChild(std::string_view path) const;

    /// Adds a component; awake() (and onEnable() when active) run at once.
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T::template noteDefaultCallbacks<T>(*c);  // dependent: Component may be incomplete here
        T* raw = c.get();
        attach(std::move(c), true);
        return raw;
    }
    /// Adds an already made component (from the registry); `wake` runs awake/onEnable now.
    Component* attach(std::unique_ptr<Component> c, bool wake);
    /// Components attached to any object so far: a note of which objects lack a
    /// callback holds while this stays the same.
    static uint64_t attachCount() { return sAttached; }
    /// Destroys one component at the end of the frame.
    static void destroy(Component* c);

    const std::vector<std::unique_ptr<Component>>& components() const { return mComponents; }
    template <class T>
    T* getComponent() const {
        for (auto& c : mComponents)
            if (!isDestroyed(c.get()))
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void getComponents(std::vector<T*>& out) const {
        for (auto& c : mComponents)
            if (!isDestroyed(c.get()))
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    /// Depth first, this object first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* ch : mTransform.children())
            if (T* t = ch->sceneObject().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        getComponents<T>(out);
        for (Transform* ch : mTransform.children())
            ch->sceneObject().getComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent())
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }

    /// For trees built without waking (models, scenes): awake() and onEnable()
    /// of every component in the active part of the subtree, parents first.
    void wakeTree();

    /// Unique id within the run, in creation order.
    uint64_t id() const { return mId; }

  private:
    friend class World;
    friend class Transform;
    static bool isDestroyed(const Component* c);
    explicit SceneObject(std::string name);
    void hierarchyChanged();
    void refreshActive(bool wasActive);
    // Up the tree: active and every ancestor active.
    bool walkActive() const;
    // Activity changes are being delivered (callbacks run while caches lag).
    static int sDelivering;
    static inline uint64_t sAttached = 0;
    struct DeliveringScope;  // counts one delivery in progress for its lifetime

    std::string mName;
    Transform mTransform;
    std::vector<std::unique_ptr<Component>> mComponents;
    bool mActive = true;
    bool mDontDestroyOnLoad = false;
    bool mPendingDestroy = false;
    int mLayer = 0;
    uint64_t mId = 0;
    bool mLastActiveInHierarchy = true;
    bool mGone = false;  // destroyed, memory freed at the end of the batch
};

}  // namespace eng
