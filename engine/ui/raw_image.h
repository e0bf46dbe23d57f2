#pragma once
// A texture drawn over the rectangle with a chosen region (uvRect).
#include <memory>
#include <string>

#include "engine/ui/graphic.h"

namespace eng {
class Texture;
}

namespace eng::ui {

class RawImage : public Graphic {
  public:
    const std::shared_ptr<Texture>& texture() const { return mTexture; }
    void setTexture(std::shared_ptr<Texture> t) { mTexture = std::move(t); }
    void setTexture(const std::string& path);
    /// Texture region, 0..1, origin bottom left.
    const Rect& uvRect() const { return mUv; }
    void setUvRect(const Rect& r) { mUv = r; }
    void draw(const UiPlacement& p) override;
    void read(const Json& j) override;

  private:
    std::shared_ptr<Texture> mTexture;
    Rect mUv{0, 0, 1, 1};
};

}  // namespace eng::ui
