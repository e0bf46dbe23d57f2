#include "engine/platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace eng {
namespace {
SDL_Window* gWin = nullptr;
SDL_GLContext gCtx = nullptr;
bool gFullscreen = false;
}  // namespace

bool Window::open(const WindowOptions& o) {
    if (gWin) return true;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error(std::string("[platform] no video: ") + SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // A window larger than the display (or than GL can draw into) is refused by
    // some drivers and useless on all: cap it, keeping its shape, and say so.
    int width = o.width, height = o.height;
    SDL_Rect usable{};
    if (!o.fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
        usable.h > 0) {
        Vec2 f = fitSize(width, height, usable.w, usable.h);
        if (int(f.x) != width || int(f.y) != height) {
            Log::warning("[platform] a window of " + std::to_string(width) + "x" +
                         std::to_string(height) + " does not fit the display (" +
                         std::to_string(usable.w) + "x" + std::to_string(usable.h) + "); using " +
                         std::to_string(int(f.x)) + "x" + std::to_string(int(f.y)));
            width = int(f.x);
            height = int(f.y);
        }
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    gWin = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                            height, flags);
    if (!gWin) {
        Log::error(std::string("[platform] cannot open a window: ") + SDL_GetError());
        return false;
    }
    gCtx = SDL_GL_CreateContext(gWin);
    if (!gCtx) {
        Log::error(std::string("[platform] no OpenGL 3.3 core context: ") + SDL_GetError());
        SDL_DestroyWindow(gWin);
        gWin = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(gWin, gCtx);
    // GL_MAX_VIEWPORT_DIMS, asked through SDL so this module needs no GL loader.
    using GetIntegerv = void (*)(unsigned, int*);
    if (auto get = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"))) {
        int dims[2] = {0, 0};
        get(0x0D3A, dims);
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(gWin, &dw, &dh);
        if (dims[0] > 0 && dims[1] > 0 && (dw > dims[0] || dh > dims[1])) {
            Vec2 f = fitSize(dw, dh, dims[0], dims[1]);
            Log::warning("[platform] OpenGL draws at most " + std::to_string(dims[0]) + "x" +
                         std::to_string(dims[1]) + "; the window is made smaller");
            SDL_SetWindowSize(gWin, std::max(1, int(f.x * float(width) / float(dw))),
                              std::max(1, int(f.y * float(height) / float(dh))));
        }
    }
    setVsync(o.vsync);
    gFullscreen = o.fullscreen;
    return true;
}

Vec2 Window::fitSize(int w, int h, int maxW, int maxH) {
    if (w <= maxW && h <= maxH) return {float(w), float(h)};
    double s = std::min(double(maxW) / double(w), double(maxH) / double(h));
    return {float(std::max(1, int(double(w) * s))), float(std::max(1, int(double(h) * s)))};
}

void Window::close() {
    if (gCtx) SDL_GL_DeleteContext(gCtx);
    if (gWin) SDL_DestroyWindow(gWin);
    gCtx = nullptr;
    gWin = nullptr;
}

bool Window::isOpen() { return gWin != nullptr; }

Vec2 Window::size() {
    int w = 0, h = 0;
    if (gWin) SDL_GetWindowSize(gWin, &w, &h);
    return {float(w), float(h)};
}

Vec2 Window::drawableSize() {
    int w = 0, h = 0;
    if (gWin) SDL_GL_GetDrawableSize(gWin, &w, &h);
    return {float(w), float(h)};
}

void Window::setFullscreen(bool on) {
    if (!gWin || on == gFullscreen) return;
    if (SDL_SetWindowFullscreen(gWin, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        gFullscreen = on;
    else
        Log::warning(std::string("[platform] cannot switch full screen: ") + SDL_GetError());
}

bool Window::fullscreen() { return gFullscreen; }

void Window::setVsync(bool on) {
    if (!gCtx) return;
    // Adaptive sync first, then plain; refusal is harmless (the pacer still limits frames).
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void Window::setSize(int w, int h) {
    if (!gWin || gFullscreen || w <= 0 || h <= 0) return;
    SDL_SetWindowSize(gWin, w, h);
    SDL_SetWindowPosition(gWin, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

std::vector<Vec2> Window::displayModes() {
    std::vector<Vec2> out;
    int display = gWin ? SDL_GetWindowDisplayIndex(gWin) : 0;
    if (display < 0) display = 0;
    int n = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
        Vec2 v(float(m.w), float(m.h));
        bool seen = false;
        for (const Vec2& o : out) seen = seen || o == v;
        if (!seen) out.push_back(v);
    }
    return out;  // SDL lists modes largest first
}

void Window::setTitle(const std::string& t) {
    if (gWin) SDL_SetWindowTitle(gWin, t.c_str());
}

void Window::swap() {
    if (gWin) SDL_GL_SwapWindow(gWin);
}

}  // namespace eng
