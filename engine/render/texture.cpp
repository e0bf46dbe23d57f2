/*
 * Manages a texture's CPU-side pixels and their handover to a GPU copy. Pixels enter through
 * fromPixels, which loadPng also ends in, and may later be freed by dropTexturePixels. From then
 * on ensurePixels has to fetch them back through the restore hook before update can write. The
 * constructor and destructor maintain a shared set of raw pointers to the textures that exist.
 */
#include "engine/render/texture.h"

#include <stb/stb_image.h>

#include <cstring>

#include "engine/core/log.h"
#include "engine/render/detail/gpu_handles.h"
#include "engine/render/detail/render_internal.h"

namespace eng {

// Creates the backend record on first request; mGpu is mutable, so a const texture will do.
render_detail::TextureGpu& render_detail::textureGpu(const Texture& t) {
    if (!t.mGpu) t.mGpu = std::make_unique<TextureGpu>();
    return *t.mGpu;
}

bool (*render_detail::restoreTexturePixels)(Texture&, std::vector<uint8_t>&) = nullptr;

std::unordered_set<Texture*>& render_detail::liveTextures() {
    static std::unordered_set<Texture*> all;
    return all;
}

void render_detail::dropTexturePixels(Texture& t) {
    if (t.mDropped) return;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(t.mPixels);
    t.mDropped = true;
}

bool Texture::ensurePixels() {
    if (!mDropped) return true;
    std::vector<uint8_t> px;
    // The pixels are accepted only if the byte count fits exactly, e.g. 24 for 2x3 RGBA8;
    // otherwise the texture stays dropped.
    if (!render_detail::restoreTexturePixels || !render_detail::restoreTexturePixels(*this, px) ||
        px.size() != size_t(mWidth) * mHeight * (mFormat == Format::RGBA8 ? 4 : 1))
        return false;
    mPixels = std::move(px);
    mDropped = false;
    return true;
}

Texture::Texture() { render_detail::liveTextures().insert(this); }

Texture::~Texture() {
    render_detail::liveTextures().erase(this);
    if (mGpu && mGpu->handle && render_detail::releaseTextureGpu)
        render_detail::releaseTextureGpu(mGpu->handle, mGpu->context);
}

std::shared_ptr<Texture> Texture::fromPixels(int w, int h, const uint8_t* pixels, Format f,
                                             bool smooth, bool repeat) {
    auto t = std::make_shared<Texture>();
    // A refused size still yields a 1x1 texture, not null; the source is ignored because its
    // layout belongs to the refused size.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        Log::warning("[render] texture size " + std::to_string(w) + "x" + std::to_string(h) +
                     " refused");
        w = h = 1;
        pixels = nullptr;
    }
    t->mWidth = w;
    t->mHeight = h;
    t->mFormat = f;
    t->mSmooth = smooth;
    t->mRepeat = repeat;
    const size_t bytes = size_t(w) * h * (f == Format::RGBA8 ? 4 : 1);
    // With no source the 255 fill remains: opaque white in RGBA8.
    t->mPixels.assign(bytes, 255);
    if (pixels) std::memcpy(t->mPixels.data(), pixels, bytes);
    return t;
}

void Texture::update(int x, int y, int w, int h, const uint8_t* pixels) {
    if (!pixels || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > mWidth || y + h > mHeight) {
        Log::warning("[render] texture update outside the texture ignored");
        return;
    }
    if (!ensurePixels()) {
        Log::warning("[render] texture pixels lost with the GL context; update ignored");
        return;
    }
    const int bpp = mFormat == Format::RGBA8 ? 4 : 1;
    // Source rows are tightly packed, w pixels each. In an 8-wide RGBA8 texture, x=2, y=1 starts
    // writing at byte (1*8+2)*4 = 40.
    for (int row = 0; row < h; ++row)
        std::memcpy(&mPixels[(size_t(y + row) * mWidth + x) * bpp], pixels + size_t(row) * w * bpp,
                    size_t(w) * bpp);
    ++mVersion;
}

std::shared_ptr<Texture> Texture::loadPng(const std::filesystem::path& file) {
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb convert to RGBA, so the row sizes below hold whatever channel count
    // lands in n.
    stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    if (!data) {
        Log::warning("[render] cannot read image '" + file.string() +
                     "': " + stbi_failure_reason());
        return nullptr;
    }
    // Files store rows top to bottom; textures keep them bottom to top.
    std::vector<uint8_t> flipped(size_t(w) * h * 4);
    for (int row = 0; row < h; ++row)
        std::memcpy(&flipped[size_t(h - 1 - row) * w * 4], data + size_t(row) * w * 4,
                    size_t(w) * 4);
    stbi_image_free(data);
    return fromPixels(w, h, flipped.data(), Format::RGBA8, true, true);
}

void registerTextureLoader() {
    Resources::registerFileLoader(".png",
                                  [](const std::filesystem::path& f) -> std::shared_ptr<Resource> {
                                      return Texture::loadPng(f);
                                  });
}

}  // namespace eng
