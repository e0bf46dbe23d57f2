#include "engine/platform/platform.h"

#include <SDL.h>

#include <ctime>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#ifdef KL_HAVE_INPUT
#include "engine/input/detail/input_sdl.h"
#endif

namespace eng {
namespace {
bool gInit = false;
bool gFocus = true;
bool gVisible = true;
bool gScreenshot = false;
void (*gResize)(int, int) = nullptr;
}  // namespace

bool Platform::init() {
    if (gInit) return true;
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        Log::error(std::string("[platform] SDL start-up failed: ") + SDL_GetError());
        return false;
    }
    gInit = true;
    gFocus = true;
    gVisible = true;
    gScreenshot = false;
    return true;
}

void Platform::shutdown() {
    if (!gInit) return;
    Window::close();
    SDL_Quit();
    gInit = false;
}

void Platform::pumpEvents() {
    if (!gInit) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                Engine::requestQuit();
                break;
            // Phones and tablets: going to the background is a pause like losing focus.
            case SDL_APP_WILLENTERBACKGROUND:
                if (gFocus) {
                    gFocus = false;
                    Engine::applicationPause(true);
                }
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                if (!gFocus) {
                    gFocus = true;
                    Engine::applicationPause(false);
                }
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        if (gFocus) {
                            gFocus = false;
                            Engine::applicationPause(true);
                        }
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        if (!gFocus) {
                            gFocus = true;
                            Engine::applicationPause(false);
                        }
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        if (gResize && Window::isOpen()) {
                            Vec2 d = Window::drawableSize();
                            gResize(int(d.x), int(d.y));
                        }
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        Engine::requestQuit();
                        break;
                    case SDL_WINDOWEVENT_HIDDEN:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        gVisible = false;
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_EXPOSED:
                        gVisible = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.scancode == SDL_SCANCODE_F12 && !e.key.repeat) gScreenshot = true;
                // F11 or Alt+Enter: the usual desktop ways in and out of full screen.
                if (!e.key.repeat && (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                                      (e.key.keysym.scancode == SDL_SCANCODE_RETURN &&
                                       (e.key.keysym.mod & KMOD_ALT))))
                    Window::setFullscreen(!Window::fullscreen());
                break;
            default:
                break;
        }
#ifdef KL_HAVE_INPUT
        input::queueSdlEvent(e);
#else
            // Input module not built: events go nowhere else.
#endif
    }
}

bool Platform::takeScreenshotRequest() {
    bool r = gScreenshot;
    gScreenshot = false;
    return r;
}

bool Platform::hasFocus() { return gFocus; }
bool Platform::windowVisible() { return gVisible; }
void Platform::setResizeHandler(void (*handler)(int, int)) { gResize = handler; }

bool Platform::isSafeURL(const std::string& url) {
    const bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!scheme || url.size() > 2048) return false;
    const size_t hostStart = url.find("//") + 2;
    if (hostStart >= url.size() || url[hostStart] == '/') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\'' || c == '`' || c == '\\' || c == '<' ||
            c == '>')
            return false;
    return true;
}

bool Platform::openURL(const std::string& url) {
    if (!isSafeURL(url)) {
        Log::warning("[platform] refused to open address '" + url +
                     "' (only plain http and https addresses)");
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::warning("[platform] cannot open address: " + std::string(SDL_GetError()));
        return false;
    }
    Log::info("[platform] opened " + url);
    return true;
}

std::string Platform::userDataFolder() {
    char* dir = SDL_GetPrefPath("Kerbline", "kerbline");
    if (!dir) {
        Log::warning("[platform] no user data folder; using the current folder");
        return "./";
    }
    std::string s(dir);
    SDL_free(dir);
    return s;
}

std::string Platform::newScreenshotPath() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "screenshot-%Y%m%d-%H%M%S.png", &tm);
    return userDataFolder() + buf;
}

namespace platform {
bool install(bool window) {
    if (!Platform::init()) return false;
    if (window && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error(std::string("[platform] no video: ") + SDL_GetError());
        return false;
    }
    return true;
}
void shutdown() { Platform::shutdown(); }
}  // namespace platform

}  // namespace eng
