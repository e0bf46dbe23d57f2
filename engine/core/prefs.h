#pragma once
// The persistent key-value store of ints, floats and strings: a small JSON
// file in the user data folder (or --prefs FILE). Saving is atomic (a temporary
// file of its own, flush, rename), so a crash never leaves half a file.
// Damage costs only what is damaged: a bad entry is dropped with a log line and
// every good one kept; before that, the file is copied to FILE.damaged (then
// FILE.damaged.1, .2 ...; an older copy is never overwritten). A file that could
// not be read or backed up is never overwritten. One running copy of the game
// owns a store at a time (an advisory lock on FILE.lock); another one runs
// without saving.
#include <optional>
#include <string>
#include <string_view>

namespace eng {

class Prefs {
  public:
    /// Uses `file` from now on and reads it. Returns false when it was damaged or unreadable.
    static bool open(const std::string& file);
    static const std::string& file();

    static int getInt(std::string_view key, int fallback = 0);
    static float getFloat(std::string_view key, float fallback = 0.0f);
    static std::string getString(std::string_view key, const std::string& fallback = "");
    /// The stored value when `key` holds one of that type.
    static std::optional<int> findInt(std::string_view key);
    static std::optional<float> findFloat(std::string_view key);
    static void setInt(std::string_view key, int v);
    static void setFloat(std::string_view key, float v);
    static void setString(std::string_view key, const std::string& v);
    static bool hasKey(std::string_view key);
    static void deleteKey(std::string_view key);
    static void deleteAll();

    /// Writes the store if anything changed since the last save. Returns false on
    /// failure; the changes stay pending, so the next save tries again.
    static bool save();
    /// Why the last save failed (with the system's reason), or empty after a good one.
    static const std::string& lastError();
    /// Set when this store will not be written at all (unreadable file, failed
    /// backup, another running copy holds it): the reason, else empty.
    static const std::string& savingBlocked();
    /// Copies the file as it is on disk to the next free FILE.damaged[.N] name,
    /// before something deliberately replaces a part of it. False when no copy was made.
    static bool backupFile(const std::string& why);
    /// Forgets everything in memory and releases the file (tests).
    static void reset();

    /// The store's text as save() writes it, and the reverse (fuzzing, tests).
    /// parseText keeps every good entry; `damaged` tells whether anything was dropped.
    static std::string toText();
    static bool parseText(const std::string& text, bool& damaged);
};

}  // namespace eng
