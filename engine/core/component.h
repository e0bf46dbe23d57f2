#pragma once
// Base of every behaviour attached to a scene object.
//
// Callback guarantees (the frame loop in engine.h calls them in this order):
//  - awake(): once, right after creation (for trees built from a model or a
//    scene: after the whole tree and every stored field are in place).
//  - onEnable()/onDisable(): when the component becomes active-and-enabled or
//    stops being so (object activation, enabled flag, destruction).
//  - start(): once, before the first fixedUpdate/update, in creation order.
//    A component created during a frame starts in the next frame.
//  - fixedUpdate(): every physics step (0.02 s of scaled time), none while the
//    time scale is 0. Contact and zone callbacks follow each step.
//  - update(): every frame; lateUpdate(): after all updates and routines.
//  - onGui(): while the overlay is drawn, after the 3D scene and the UI tree.
//  - onDestroy(): once, at the end of the frame in which destroy was asked.
//  - onApplicationPause(bool), onApplicationQuit(): application events.
//  - onSceneLoaded(name): after a scene load completed, to every live component
//    that has woken (inactive ones included).
// Inactive objects and disabled components get none of the per-frame or
// physics callbacks. Objects marked for destruction get none either.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/contact.h"
#include "engine/core/routine.h"

namespace eng {

class SceneObject;
class Transform;
using Json = nlohmann::json;

class Component {
  public:
    Component() = default;
    /// Copies stored settings (enabled flag and the derived class's fields), never runtime links.
    Component(const Component& other) : mEnabled(other.mEnabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    SceneObject& sceneObject() const { return *mOwner; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return mEnabled; }
    void setEnabled(bool e);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool started() const { return mStarted; }
    /// awake() has run (it waits for the object's first activation).
    bool awoken() const { return mAwoken; }
    bool destroyed() const { return mDestroyed; }

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // The defaults note that the class has no such callback, so the world
    // stops calling it there (most components have one or two of the four).
    virtual void fixedUpdate();
    virtual void update();
    virtual void lateUpdate();
    virtual void onGui();
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationQuit() {}
    virtual void onSceneLoaded(const std::string& /*sceneName*/) {}

    /// Notes on `c`, made as a T, the per-frame callbacks T leaves to this
    /// class, so that the world never lists it for them (not even while it
    /// waits inactive for its start). Called wherever a T is made.
    template <class T>
    static void noteDefaultCallbacks(Component& c) {
        c.mDefaultPhases |= defaultCallbacksOf<T>();
        c.mDefaultContacts |= defaultContactsOf<T>();
    }

    // As the per-frame ones: the defaults note that the class has no such callback,
    // so that the physics delivers only to components that hear contacts or zones.
    virtual void onCollisionEnter(const Collision&);
    virtual void onCollisionStay(const Collision&);
    virtual void onCollisionExit(const Collision&);
    virtual void onTriggerEnter(Collider&);
    virtual void onTriggerStay(Collider&);
    virtual void onTriggerExit(Collider&);
    enum ContactCallback : unsigned char {
        kCollisionEnter = 1u << 0,
        kCollisionStay = 1u << 1,
        kCollisionExit = 1u << 2,
        kTriggerEnter = 1u << 3,
        kTriggerStay = 1u << 4,
        kTriggerExit = 1u << 5,
    };
    /// False once the class is known to leave that callback to this class (a no-op).
    bool hearsContact(ContactCallback cb) const { return !(mDefaultContacts & cb); }

    /// Reads stored field values from a model or scene file.
    virtual void read(const Json& /*fields*/) {}

    /// Starts a routine on this component; it runs up to its first wait now.
    /// Returns 0 when it finished at once or the component cannot run routines.
    RoutineId startRoutine(Routine r);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

  private:
    friend class SceneObject;
    friend class World;
    // Bits as World::Phase: fixed 0, update 1, late 2, gui 3.
    template <class T>
    static constexpr unsigned char defaultCallbacksOf() {
        using Callback = void (Component::*)();
        unsigned char bits = 0;
        if constexpr (std::is_same_v<decltype(&T::fixedUpdate), Callback>) bits |= 1u << 0;
        if constexpr (std::is_same_v<decltype(&T::update), Callback>) bits |= 1u << 1;
        if constexpr (std::is_same_v<decltype(&T::lateUpdate), Callback>) bits |= 1u << 2;
        if constexpr (std::is_same_v<decltype(&T::onGui), Callback>) bits |= 1u << 3;
        return bits;
    }
    template <class T>
    static constexpr unsigned char defaultContactsOf() {
        using OnCollision = void (Component::*)(const Collision&);
        using OnTrigger = void (Component::*)(Collider&);
        unsigned char bits = 0;
        if constexpr (std::is_same_v<decltype(&T::onCollisionEnter), OnCollision>)
            bits |= kCollisionEnter;
        if constexpr (std::is_same_v<decltype(&T::onCollisionStay), OnCollision>)
            bits |= kCollisionStay;
        if constexpr (std::is_same_v<decltype(&T::onCollisionExit), OnCollision>)
            bits |= kCollisionExit;
        if constexpr (std::is_same_v<decltype(&T::onTriggerEnter), OnTrigger>)
            bits |= kTriggerEnter;
        if constexpr (std::is_same_v<decltype(&T::onTriggerStay), OnTrigger>) bits |= kTriggerStay;
        if constexpr (std::is_same_v<decltype(&T::onTriggerExit), OnTrigger>) bits |= kTriggerExit;
        return bits;
    }
    SceneObject* mOwner = nullptr;
    bool mEnabled = true;
    bool mStarted = false;
    bool mAwoken = false;
    bool mDestroyed = false;
    bool mEnabledCalled = false;  // onEnable delivered and not yet matched by onDisable
    long long mCreatedFrame = 0;
    size_t mSlot = 0;  // index in the world's component list
    // Per-frame callbacks this class does not override (bit per World::Phase),
    // and the component's index in each of the world's per-phase lists.
    unsigned char mDefaultPhases = 0;
    unsigned char mDefaultContacts = 0;  // contact callbacks it leaves to this class
    size_t mPhaseSlot[5] = {~size_t(0), ~size_t(0), ~size_t(0), ~size_t(0), ~size_t(0)};
};

}  // namespace eng

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace eng {
// Asked for every listed component in every phase: inline where the phase loops
// are instantiated. Uses the object's cached hierarchy activity (kept by
// SceneObject::refreshActive) instead of walking up the tree.
inline bool World::runnable(const Component* c) {
    return c->mStarted && !c->mDestroyed && c->mEnabled && c->mOwner->mLastActiveInHierarchy;
}
inline unsigned World::phaseBits(const Component* c) { return c->mDefaultPhases; }

template <class T>
T* Component::getComponent() const {
    return mOwner->getComponent<T>();
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return mOwner->getComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent() const {
    return mOwner->getComponentInParent<T>();
}
}  // namespace eng
