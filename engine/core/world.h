#pragma once
// The set of live scene objects and components, in creation order, and the
// bookkeeping the frame loop needs: deferred destruction and routines.
// Iteration is guarded: objects made or destroyed while a phase runs do not
// disturb it (new ones wait for the next frame, destroyed ones go silent).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"

namespace eng {

class Component;
class SceneObject;

class World {
  public:
    static World& get();
    World();

    SceneObject* createObject(std::string name, SceneObject* parent);
    void markDestroy(SceneObject* obj);
    void markDestroy(Component* c);
    SceneObject* find(std::string_view name) const;
    /// Every live object, in creation order (includes inactive ones).
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return mObjects; }
    size_t componentCount() const { return mComponents.size(); }

    /// Calls f(component) for every started, active and enabled component that
    /// existed when the call began, in creation order.
    template <class F>
    void forEachRunning(F&& f) {
        ++mIterating;
        size_t n = mComponents.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = mComponents[i];
            if (c && runnable(c)) f(*c);
        }
        --mIterating;
    }
    /// The per-frame callbacks, each with its own list of the components that
    /// have it (a component leaves a list the first time the default runs).
    enum Phase {
        PhaseFixed = 0,
        PhaseUpdate,
        PhaseLate,
        PhaseGui,
        PhaseStart,
        PhaseCount
    };  // PhaseStart: not started yet
    /// Like forEachRunning, for the components that may have phase `p`'s
    /// callback; f must call that callback.
    template <class F>
    void forEachInPhase(Phase p, F&& f) {
        ++mIterating;
        std::vector<Component*>& list = mPhases[p];
        const unsigned bit = 1u << p;
        size_t n = list.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = list[i];
            if (!c || !runnable(c)) continue;
            f(*c);
            // Still listed means still alive (a scene loaded from the callback clears the slot).
            if (list[i] == c && (phaseBits(c) & bit)) mPhaseStale[p] = true;
        }
        --mIterating;
        if (mPhaseStale[p] && mIterating == 0) compactPhase(p);
    }
    /// Calls f on every live component (also inactive ones) existing at the call.
    template <class F>
    void forEachLive(F&& f) {
        ++mIterating;
        size_t n = mComponents.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* c = mComponents[i]) f(*c);
        --mIterating;
    }
    /// Runs start() on components that have not started yet.
    void startPending();

    RoutineId startRoutine(Component* owner, Routine r);
    void stopRoutine(RoutineId id);
    void stopAllRoutines(const Component* owner);
    bool routineRunning(RoutineId id) const;
    size_t routineCount() const;
    void runRoutines();

    /// Destroys everything marked; returns how many objects went.
    size_t flushDestroyed();
    /// Destroys at once every object that does not survive scene loads.
    void destroyForSceneLoad();
    /// Destroys everything now (tests, shutdown).
    void clear();

    // Called by SceneObject/Component.
    void registerComponent(Component* c);
    void componentActiveChanged(Component* c);

  private:
    // Defined in component.h, which every user of the loops above includes.
    static inline bool runnable(const Component* c);
    static inline unsigned phaseBits(const Component* c);
    void compactPhase(int p);
    void destroyNow(SceneObject* obj);

    struct RoutineEntry {
        RoutineId id;
        Component* owner;
        Routine::Handle handle;
        // A routine on the stack cannot be destroyed: stopping it marks it and
        // it goes when it next suspends.
        bool running = false;
        bool stopRequested = false;
    };
    void stopEntry(RoutineEntry& e);
    std::vector<std::unique_ptr<SceneObject>> mObjects;
    std::vector<Component*> mComponents;
    std::vector<RoutineEntry> mRoutines;
    std::vector<SceneObject*> mPendingObjects;
    std::vector<Component*> mPendingComponents;
    RoutineId mNextRoutine = 1;
    uint64_t mNextObjectId = 1;
    bool mRunningRoutines = false;
    // While a pass over mComponents runs, gone components stay as null slots
    // (a scene loaded from a callback must not shift the pass).
    int mIterating = 0;
    bool mHoles = false;
    std::vector<Component*> mPhases[PhaseCount];
    bool mPhaseStale[PhaseCount] = {};
    // Set by whatever can make an unstarted component startable (a new component,
    // an activity or enabled change): without it the start pass would find nothing.
    bool mStartable = true;
    void compactComponents();
    void releaseSlot(Component* c);
    void freeGone();
};

}  // namespace eng
