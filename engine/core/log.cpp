/*
 * Turns each message into one line, sends it to the current stream and keeps it in a bounded
 * queue. The level helpers all pass through write(), and the query functions search the queue, not
 * the file. Stream, quiet flag and queue live in one static state.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <deque>

namespace eng {
namespace {
struct LogState {
    FILE* out = stderr;
    bool quiet = false;
    std::deque<std::string> kept;
};
LogState& state() {
    static LogState s;
    return s;
}
constexpr size_t kKept = 256;
}  // namespace

void Log::info(std::string_view msg) { write(LogLevel::Info, msg); }
void Log::warning(std::string_view msg) { write(LogLevel::Warning, msg); }
void Log::error(std::string_view msg) { write(LogLevel::Error, msg); }

void Log::write(LogLevel level, std::string_view msg) {
    auto& s = state();
    std::string line;
    if (level == LogLevel::Error)
        line = "ERROR: ";
    else if (level == LogLevel::Warning)
        line = "WARNING: ";
    line.append(msg);
    if (!s.quiet && s.out) {
        std::fwrite(line.data(), 1, line.size(), s.out);
        std::fputc('\n', s.out);
        // Flushing each line takes it out of the process's buffer, so it is not lost if the
        // program crashes right after.
        std::fflush(s.out);
    }
    s.kept.push_back(std::move(line));
    if (s.kept.size() > kKept) s.kept.pop_front();
}

bool Log::setFile(const std::string& path) {
    auto& s = state();
    if (s.out && s.out != stderr) std::fclose(s.out);
    // Falling back to stderr before the open means a failed fopen leaves a usable stream, not the
    // closed one.
    s.out = stderr;
    if (path.empty() || path == "-") return true;
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    s.out = f;
    return true;
}

void Log::setQuiet(bool quiet) { state().quiet = quiet; }

std::vector<std::string> Log::lastLines(size_t n) {
    auto& k = state().kept;
    // Comparing first avoids unsigned wrap-around: 256 kept lines and n = 10 start at 246, 5 kept
    // lines start at 0.
    size_t start = k.size() > n ? k.size() - n : 0;
    return std::vector<std::string>(k.begin() + static_cast<long>(start), k.end());
}

bool Log::contains(std::string_view needle) { return count(needle) > 0; }

// A line with several matches counts once, and the level marks are searched too.
int Log::count(std::string_view needle) {
    int c = 0;
    for (auto& l : state().kept)
        if (l.find(needle) != std::string::npos) ++c;
    return c;
}

void Log::clearKept() { state().kept.clear(); }

}  // namespace eng
