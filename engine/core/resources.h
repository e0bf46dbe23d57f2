#pragma once
// Resources by path without extension, relative to the asset folders:
// "Entity/6A3" is assets/Entity/6A3.json, "Textures/black" may be a PNG or a
// texture made in code. A missing path or a resource of another kind answers
// nullptr and one log line, never a crash.
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Resource {
  public:
    virtual ~Resource();
    /// The path it was loaded or registered under.
    const std::string& path() const { return mPath; }
    /// Display name (defaults to the last path element).
    std::string name;

  private:
    friend class Resources;
    std::string mPath;
};

class Resources {
  public:
    using FileLoader = std::function<std::shared_ptr<Resource>(const std::filesystem::path& file)>;
    using JsonLoader = std::function<std::shared_ptr<Resource>(const nlohmann::json& doc)>;
    using Generator = std::function<std::shared_ptr<Resource>()>;

    /// Folders searched in order (the source assets, then generated ones).
    static void setSearchPaths(std::vector<std::filesystem::path> dirs);
    static void addSearchPath(std::filesystem::path dir);
    static const std::vector<std::filesystem::path>& searchPaths();
    /// First existing file for `path` + one of the extensions.
    static std::optional<std::filesystem::path> findFile(
        std::string_view path, const std::vector<std::string>& extensions);

    /// Loader for files with an extension (".png", ".wav", ...).
    static void registerFileLoader(std::string extension, FileLoader loader);
    /// Loader for ".json" files whose "type" field is `type` ("model" when absent).
    static void registerJsonLoader(std::string type, JsonLoader loader);
    /// A resource made in code on first load (and again after it was released).
    static void registerGenerator(std::string path, Generator gen);
    /// Puts a made resource under a path; it stays until clear().
    static void add(std::string path, std::shared_ptr<Resource> res);

    static std::shared_ptr<Resource> loadAny(std::string_view path);
    template <class T>
    static std::shared_ptr<T> load(std::string_view path) {
        auto r = loadAny(path);
        if (!r) return nullptr;
        auto t = std::dynamic_pointer_cast<T>(r);
        if (!t) kindMismatch(path);
        return t;
    }
    /// Releases cached resources nobody else holds. Returns how many went.
    static size_t unloadUnused();
    static size_t cachedCount();
    /// Forgets every cached resource and registration of made ones.
    static void clear();

  private:
    static void kindMismatch(std::string_view path);
};

}  // namespace eng
