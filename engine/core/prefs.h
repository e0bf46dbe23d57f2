#pragma once
// The persistent key-value store of ints, floats and strings: a small JSON
// file in the user data folder (or --prefs FILE). Saving is atomic (temporary
// file, flush, rename), so a crash never leaves half a file. A damaged file is
// logged once and read as empty; it is kept (and copied to FILE.damaged) until
// a good store replaces it on the next save.
#include <string>
#include <string_view>

namespace eng {

class Prefs {
public:
    /// Uses `file` from now on and reads it. Returns false when it was damaged.
    static bool open(const std::string& file);
    static const std::string& file();

    static int getInt(std::string_view key, int fallback = 0);
    static float getFloat(std::string_view key, float fallback = 0.0f);
    static std::string getString(std::string_view key, const std::string& fallback = "");
    static void setInt(std::string_view key, int v);
    static void setFloat(std::string_view key, float v);
    static void setString(std::string_view key, const std::string& v);
    static bool hasKey(std::string_view key);
    static void deleteKey(std::string_view key);
    static void deleteAll();

    /// Writes the store if anything changed since the last save. Returns false on failure.
    static bool save();
    /// Forgets everything in memory, file included (tests).
    static void reset();
};

}  // namespace eng
