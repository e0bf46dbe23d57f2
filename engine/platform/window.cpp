#include "engine/platform/window.h"

#include <SDL.h>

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
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    gWin = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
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
    setVsync(o.vsync);
    gFullscreen = o.fullscreen;
    return true;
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
    if (SDL_SetWindowFullscreen(gWin, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) gFullscreen = on;
    else Log::warning(std::string("[platform] cannot switch full screen: ") + SDL_GetError());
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
