#pragma once
// One line per message, to standard error or a file. Errors and warnings are
// marked; the last lines are kept in memory so tests can read them.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

class Log {
  public:
    static void info(std::string_view msg);
    static void warning(std::string_view msg);
    static void error(std::string_view msg);
    static void write(LogLevel level, std::string_view msg);

    /// Sends lines to a file ("-" or empty: standard error). Returns false if it cannot open it.
    static bool setFile(const std::string& path);
    /// Silences the stream output (tests); lines are still kept in memory.
    static void setQuiet(bool quiet);

    /// The last lines written (at most 256), oldest first, with their marks.
    static std::vector<std::string> lastLines(size_t n = 256);
    /// True when one of the kept lines contains `needle`.
    static bool contains(std::string_view needle);
    /// Number of kept lines containing `needle`.
    static int count(std::string_view needle);
    static void clearKept();
};

}  // namespace eng
