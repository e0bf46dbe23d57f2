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

// Room for what a running scene starts and ends in a frame, so that a routine or a
// destruction mid-race does not grow these lists.
World::World() {
    mRoutines.reserve(64);
    mPendingObjects.reserve(64);
    mPendingComponents.reserve(64);
}

SceneObject* World::createObject(std::string name, SceneObject* parent) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
    obj->mId = mNextObjectId++;
    SceneObject* raw = obj.get();
    mObjects.push_back(std::move(obj));
    if (parent) {
        raw->mTransform.mParent = &parent->mTransform;
        parent->mTransform.mChildren.push_back(&raw->mTransform);
        raw->mLastActiveInHierarchy = raw->walkActive();
        raw->mTransform.markDirty();
    }
    return raw;
}

SceneObject* World::find(std::string_view name) const {
    for (auto& o : mObjects)
        if (!o->mPendingDestroy && o->mName == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

static_assert(World::PhaseFixed == 0 && World::PhaseUpdate == 1 && World::PhaseLate == 2 &&
                  World::PhaseGui == 3,
              "Component::defaultCallbacksOf sets its bits in this order");

void World::registerComponent(Component* c) {
    mStartable = true;
    c->mCreatedFrame = Time::frameCount();
    c->mSlot = mComponents.size();
    mComponents.push_back(c);
    for (int p = 0; p < PhaseCount; ++p) {
        // Known at creation not to have this callback: never listed.
        if (p != PhaseStart && (c->mDefaultPhases & (1u << p))) continue;
        c->mPhaseSlot[p] = mPhases[p].size();
        mPhases[p].push_back(c);
    }
}

// Drops gone components and those without the phase's callback, keeping creation order.
void World::compactPhase(int p) {
    mPhaseStale[p] = false;
    std::vector<Component*>& list = mPhases[p];
    const unsigned bit = 1u << p;
    size_t out = 0;
    for (Component* c : list) {
        if (!c) continue;
        if (c->mDefaultPhases & bit) {
            c->mPhaseSlot[p] = ~size_t(0);
            continue;
        }
        c->mPhaseSlot[p] = out;
        list[out++] = c;
    }
    list.resize(out);
}

void World::componentActiveChanged(Component* c) {
    mStartable = true;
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

void World::compactComponents() {
    if (mIterating != 0) return;
    for (int p = 0; p < PhaseCount; ++p)
        if (mPhaseStale[p]) compactPhase(p);
    if (!mHoles) return;
    mHoles = false;
    size_t out = 0;
    for (Component* c : mComponents)
        if (c) {
            c->mSlot = out;
            mComponents[out++] = c;
        }
    mComponents.resize(out);
}

// Walks only the components that have not started (a list in creation order).
// A component becomes startable only by being made, awoken (always followed by
// componentActiveChanged) or switched on; with none of that since the last pass
// began, that pass's verdicts all stand and this one would start nothing.
void World::startPending() {
    if (!mStartable) {
        if (mPhaseStale[PhaseStart] && mIterating == 0) compactPhase(PhaseStart);
        return;
    }
    mStartable = false;
    ++mIterating;
    std::vector<Component*>& list = mPhases[PhaseStart];
    const unsigned bit = 1u << PhaseStart;
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || c->mStarted || !c->mAwoken || c->mDestroyed || !c->isActiveAndEnabled()) continue;
        c->mStarted = true;
        c->start();
        if (list[i] == c) {
            c->mDefaultPhases |= bit;
            mPhaseStale[PhaseStart] = true;
        }
    }
    --mIterating;
    if (mPhaseStale[PhaseStart] && mIterating == 0) compactPhase(PhaseStart);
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
    RoutineId id = mNextRoutine++;
    // Listed before its first run so that it can be stopped from inside it.
    mRoutines.push_back({id, owner, h, true, false});
    h.resume();
    auto it = std::find_if(mRoutines.begin(), mRoutines.end(),
                           [&](const RoutineEntry& e) { return e.id == id; });
    if (it == mRoutines.end()) return 0;  // the world was cleared from inside it
    it->running = false;
    if (h.done() || it->stopRequested) {
        h.destroy();
        it->handle = {};  // the entry is dropped by the next routine phase
        return 0;
    }
    return id;
}

void World::stopEntry(RoutineEntry& e) {
    if (!e.handle) return;
    if (e.running) {
        e.stopRequested = true;
        return;
    }
    e.handle.destroy();
    e.handle = {};
}

void World::stopRoutine(RoutineId id) {
    for (auto& e : mRoutines)
        if (e.id == id) stopEntry(e);
}

void World::stopAllRoutines(const Component* owner) {
    for (auto& e : mRoutines)
        if (e.owner == owner) stopEntry(e);
}

bool World::routineRunning(RoutineId id) const {
    for (auto& e : mRoutines)
        if (e.id == id && e.handle && !e.stopRequested) return true;
    return false;
}

size_t World::routineCount() const {
    size_t n = 0;
    for (auto& e : mRoutines)
        if (e.handle && !e.stopRequested) ++n;
    return n;
}

void World::runRoutines() {
    mRunningRoutines = true;
    size_t n = mRoutines.size();
    for (size_t i = 0; i < n; ++i) {
        // By index: a resumed routine may start others and grow the vector.
        if (!mRoutines[i].handle || mRoutines[i].stopRequested) continue;
        Component* owner = mRoutines[i].owner;
        if (owner->mDestroyed || !owner->mOwner->activeInHierarchy()) continue;
        Routine::Handle h = mRoutines[i].handle;
        mRoutines[i].running = true;
        bool done = Routine::tick(h);
        RoutineEntry& e = mRoutines[i];
        e.running = false;
        if (done || e.stopRequested) {
            h.destroy();
            e.handle = {};
        }
    }
    mRunningRoutines = false;
    std::erase_if(mRoutines, [](const RoutineEntry& e) { return !e.handle; });
}

// ---- destruction ----

// Callbacks and unlinking happen here; the memory goes in freeGone() once the
// whole batch is done, so objects destroyed together never see freed neighbours
// and a large teardown stays linear.
void World::destroyNow(SceneObject* obj) {
    obj->mPendingDestroy = true;
    // Children first, so a parent's onDestroy still sees itself whole.
    while (!obj->mTransform.mChildren.empty())
        destroyNow(&obj->mTransform.mChildren.back()->sceneObject());
    // By index: an onDestroy may add a component, which must go too.
    for (size_t i = 0; i < obj->mComponents.size(); ++i) {
        Component* c = obj->mComponents[i].get();
        c->mDestroyed = true;
        if (c->mEnabledCalled) {
            c->mEnabledCalled = false;
            c->onDisable();
        }
        stopAllRoutines(c);
        if (c->mAwoken) c->onDestroy();
        releaseSlot(c);
        if (!mPendingComponents.empty()) std::erase(mPendingComponents, c);
    }
    if (Transform* p = obj->mTransform.mParent) {
        auto& sib = p->mChildren;
        auto it = std::find(sib.rbegin(), sib.rend(), &obj->mTransform);
        if (it != sib.rend()) sib.erase(std::next(it).base());
    }
    obj->mTransform.mParent = nullptr;
    obj->mLastActiveInHierarchy = obj->mActive;  // as it stands now, on its own
    obj->mGone = true;
}

void World::releaseSlot(Component* c) {
    if (c->mSlot < mComponents.size() && mComponents[c->mSlot] == c) {
        mComponents[c->mSlot] = nullptr;
        mHoles = true;
    }
    for (int p = 0; p < PhaseCount; ++p) {
        size_t i = c->mPhaseSlot[p];
        if (i < mPhases[p].size() && mPhases[p][i] == c) {
            mPhases[p][i] = nullptr;
            mPhaseStale[p] = true;
        }
        c->mPhaseSlot[p] = ~size_t(0);
    }
}

void World::freeGone() {
    std::erase_if(mObjects, [](const std::unique_ptr<SceneObject>& o) { return o->mGone; });
}

size_t World::flushDestroyed() {
    size_t count = 0;
    // Components destroyed one by one.
    // Swapped out so that marks made meanwhile wait for the next flush; the
    // lists' storage is handed back afterwards.
    std::vector<Component*> comps;
    comps.swap(mPendingComponents);
    for (Component* c : comps) {
        SceneObject* o = c->mOwner;
        if (o->mPendingDestroy) continue;  // goes with its object
        if (c->mEnabledCalled) {
            c->mEnabledCalled = false;
            c->onDisable();
        }
        stopAllRoutines(c);
        if (c->mAwoken) c->onDestroy();
        releaseSlot(c);
        std::erase_if(o->mComponents, [&](auto& u) { return u.get() == c; });
    }
    // Objects: destroy the topmost marked ones (their subtree goes with them).
    // Marked objects stay allocated until freeGone(), so the pointers are valid.
    std::vector<SceneObject*> objs;
    objs.swap(mPendingObjects);
    for (SceneObject* o : objs) {
        if (o->mGone) continue;  // already gone with a parent
        SceneObject* p = o->parent();
        if (p && p->mPendingDestroy) continue;  // its parent takes it
        destroyNow(o);
        ++count;
    }
    if (count) freeGone();
    compactComponents();
    comps.clear();
    if (mPendingComponents.empty()) mPendingComponents.swap(comps);
    objs.clear();
    if (mPendingObjects.empty()) mPendingObjects.swap(objs);
    return count;
}

void World::destroyForSceneLoad() {
    std::vector<SceneObject*> roots;
    for (auto& o : mObjects)
        if (!o->parent() && !o->mDontDestroyOnLoad && !o->mGone) roots.push_back(o.get());
    for (SceneObject* o : roots)
        if (!o->mGone) destroyNow(o);
    std::erase_if(mPendingObjects, [](SceneObject* o) { return o->mGone; });
    freeGone();
    compactComponents();
}

void World::clear() {
    // A few rounds, in case onDestroy callbacks make new objects.
    for (int round = 0; round < 8 && !mObjects.empty(); ++round) {
        std::vector<SceneObject*> roots;
        for (auto& o : mObjects)
            if (!o->parent() && !o->mGone) roots.push_back(o.get());
        for (SceneObject* o : roots)
            if (!o->mGone) destroyNow(o);
        freeGone();
    }
    for (auto& e : mRoutines)
        if (e.handle) e.handle.destroy();
    mRoutines.clear();
    mComponents.clear();
    mHoles = false;
    for (int p = 0; p < PhaseCount; ++p) {
        mPhases[p].clear();
        mPhaseStale[p] = false;
    }
    mObjects.clear();
    mPendingObjects.clear();
    mPendingComponents.clear();
    mStartable = true;
}

}  // namespace eng
