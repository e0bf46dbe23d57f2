/*
 * Turns a resource path into a shared object and caches it, so later loads of the path return the
 * same instance. A load looks in the cache, then for a generator; without one it tries a .json
 * file, then the registered extensions in order of registration, until something yields an object.
 * Folders, loaders and generators therefore have to be set before the loads that need them. A
 * failed load is not cached, so the next request tries and logs again.
 */
#include "engine/core/resources.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/json_util.h"
#include "engine/core/log.h"

namespace eng {

Resource::~Resource() = default;

namespace {
struct Cached {
    std::shared_ptr<Resource> res;
    // Set for resources put in by add(): unloadUnused() leaves them even when nobody else holds
    // them, as there may be no loader to bring them back.
    bool pinned = false;
};
struct State {
    std::vector<std::filesystem::path> dirs;
    std::vector<std::pair<std::string, Resources::FileLoader>> fileLoaders;
    std::map<std::string, Resources::JsonLoader, std::less<>> jsonLoaders;
    std::map<std::string, Resources::Generator, std::less<>> generators;
    std::map<std::string, Cached, std::less<>> cache;
};
// Built on the first call, so registrations made during the static initialisation of other files
// find it ready.
State& st() {
    static State s;
    return s;
}
// The test for ".." looks at the raw text, so "a..b" is refused as well as "../a".
bool safePath(std::string_view p) {
    // Resource paths are relative names inside the asset folders.
    if (p.empty() || p.front() == '/' || p.find("..") != std::string_view::npos) return false;
    return p.find('\\') == std::string_view::npos;
}
}  // namespace

void Resources::setSearchPaths(std::vector<std::filesystem::path> dirs) {
    st().dirs = std::move(dirs);
}
void Resources::addSearchPath(std::filesystem::path dir) { st().dirs.push_back(std::move(dir)); }
const std::vector<std::filesystem::path>& Resources::searchPaths() { return st().dirs; }

std::optional<std::filesystem::path> Resources::findFile(std::string_view path,
                                                         const std::vector<std::string>& exts) {
    if (!safePath(path)) return std::nullopt;
    // Folders are the outer loop, so an earlier folder wins over an earlier extension.
    for (auto& d : st().dirs)
        for (auto& e : exts) {
            // The extension is appended as text, so a dot in the name survives: "a.b" with ".png"
            // gives "a.b.png".
            std::filesystem::path f = d / (std::string(path) + e);
            std::error_code ec;
            if (std::filesystem::is_regular_file(f, ec)) return f;
        }
    return std::nullopt;
}

void Resources::registerFileLoader(std::string ext, FileLoader loader) {
    for (auto& [e, l] : st().fileLoaders)
        if (e == ext) {
            // Replacing in place keeps the extension's turn in the order loadAny() tries them.
            l = std::move(loader);
            return;
        }
    st().fileLoaders.emplace_back(std::move(ext), std::move(loader));
}
void Resources::registerJsonLoader(std::string type, JsonLoader loader) {
    st().jsonLoaders[std::move(type)] = std::move(loader);
}
void Resources::registerGenerator(std::string path, Generator gen) {
    st().generators[std::move(path)] = std::move(gen);
}

void Resources::add(std::string path, std::shared_ptr<Resource> res) {
    if (!res) return;
    res->mPath = path;
    // "Textures/black" gives "black". Without a slash, npos + 1 wraps to 0 and the whole path
    // becomes the name.
    if (res->name.empty()) res->name = path.substr(path.find_last_of('/') + 1);
    st().cache[std::move(path)] = Cached{std::move(res), true};
}

// Reports its own failures, so the caller adds no second line.
static std::shared_ptr<Resource> loadJson(const std::filesystem::path& file, std::string_view path,
                                          bool& reported) {
    reported = true;
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions off, bad text gives a discarded value, which is tested next.
    nlohmann::json doc = nlohmann::json::parse(ss.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::warning("[resources] \"" + std::string(path) + "\": not valid JSON, ignored");
        return nullptr;
    }
    if (auto t = doc.find("type"); t != doc.end() && !t->is_string()) {
        Log::warning("[resources] \"" + std::string(path) + "\": type " + t->dump() +
                     " is not a text, ignored");
        return nullptr;
    }
    std::string type = json::text(doc, "type", "model");
    auto it = st().jsonLoaders.find(type);
    if (it == st().jsonLoaders.end()) {
        Log::warning("[resources] \"" + std::string(path) + "\": no loader for type \"" + type +
                     "\"");
        return nullptr;
    }
    try {
        auto r = it->second(doc);
        if (!r) Log::warning("[resources] \"" + std::string(path) + "\": not a valid " + type);
        return r;
    } catch (const std::exception& e) {
        Log::warning("[resources] \"" + std::string(path) + "\": " + e.what());
        return nullptr;
    }
}

std::shared_ptr<Resource> Resources::loadAny(std::string_view path) {
    auto& s = st();
    if (auto it = s.cache.find(path); it != s.cache.end()) return it->second.res;
    std::shared_ptr<Resource> r;
    bool reported = false;
    if (auto g = s.generators.find(path); g != s.generators.end()) {
        // Generators come before the path check, so a made resource may have a name that
        // findFile() would refuse. When one returns null the load fails; files are not tried.
        r = g->second();
    } else if (!safePath(path)) {
        Log::warning("[resources] refused path \"" + std::string(path) + "\"");
        return nullptr;
    } else {
        if (auto f = findFile(path, {".json"})) r = loadJson(*f, path, reported);
        for (auto& [ext, loader] : s.fileLoaders) {
            // A .json that failed leaves r null, so a file with another extension can still serve
            // the path. The same holds after a loader that throws.
            if (r) break;
            if (auto f = findFile(path, {ext})) {
                try {
                    r = loader(*f);
                } catch (const std::exception& e) {
                    Log::warning("[resources] \"" + std::string(path) + "\": " + e.what());
                    reported = true;
                }
            }
        }
    }
    if (!r) {
        if (reported) return nullptr;
        Log::warning("[resources] \"" + std::string(path) + "\" not found");
        return nullptr;
    }
    r->mPath = std::string(path);
    if (r->name.empty()) r->name = r->mPath.substr(r->mPath.find_last_of('/') + 1);
    s.cache[std::string(path)] = Cached{r, false};
    return r;
}

void Resources::kindMismatch(std::string_view path) {
    Log::warning("[resources] \"" + std::string(path) + "\" is a resource of another kind");
}

size_t Resources::unloadUnused() {
    size_t n = 0;
    auto& c = st().cache;
    for (auto it = c.begin(); it != c.end();) {
        // A count of 1 is the cache's own reference. The pass runs once, in path order: if "b"
        // holds "a", then "a" is passed over while "b" still lives and goes on the next call.
        if (!it->second.pinned && it->second.res.use_count() == 1) {
            it = c.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

size_t Resources::cachedCount() { return st().cache.size(); }

// Search folders and loaders stay, but generators must be registered again. Resources held
// elsewhere live on, so a later load of the same path can make a second object.
void Resources::clear() {
    st().cache.clear();
    st().generators.clear();
}

}  // namespace eng
