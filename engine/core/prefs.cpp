#include "engine/core/prefs.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>
#include <variant>

#include "engine/core/log.h"

namespace eng {
namespace {
using Value = std::variant<int, float, std::string>;
struct PrefState {
    std::string file;
    std::map<std::string, Value, std::less<>> values;
    bool dirty = false;
};
PrefState& ps() {
    static PrefState s;
    return s;
}

bool parseStore(const std::string& text, std::map<std::string, Value, std::less<>>& out) {
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    for (const char* sec : {"ints", "floats", "strings"})
        if (doc.contains(sec) && !doc[sec].is_object()) return false;
    if (auto it = doc.find("ints"); it != doc.end())
        for (auto& [k, v] : it->items()) {
            if (!v.is_number_integer()) return false;
            out[k] = v.get<int>();
        }
    if (auto it = doc.find("floats"); it != doc.end())
        for (auto& [k, v] : it->items()) {
            if (!v.is_number()) return false;
            out[k] = v.get<float>();
        }
    if (auto it = doc.find("strings"); it != doc.end())
        for (auto& [k, v] : it->items()) {
            if (!v.is_string()) return false;
            out[k] = v.get<std::string>();
        }
    return true;
}
}  // namespace

bool Prefs::open(const std::string& file) {
    auto& s = ps();
    s.file = file;
    s.values.clear();
    s.dirty = false;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    std::map<std::string, Value, std::less<>> vals;
    if (!in.good() && !in.eof()) {
        Log::error("[prefs] cannot read " + file + "; starting with empty preferences");
        return false;
    }
    if (!parseStore(buf.str(), vals)) {
        bool copied = std::filesystem::copy_file(file, file + ".damaged",
                                                 std::filesystem::copy_options::overwrite_existing, ec);
        Log::error("[prefs] " + file + " is damaged; starting with empty preferences" +
                   (copied ? " (copy kept as " + file + ".damaged)" : std::string()));
        return false;
    }
    s.values = std::move(vals);
    return true;
}

const std::string& Prefs::file() { return ps().file; }

int Prefs::getInt(std::string_view key, int fallback) {
    auto it = ps().values.find(key);
    if (it == ps().values.end()) return fallback;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return fallback;
}
float Prefs::getFloat(std::string_view key, float fallback) {
    auto it = ps().values.find(key);
    if (it == ps().values.end()) return fallback;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}
std::string Prefs::getString(std::string_view key, const std::string& fallback) {
    auto it = ps().values.find(key);
    if (it == ps().values.end()) return fallback;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return fallback;
}
void Prefs::setInt(std::string_view key, int v) {
    ps().values[std::string(key)] = v;
    ps().dirty = true;
}
void Prefs::setFloat(std::string_view key, float v) {
    // JSON has no NaN or infinity: one would make the whole file unreadable.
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
    if (it != ps().values.end()) {
        ps().values.erase(it);
        ps().dirty = true;
    }
}
void Prefs::deleteAll() {
    ps().values.clear();
    ps().dirty = true;
}

bool Prefs::save() {
    auto& s = ps();
    if (s.file.empty()) return false;
    if (!s.dirty) return true;
    nlohmann::json doc = {{"ints", nlohmann::json::object()},
                          {"floats", nlohmann::json::object()},
                          {"strings", nlohmann::json::object()}};
    for (auto& [k, v] : s.values) {
        if (auto* i = std::get_if<int>(&v)) doc["ints"][k] = *i;
        else if (auto* f = std::get_if<float>(&v)) doc["floats"][k] = *f;
        else doc["strings"][k] = std::get<std::string>(v);
    }
    std::string text = doc.dump(2) + "\n";
    std::string tmp = s.file + ".tmp";
    std::error_code ec;
    auto dir = std::filesystem::path(s.file).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        Log::error("[prefs] cannot write " + tmp);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        Log::error("[prefs] writing " + tmp + " failed; the old store is kept");
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::filesystem::rename(tmp, s.file, ec);
    if (ec) {
        Log::error("[prefs] cannot replace " + s.file + ": " + ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    s.dirty = false;
    return true;
}

void Prefs::reset() {
    ps() = PrefState{};
}

}  // namespace eng
