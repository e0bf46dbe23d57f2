#pragma once
// The command line of kerbline.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    bool fullscreen = false;
    int width = 1280;
    int height = 720;
    bool displayGiven = false;  // --windowed or --fullscreen: wins over the stored window settings
    float dt = 1.0f / 60.0f;
    long long frames = -1;  // quit after this many frames (-1: no limit)
    double seconds = -1.0;  // quit after this much real or simulated time
    std::optional<unsigned> seed;
    std::string prefsFile;
    std::string logFile;
    std::string screenshotFile;
    std::string scriptFile;
    std::string assetDir;
    std::string scene = "LoadingLevel";  // start-up scene
    bool autopilot = false;
    bool dev = false;  // developer tools and switches for this run
    bool help = false;
};

/// Parses argv (without the program name). On error returns nullopt and puts a
/// message in `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string usage();

}  // namespace app
