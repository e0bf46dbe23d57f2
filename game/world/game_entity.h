#pragma once
// Every vehicle of a run is an entity: a component on its scene object, numbered
// by the entity manager in creation order.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {
class SceneObject;
class Transform;
}  // namespace eng

namespace game {

class GameEntity : public eng::Component {
  public:
    enum EntityType : int { ET_PLAYER = 0, ET_AICAR = 1, ET_COUNT = 2 };

    GameEntity() = default;
    /// Copies settings only; the copy binds to its own object on awake.
    GameEntity(const GameEntity& other) : eng::Component(other), mType(other.mType) {}

    /// Binds mModel / mTrans to the owning object.
    void awake() override;

    /// Puts the entity's object at the world `position`.
    virtual void init(const eng::Vec3& position);
    /// Destroys the entity's object and forgets it.
    virtual void deinit();
    virtual void deactivate() {}
    virtual void myUpdate() {}

    eng::SceneObject* getModel() const { return mModel; }
    void setIndex(int i) { mIndex = i; }
    int getIndex() const { return mIndex; }
    eng::Vec3 getPosition() const;
    eng::Quat getRotation() const;

    int mIndex = 0;
    EntityType mType = ET_COUNT;
    eng::SceneObject* mModel = nullptr;
    eng::Transform* mTrans = nullptr;

  protected:
    /// Binds mModel / mTrans when awake has not run yet (inactive models).
    void bindModel();
};

}  // namespace game
