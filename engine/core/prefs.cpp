/*
 * Holds typed preferences in memory and stores them as one JSON file with a section per type.
 * open() resets the state, tries to take a lock, reads the file and keeps its good entries.
 * Setters change only the map and raise dirty; save() writes the map to a temporary file and
 * renames it over the store. All of this shares one static PrefState, whose blocked text, when not
 * empty, makes save() refuse so that a store which is in use, unreadable or not backed up stays as
 * it is.
 */
#include "engine/core/prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/core/log.h"

namespace eng {
namespace {
using Value = std::variant<int, float, std::string>;
using Values = std::map<std::string, Value, std::less<>>;
// blocked lasts until open() or reset(), while lastError is cleared by the next successful write.
// lockFd is -1 when no lock is held; otherwise it must be closed before this struct is
// overwritten.
struct PrefState {
    std::string file;
    Values values;
    bool dirty = false;
    std::string lastError;
    std::string blocked;
    int lockFd = -1;
};
PrefState& ps() {
    static PrefState s;
    return s;
}

std::string sysError(int err) { return std::strerror(err); }

void releaseLock(PrefState& s) {
    if (s.lockFd >= 0) ::close(s.lockFd);  // closing drops the flock
    s.lockFd = -1;
}

// Every good entry goes to `out`; a bad one is dropped with a log line.
bool parseStore(const std::string& text, Values& out, bool& damaged) {
    damaged = false;
    // With exceptions off, bad syntax gives a discarded value. That, or a top level that is not an
    // object, returns false with nothing added to out; a single bad entry only sets damaged.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    auto drop = [&](const std::string& what) {
        Log::warning("[prefs] dropped " + what);
        damaged = true;
    };
    for (auto& [sec, body] : doc.items()) {
        if (sec != "ints" && sec != "floats" && sec != "strings") {
            drop("unknown section \"" + sec + "\"");
            continue;
        }
        if (!body.is_object()) {
            drop("section \"" + sec + "\": not an object");
            continue;
        }
        for (auto& [k, v] : body.items()) {
            if (sec == "ints") {
                // Checked against the int range before narrowing: larger values are not ours.
                if (v.is_number_integer() &&
                    (v.is_number_unsigned()
                         ? v.get<uint64_t>() <= uint64_t(INT_MAX)
                         : (v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX)))
                    out[k] = static_cast<int>(v.get<int64_t>());
                else
                    drop("\"" + k + "\": " + v.dump() + " is not a 32-bit integer");
            } else if (sec == "floats") {
                // NAN stands in for a non-number, so one finite test refuses both.
                double d = v.is_number() ? v.get<double>() : NAN;
                if (std::isfinite(d) && std::fabs(d) <= double(FLT_MAX))
                    out[k] = static_cast<float>(d);
                else
                    drop("\"" + k + "\": " + v.dump() + " is not a finite float");
            } else {
                if (v.is_string())
                    out[k] = v.get<std::string>();
                else
                    drop("\"" + k + "\": " + v.dump() + " is not a text");
            }
        }
    }
    return true;
}

// Appends to text, so callers pass it in empty.
bool readWhole(const std::string& file, std::string& text, std::string& why) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = sysError(errno);
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The error is taken before close, which may change errno.
            why = sysError(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// The next free FILE.damaged, FILE.damaged.1, ...: older copies stay. The same
// damage seen again on the next launch is not copied a second time.
bool copyToBackup(const std::string& file, std::string& copy, std::string& why) {
    std::string text;
    if (!readWhole(file, text, why)) return false;
    std::string previous;
    for (int n = 0; n < 1000; ++n) {
        copy = file + ".damaged" + (n ? "." + std::to_string(n) : std::string());
        // O_EXCL fails when the name exists, so an older copy is not overwritten and the loop
        // tries the next number.
        int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                previous = copy;
                continue;
            }
            why = sysError(errno);
            return false;
        }
        std::string last, ignored;
        // previous is the last existing copy passed on the way here. If FILE.damaged holds the
        // same bytes, the just created FILE.damaged.1 is removed and FILE.damaged is reported.
        // Earlier copies are not compared.
        if (!previous.empty() && readWhole(previous, last, ignored) && last == text) {
            ::close(fd);
            ::unlink(copy.c_str());
            copy = previous;
            return true;
        }
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (!ok) why = sysError(errno);
        // fsync and close stand left of && so that they run even after a failed write; the
        // descriptor is closed either way.
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            if (why.empty()) why = sysError(errno);
            ::unlink(copy.c_str());
        }
        return ok;
    }
    why = "too many backup copies";
    return false;
}

void takeLock(PrefState& s) {
    releaseLock(s);
    std::error_code ec;
    auto dir = std::filesystem::path(s.file).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    // The lock sits on a file of its own because save() replaces the store by rename, and a lock
    // on the store would stay with the old file.
    std::string lock = s.file + ".lock";
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;  // a read-only folder: saving fails on its own and says why
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        // LOCK_NB returns at once rather than waiting. Only a lock held by someone else blocks
        // saving; after other errors the game goes on without a lock.
        if (err == EWOULDBLOCK) {
            s.blocked = "another running copy of the game is using " + s.file;
            Log::error("[prefs] " + s.blocked + "; this one will not save");
        }
        return;
    }
    s.lockFd = fd;
}
}  // namespace

bool Prefs::open(const std::string& file) {
    auto& s = ps();
    // Overwriting the state first would lose the descriptor and leave its lock held.
    releaseLock(s);
    s = PrefState{};
    s.file = file;
    takeLock(s);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        if (ec && ec != std::errc::no_such_file_or_directory) {
            s.blocked = "cannot look at " + file + " (" + ec.message() + ")";
            Log::error("[prefs] " + s.blocked +
                       "; starting with empty preferences, nothing will be saved");
            return false;
        }
        // A missing store is a normal first start. True speaks of the file, not of permission to
        // save: takeLock may have set blocked.
        return true;
    }
    std::string text, why;
    if (!readWhole(file, text, why)) {
        s.blocked = "cannot read " + file + " (" + why + ")";
        Log::error("[prefs] " + s.blocked +
                   "; starting with empty preferences, the file will not be overwritten");
        return false;
    }
    Values vals;
    bool damaged = false;
    bool whole = parseStore(text, vals, damaged);
    if (!whole || damaged) {
        std::string copy;
        if (copyToBackup(file, copy, why)) {
            Log::error("[prefs] " + file + " is damaged; " +
                       (whole ? "its good entries are kept" : "starting with empty preferences") +
                       " (copy kept as " + copy + ")");
        } else {
            // Without a copy, the next save would wipe out the entries that could not be read.
            s.blocked = file + " is damaged and could not be backed up (" + why + ")";
            Log::error("[prefs] " + s.blocked + "; the file will not be overwritten");
        }
    }
    s.values = std::move(vals);
    // A partly good store also returns false, though its entries are loaded. dirty is still false,
    // so the file is not rewritten until something changes.
    return whole && !damaged;
}

const std::string& Prefs::file() { return ps().file; }

int Prefs::getInt(std::string_view key, int fallback) { return findInt(key).value_or(fallback); }
float Prefs::getFloat(std::string_view key, float fallback) {
    return findFloat(key).value_or(fallback);
}
// Types are not converted: a key stored as an int counts as absent for findFloat, and getFloat
// then gives its fallback.
std::optional<int> Prefs::findInt(std::string_view key) {
    auto it = ps().values.find(key);
    if (it == ps().values.end()) return std::nullopt;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return std::nullopt;
}
std::optional<float> Prefs::findFloat(std::string_view key) {
    auto it = ps().values.find(key);
    if (it == ps().values.end()) return std::nullopt;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return std::nullopt;
}
std::string Prefs::getString(std::string_view key, const std::string& fallback) {
    auto it = ps().values.find(key);
    if (it == ps().values.end()) return fallback;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return fallback;
}
// A key has one value, so this also replaces a float or text stored under it.
void Prefs::setInt(std::string_view key, int v) {
    ps().values[std::string(key)] = v;
    ps().dirty = true;
}
void Prefs::setFloat(std::string_view key, float v) {
    // JSON has no NaN or infinity: one would be written as null and lost.
    if (!std::isfinite(v)) {
        Log::warning("[prefs] refused a non-finite value for \"" + std::string(key) + "\"");
        return;
    }
    ps().values[std::string(key)] = v;
    ps().dirty = true;
}
void Prefs::setString(std::string_view key, const std::string& v) {
    ps().values[std::string(key)] = v;
    ps().dirty = true;
}
bool Prefs::hasKey(std::string_view key) { return ps().values.find(key) != ps().values.end(); }
void Prefs::deleteKey(std::string_view key) {
    auto it = ps().values.find(key);
    // Deleting an absent key leaves dirty alone, so it causes no write.
    if (it != ps().values.end()) {
        ps().values.erase(it);
        ps().dirty = true;
    }
}
void Prefs::deleteAll() {
    ps().values.clear();
    ps().dirty = true;
}

std::string Prefs::toText() {
    nlohmann::json doc = {{"ints", nlohmann::json::object()},
                          {"floats", nlohmann::json::object()},
                          {"strings", nlohmann::json::object()}};
    for (auto& [k, v] : ps().values) {
        if (auto* i = std::get_if<int>(&v))
            doc["ints"][k] = *i;
        else if (auto* f = std::get_if<float>(&v))
            doc["floats"][k] = *f;
        else
            doc["strings"][k] = std::get<std::string>(v);
    }
    // Replace, not throw: a stored text may hold bytes that are not UTF-8.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool Prefs::parseText(const std::string& text, bool& damaged) {
    Values vals;
    bool ok = parseStore(text, vals, damaged);
    // The old values go even when parsing fails, which leaves the map empty. dirty is not raised
    // here.
    ps().values = std::move(vals);
    return ok;
}

// Returns false both when there is no file to copy and when copying fails, but only the second
// blocks saving.
bool Prefs::backupFile(const std::string& why) {
    auto& s = ps();
    std::error_code ec;
    if (s.file.empty() || !std::filesystem::exists(s.file, ec)) return false;
    std::string copy, err;
    if (!copyToBackup(s.file, copy, err)) {
        s.blocked = "cannot back up " + s.file + " (" + err + ")";
        Log::error("[prefs] " + s.blocked + "; the file will not be overwritten");
        return false;
    }
    Log::info("[prefs] " + why + ": copy kept as " + copy);
    return true;
}

bool Prefs::save() {
    auto& s = ps();
    if (s.file.empty()) return false;
    // Tested before dirty, so a blocked store reports failure even when there is nothing to write.
    if (!s.blocked.empty()) {
        s.lastError = s.blocked;
        return false;
    }
    if (!s.dirty) return true;
    auto fail = [&](std::string msg) {
        s.lastError = std::move(msg);
        Log::error("[prefs] " + s.lastError + "; the old store is kept, the next save tries again");
        return false;
    };
    std::string text = toText();
    std::error_code ec;
    auto dir = std::filesystem::path(s.file).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    // A name of its own per save: two writers never share a half-written file.
    std::string tmp = s.file + ".tmp.XXXXXX";
    // mkstemp fills in the XXXXXX within tmp, so later uses hold the real name. Using the store's
    // folder keeps the rename on one file system.
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return fail("cannot write next to " + s.file + " (" + sysError(errno) + ")");
    size_t done = 0;
    int err = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write may take only part of the text, so the loop goes on from done. A return of 0
            // sets no errno, so ENOSPC is reported for it.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename, or a power cut could leave the store's name on
    // an incomplete file.
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        return fail("writing " + tmp + " failed (" + sysError(err) + ")");
    }
    // The rename swaps files in one step: a reader finds the old store or the new one, not a mix.
    if (::rename(tmp.c_str(), s.file.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        return fail("cannot replace " + s.file + " (" + sysError(err) + ")");
    }
    // The rename itself is only durable once the folder is flushed.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new store is already in place, so a failure to flush the folder is not reported.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // Cleared only on this path, so a failed save leaves the changes marked as unwritten.
    s.dirty = false;
    s.lastError.clear();
    return true;
}

const std::string& Prefs::lastError() { return ps().lastError; }
const std::string& Prefs::savingBlocked() { return ps().blocked; }

// Unsaved changes are dropped without writing, and with no file name left save() returns false
// until the next open().
void Prefs::reset() {
    releaseLock(ps());
    ps() = PrefState{};
}

}  // namespace eng
