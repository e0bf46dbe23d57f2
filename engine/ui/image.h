#pragma once
// A picture (sprite texture) stretched over the rectangle, or a plain colour
// panel without one. The sprite is a texture resource path ("Textures/lock").
#include <memory>
#include <string>

#include "engine/ui/graphic.h"

namespace eng {
class Texture;
}

namespace eng::ui {

class Image : public Graphic {
  public:
    const std::shared_ptr<Texture>& sprite() const { return mSprite; }
    void setSprite(std::shared_ptr<Texture> t) { mSprite = std::move(t); }
    /// Loads the texture at `path`; a missing one leaves the image without a picture.
    void setSprite(const std::string& path);
    void draw(const UiPlacement& p) override;
    void read(const Json& j) override;

  private:
    std::shared_ptr<Texture> mSprite;
};

}  // namespace eng::ui
