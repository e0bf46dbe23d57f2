/*
 * Turns the argument list into an Options value in one pass from left to right, starting from the
 * defaults of the struct. Each option that takes values first has need() confirm they are present,
 * then converts and range-checks them and moves the index past them. The first mistake ends the
 * parse with a message and no options. When an option is repeated, the last value wins. No file or
 * folder is looked up here, so a wrong path shows up later.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>

namespace app {
namespace {
// Accepts the text only if all of it is a number. On failure the output may already have changed:
// as an integer, "12x" stores 12 and then returns false, so callers must not use the value.
template <class T>
bool parseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    if constexpr (std::is_floating_point_v<T>) {
        try {
            size_t used = 0;
            // stod() throws when there is no number or it is out of range, and otherwise reports
            // how much it read: 3 of the 4 characters in "0.5s", which is refused. It also accepts
            // "inf" and "nan", hence the finite check.
            double v = std::stod(s, &used);
            if (used != s.size() || !std::isfinite(v)) return false;
            out = static_cast<T>(v);
            return true;
        } catch (...) {
            return false;
        }
    } else {
        // from_chars() takes no leading space or plus sign, and no minus for an unsigned type, so
        // a seed of "-1" fails. An overflow is reported in ec, and trailing characters leave p
        // short of the end.
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    }
}
}  // namespace

std::string usage() {
    // The defaults quoted in this text are typed by hand; a change to the values in Options has to
    // be repeated here.
    return "usage: kerbline [options]\n"
           "  --windowed W H      play in a window of W x H pixels (default 1280 720)\n"
           "  --fullscreen        play full screen\n"
           "  --headless          no window and no sound; frames advance by --dt\n"
           "  --dt S              frame time in seconds when headless (default 1/60)\n"
           "  --frames N          quit after N frames\n"
           "  --seconds S         quit after S seconds of real (or simulated) time\n"
           "  --seed N            fixed random seed instead of the clock\n"
           "  --prefs FILE        preferences file (default: the user data folder)\n"
           "  --log FILE          write the log to FILE ('-' for standard error)\n"
           "  --screenshot FILE   save the last rendered frame as PNG\n"
           "  --script FILE       drive the game from a script\n"
           "  --autopilot         let the car drive itself\n"
           "  --dev               developer tools: statistics overlay on the car, keypad\n"
           "                      pushes it (8/5/4/6/7/1, 9 pulls along the road),\n"
           "                      F3 physics debug drawing, F4 frame-time graph\n"
           "  --assets DIR        asset folder (default: the one the game was built with)\n"
           "  --scene NAME        start in scene NAME instead of the game (e.g. Demo)\n"
           "  --help              show this text\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    // Checks that n values follow the option at index i, without moving i.
    auto need = [&](size_t& i, size_t n, const std::string& opt) -> bool {
        // For "--windowed 800" alone, i is 0, n is 2 and the size is 2, so 0 + 2 >= 2 reports a
        // missing value. The loop below then does not run and cannot index past the end.
        bool missing = i + n >= args.size();
        // "--log --headless" means the value was forgotten, not a file named "--headless".
        for (size_t k = 1; !missing && k <= n; ++k) missing = args[i + k].rfind("--", 0) == 0;
        if (missing) {
            error = opt + " needs " + std::to_string(n) + (n == 1 ? " value" : " values");
            return false;
        }
        return true;
    };
    // The loop's own increment steps over the option name; each branch adds the number of values
    // it used.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless")
            o.headless = true;
        else if (a == "--fullscreen")
            o.fullscreen = o.displayGiven = true;
        else if (a == "--autopilot")
            o.autopilot = true;
        else if (a == "--dev")
            o.dev = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--windowed") {
            if (!need(i, 2, a)) return std::nullopt;
            // Both numbers go into locals first, so the options change only once the pair has
            // passed. 160 x 120 is accepted, 159 x 120 is not, and 16384 is the upper limit for
            // either side.
            int w = 0, h = 0;
            if (!parseNumber(args[i + 1], w) || !parseNumber(args[i + 2], h) || w < 160 ||
                h < 120 || w > 16384 || h > 16384) {
                error = "--windowed needs a width and height in pixels (at least 160 120), got '" +
                        args[i + 1] + "' '" + args[i + 2] + "'";
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
            o.displayGiven = true;
            i += 2;
        } else if (a == "--dt") {
            if (!need(i, 1, a)) return std::nullopt;
            // The range is tested after conversion to float: "1e-50" is a valid double but becomes
            // 0 as a float and is refused here.
            if (!parseNumber(args[i + 1], o.dt) || !(o.dt > 0.0f) || o.dt > 1.0f) {
                error = "--dt needs a frame time in seconds above 0 and at most 1, got '" +
                        args[i + 1] + "'";
                return std::nullopt;
            }
            ++i;
        } else if (a == "--frames") {
            if (!need(i, 1, a)) return std::nullopt;
            // Refusing negatives keeps -1 as the default's mark for no limit; 0 is allowed.
            if (!parseNumber(args[i + 1], o.frames) || o.frames < 0) {
                error = "--frames needs a whole number of frames, got '" + args[i + 1] + "'";
                return std::nullopt;
            }
            ++i;
        } else if (a == "--seconds") {
            if (!need(i, 1, a)) return std::nullopt;
            if (!parseNumber(args[i + 1], o.seconds) || o.seconds < 0.0) {
                error = "--seconds needs a time in seconds, got '" + args[i + 1] + "'";
                return std::nullopt;
            }
            ++i;
        } else if (a == "--seed") {
            if (!need(i, 1, a)) return std::nullopt;
            // Stored in an optional, so a seed of 0 remains distinct from no seed given.
            unsigned s = 0;
            if (!parseNumber(args[i + 1], s)) {
                error =
                    "--seed needs a whole number from 0 to 4294967295, got '" + args[i + 1] + "'";
                return std::nullopt;
            }
            o.seed = s;
            ++i;
        } else if (a == "--prefs" || a == "--log" || a == "--screenshot" || a == "--script" ||
                   a == "--assets" || a == "--scene") {
            if (!need(i, 1, a)) return std::nullopt;
            const std::string& v = args[i + 1];
            // An empty argument passes need(), for instance a quoted shell variable that is not
            // set, so it is caught here.
            if (v.empty()) {
                error = a + " needs a file name";
                return std::nullopt;
            }
            // The outer condition admits six names and five are tested, so the last branch can
            // only be --assets.
            if (a == "--prefs")
                o.prefsFile = v;
            else if (a == "--log")
                o.logFile = v;
            else if (a == "--screenshot")
                o.screenshotFile = v;
            else if (a == "--script")
                o.scriptFile = v;
            else if (a == "--scene")
                o.scene = v;
            else
                o.assetDir = v;
            ++i;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    // Reached only when every argument was valid: --help does not stop the parse, so "--help
    // --bogus" ends in an error and not in the help text.
    return o;
}

}  // namespace app
