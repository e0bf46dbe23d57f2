/*
 * Turns an EntityModel into a placed vehicle. Both concrete factories share create(), which gets
 * an object tree, lets a callback pick the vehicle component and then calls init() on it. They
 * differ only in that callback, and neither uses the controller. Failure gives null and a logged
 * warning.
 */
#include "game/world/entity_factory.h"

#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/scene_object.h"
#include "game/world/base_vehicle.h"

namespace game {

namespace {

// A stored model is always built into a new tree; a live object is copied only
// when asked, else used in place.
eng::SceneObject* buildFrom(const EntityModel& m, bool useGivenModelAsSeed) {
    // The resource wins when both pointers are set.
    if (m.model) return eng::instantiate(*m.model);
    if (m.object) {
        if (useGivenModelAsSeed) return eng::instantiate(*m.object);
        // The caller's own object becomes the vehicle, so init() will move it; the const is
        // dropped for that.
        return const_cast<eng::SceneObject*>(m.object);
    }
    return nullptr;
}

std::string describe(const EntityModel& m) {
    if (m.model) return m.model->path();
    if (m.object) return m.object->name();
    return "null";
}

template <class Pick>
BaseVehicle* create(const EntityModel& m, bool seed, const eng::Vec3& position, Pick pick) {
    eng::SceneObject* obj = buildFrom(m, seed);
    if (!obj) {
        eng::Log::warning("[world] no car model to build a vehicle from");
        return nullptr;
    }
    // Picking comes before init(), so a model without a fitting component is never placed.
    BaseVehicle* v = pick(obj);
    if (!v) {
        eng::Log::warning("[world] car model " + describe(m) +
                          " carries no matching vehicle component");
        // Destroys only a tree built here; an object used in place still belongs to the caller.
        if (obj != m.object) eng::SceneObject::destroy(obj);
        return nullptr;
    }
    v->init(position);
    return v;
}

}  // namespace

BaseVehicle* EntityFactory::CreateVehicle(EntityModel model, bool, VehicleController*,
                                          const eng::Vec3&) {
    eng::Log::info("EntityFactory" + describe(model));
    return nullptr;
}

// Takes whichever BaseVehicle getComponent() returns, without asking isAI().
BaseVehicle* PlayerCarFactory::CreateVehicle(EntityModel model, bool useGivenModelAsSeed,
                                             VehicleController*, const eng::Vec3& position) {
    return create(model, useGivenModelAsSeed, position, [](eng::SceneObject* o) -> BaseVehicle* {
        return o->getComponent<BaseVehicle>();
    });
}

BaseVehicle* AICarFactory::CreateVehicle(EntityModel model, bool useGivenModelAsSeed,
                                         VehicleController*, const eng::Vec3& position) {
    // The traffic car is the vehicle component that answers isAI().
    return create(model, useGivenModelAsSeed, position, [](eng::SceneObject* o) -> BaseVehicle* {
        // An object may carry several vehicle components, so a single getComponent() could return
        // one that is not the traffic car.
        std::vector<BaseVehicle*> all;
        o->getComponents<BaseVehicle>(all);
        for (BaseVehicle* v : all)
            if (v->isAI()) return v;
        return nullptr;
    });
}

}  // namespace game
