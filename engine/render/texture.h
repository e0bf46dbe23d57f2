#pragma once
// A 2D texture: from a PNG file ("Textures/lock" is assets/Textures/lock.png)
// or from pixels made in code. GPU upload happens lazily in the GL backend,
// which then keeps the only copy of the pixels (pixels() is empty until
// ensurePixels() reads them back); the null backend keeps only the size and pixels.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/resources.h"

namespace eng {

class Texture;
namespace render_detail {
struct TextureGpu;
TextureGpu& textureGpu(const Texture& t);
/// Backend: the pixels were uploaded; frees them.
void dropTexturePixels(Texture& t);
/// Set by the GL backend: reads a dropped texture's pixels back from its GPU copy.
extern bool (*restoreTexturePixels)(Texture& t, std::vector<uint8_t>& out);
}  // namespace render_detail

class Texture : public Resource {
  public:
    enum class Format { RGBA8, R8 };
    Texture();
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    /// Reads a PNG (any channel count, stored as RGBA8, smooth and repeating); nullptr and a log
    /// line on failure.
    static std::shared_ptr<Texture> loadPng(const std::filesystem::path& file);
    /// Copies `pixels` (w*h*4 bytes for RGBA8, w*h for R8), rows bottom to top.
    static std::shared_ptr<Texture> fromPixels(int w, int h, const uint8_t* pixels,
                                               Format f = Format::RGBA8, bool smooth = true,
                                               bool repeat = false);
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    Format format() const { return mFormat; }
    /// Replaces a sub-rectangle of pixels (same format); uploaded before the next draw.
    void update(int x, int y, int w, int h, const uint8_t* pixels);
    const std::vector<uint8_t>& pixels() const { return mPixels; }
    /// Whether the renderer holds the only copy of the pixels.
    bool pixelsDropped() const { return mDropped; }
    /// Brings dropped pixels back from the GPU copy; true when pixels() holds them.
    bool ensurePixels();
    bool smooth() const { return mSmooth; }
    bool repeat() const { return mRepeat; }
    /// Bumped by update(); the backend re-uploads when it changes.
    unsigned version() const { return mVersion; }

  private:
    friend render_detail::TextureGpu& render_detail::textureGpu(const Texture& t);
    friend void render_detail::dropTexturePixels(Texture& t);
    // Backend data (GL texture name), opaque here; owned by the backend.
    mutable std::unique_ptr<render_detail::TextureGpu> mGpu;
    int mWidth = 0, mHeight = 0;
    Format mFormat = Format::RGBA8;
    bool mSmooth = true, mRepeat = false;
    std::vector<uint8_t> mPixels;
    unsigned mVersion = 1;
    bool mDropped = false;
};

/// Registers the ".png" file loader with Resources.
void registerTextureLoader();

}  // namespace eng
