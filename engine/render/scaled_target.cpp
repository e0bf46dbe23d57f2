#include "engine/render/scaled_target.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace eng::render_detail {

int scaledSize(int screen, float scale) {
    scale = std::clamp(scale, 0.5f, 1.0f);
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(screen) * scale)));
}

ScaledTarget::~ScaledTarget() = default;  // GL names go with the context

void ScaledTarget::release() {
    if (mFbo) glDeleteFramebuffers(1, &mFbo);
    if (mColor) glDeleteTextures(1, &mColor);
    if (mDepth) glDeleteRenderbuffers(1, &mDepth);
    mFbo = mColor = mDepth = 0;
    mW = mH = 0;
}

void ScaledTarget::bind(int w, int h, int screenW, int screenH) {
    mActive = (w != screenW || h != screenH);
    if (!mActive) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    if (!mFbo || w != mW || h != mH) {
        release();
        glGenFramebuffers(1, &mFbo);
        glGenTextures(1, &mColor);
        glBindTexture(GL_TEXTURE_2D, mColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenRenderbuffers(1, &mDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, mDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, mFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::warning("[render] the scaled scene target is incomplete; drawing at full size");
            release();
            mActive = false;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return;
        }
        mW = w;
        mH = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, mFbo);
}

void ScaledTarget::present(int screenW, int screenH) {
    if (!mActive || !mFbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, mW, mH, 0, 0, screenW, screenH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace eng::render_detail
