/*
 * Draws the scene into a smaller colour and depth target and stretches the colour onto the window.
 * A frame calls bind(), draws, then calls present(); mActive, set by bind(), tells present()
 * whether there is anything to copy. The target is kept between frames and remade only when its
 * size changes, and if it can't be made the scene goes straight to the window.
 */
#include "engine/render/scaled_target.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/detail/gl_targets.h"

namespace eng::render_detail {

// At 0.5, 1281 pixels give 640.5, rounded to 641; a scale of 0.3 counts as 0.5.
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
        makeColorTarget(w, h, GL_LINEAR, mColor, mFbo);
        glGenRenderbuffers(1, &mDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, mDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        // Attaches to the framebuffer bound at this moment, so makeColorTarget() has to leave mFbo
        // bound.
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
