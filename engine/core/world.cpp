#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace eng {

World& World::get() {
    static World w;
    return w;
}

SceneObject* World::createObject(std::string name, SceneObject* parent) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
    obj->mId = mNextObjectId++;
    SceneObject* raw = obj.get();
    mObjects.push_back(std::move(obj));
    if (parent) {
        raw->mTransform.mParent = &parent->mTransform;
        parent->mTransform.mChildren.push_back(&raw->mTransform);
        raw->mLastActiveInHierarchy = raw->activeInHierarchy();
        raw->mTransform.markDirty();
    }
    return raw;
}

SceneObject* World::find(std::string_view name) const {
    for (auto& o : mObjects)
        if (!o->mPendingDestroy && o->mName == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

bool World::runnable(const Component* c) {
    return c->mStarted && !c->mDestroyed && c->mEnabled && c->mOwner->activeInHierarchy();
}

void World::registerComponent(Component* c) {
    c->mCreatedFrame = Time::frameCount();
    mComponents.push_back(c);
}

void World::componentActiveChanged(Component* c) {
    bool on = c->isActiveAndEnabled() && !c->mDestroyed;
    if (on && !c->mEnabledCalled) {
        c->mEnabledCalled = true;
        c->onEnable();
    } else if (!on && c->mEnabledCalled) {
        c->mEnabledCalled = false;
        c->onDisable();
        // Deactivating an object stops its routines; disabling a component does not.
        if (!c->mOwner->activeInHierarchy() || c->mDestroyed) stopAllRoutines(c);
    }
}

void World::startPending() {
    size_t n = mComponents.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = mComponents[i];
        if (!c || c->mStarted || !c->mAwoken || c->mDestroyed || !c->isActiveAndEnabled()) continue;
        c->mStarted = true;
        c->start();
    }
}

void World::markDestroy(SceneObject* obj) {
    if (!obj || obj->mPendingDestroy) return;
    obj->mPendingDestroy = true;
    for (auto& c : obj->mComponents) c->mDestroyed = true;
    for (Transform* ch : obj->mTransform.children()) markDestroy(&ch->sceneObject());
    mPendingObjects.push_back(obj);
}

void World::markDestroy(Component* c) {
    if (!c || c->mDestroyed) return;
    c->mDestroyed = true;
    mPendingComponents.push_back(c);
}

// ---- routines ----

RoutineId World::startRoutine(Component* owner, Routine r) {
    if (!r.valid()) return 0;
    if (!owner || owner->mDestroyed || !owner->mOwner->activeInHierarchy()) {
        Log::warning("[core] routine not started: its component is inactive or destroyed");
        return 0;
    }
    Routine::Handle h = r.release();
    h.resume();
    if (h.done()) {
        h.destroy();
        return 0;
    }
    RoutineId id = mNextRoutine++;
    mRoutines.push_back({id, owner, h});
    return id;
}

void World::stopRoutine(RoutineId id) {
    for (auto& e : mRoutines)
        if (e.id == id && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
}

void World::stopAllRoutines(const Component* owner) {
    for (auto& e : mRoutines)
        if (e.owner == owner && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
}

bool World::routineRunning(RoutineId id) const {
    for (auto& e : mRoutines)
        if (e.id == id && e.handle) return true;
    return false;
}

size_t World::routineCount() const {
    size_t n = 0;
    for (auto& e : mRoutines)
        if (e.handle) ++n;
    return n;
}

void World::runRoutines() {
    size_t n = mRoutines.size();
    for (size_t i = 0; i < n; ++i) {
        // Copy: a resumed routine may start others and grow the vector.
        RoutineEntry e = mRoutines[i];
        if (!e.handle) continue;
        if (e.owner->mDestroyed || !e.owner->mOwner->activeInHierarchy()) continue;
        bool done = Routine::tick(e.handle);
        if (done && mRoutines[i].handle == e.handle) {
            e.handle.destroy();
            mRoutines[i].handle = {};
        }
    }
    std::erase_if(mRoutines, [](const RoutineEntry& e) { return !e.handle; });
}

// ---- destruction ----

void World::destroyNow(SceneObject* obj) {
    // Children first, so a parent's onDestroy still sees itself whole.
    while (!obj->mTransform.mChildren.empty()) destroyNow(&obj->mTransform.mChildren.back()->sceneObject());
    for (auto& c : obj->mComponents) {
        c->mDestroyed = true;
        if (c->mEnabledCalled) {
            c->mEnabledCalled = false;
            c->onDisable();
        }
        stopAllRoutines(c.get());
        if (c->mAwoken) c->onDestroy();
        std::replace(mComponents.begin(), mComponents.end(), c.get(), static_cast<Component*>(nullptr));
        std::erase(mPendingComponents, c.get());
    }
    if (Transform* p = obj->mTransform.mParent) std::erase(p->mChildren, &obj->mTransform);
    obj->mTransform.mParent = nullptr;
    auto it = std::find_if(mObjects.begin(), mObjects.end(), [&](auto& u) { return u.get() == obj; });
    if (it != mObjects.end()) mObjects.erase(it);
}

size_t World::flushDestroyed() {
    size_t count = 0;
    // Components destroyed one by one.
    auto comps = std::move(mPendingComponents);
    mPendingComponents.clear();
    for (Component* c : comps) {
        SceneObject* o = c->mOwner;
        if (o->mPendingDestroy) continue;  // goes with its object
        if (c->mEnabledCalled) {
            c->mEnabledCalled = false;
            c->onDisable();
        }
        stopAllRoutines(c);
        if (c->mAwoken) c->onDestroy();
        std::replace(mComponents.begin(), mComponents.end(), c, static_cast<Component*>(nullptr));
        std::erase_if(o->mComponents, [&](auto& u) { return u.get() == c; });
    }
    // Objects: destroy the topmost marked ones (their subtree goes with them).
    auto objs = std::move(mPendingObjects);
    mPendingObjects.clear();
    std::vector<uint64_t> ids;
    for (SceneObject* o : objs) ids.push_back(o->mId);
    for (uint64_t id : ids) {
        auto it = std::find_if(mObjects.begin(), mObjects.end(), [&](auto& u) { return u->mId == id; });
        if (it == mObjects.end()) continue;  // already gone with a parent
        SceneObject* o = it->get();
        SceneObject* p = o->parent();
        if (p && p->mPendingDestroy) continue;  // its parent takes it
        destroyNow(o);
        ++count;
    }
    std::erase(mComponents, nullptr);
    return count;
}

void World::destroyForSceneLoad() {
    std::vector<uint64_t> ids;
    for (auto& o : mObjects)
        if (!o->parent() && !o->mDontDestroyOnLoad) ids.push_back(o->mId);
    for (uint64_t id : ids) {
        auto it = std::find_if(mObjects.begin(), mObjects.end(), [&](auto& u) { return u->mId == id; });
        if (it != mObjects.end()) destroyNow(it->get());
    }
    std::erase_if(mPendingObjects, [&](SceneObject* o) {
        return std::none_of(mObjects.begin(), mObjects.end(), [&](auto& u) { return u.get() == o; });
    });
    std::erase(mComponents, nullptr);
}

void World::clear() {
    while (!mObjects.empty()) {
        SceneObject* root = mObjects.back().get();
        while (root->parent()) root = root->parent();
        destroyNow(root);
    }
    for (auto& e : mRoutines)
        if (e.handle) e.handle.destroy();
    mRoutines.clear();
    mComponents.clear();
    mPendingObjects.clear();
    mPendingComponents.clear();
}

}  // namespace eng
