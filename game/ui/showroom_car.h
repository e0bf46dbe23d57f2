#pragma once
// A turntable of the showroom: shows a display copy (renderers only, no
// physics or sound) of the model "Entity/" + the name of user car `index`,
// and hides its child "Cover" once the model is there. Without a model the
// covered plinth stays.
// JSON: { "type": "ShowroomCar", "index": 3 }
#include "engine/core/component.h"

namespace game {

class ShowroomCar : public eng::Component {
  public:
    int index = 0;  ///< position in the catalogue's user-car list

    void read(const eng::Json& fields) override;
    void start() override;

    /// The display copy once built, or nullptr.
    eng::SceneObject* mDisplay = nullptr;
};

}  // namespace game
