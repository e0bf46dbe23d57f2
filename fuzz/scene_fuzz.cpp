// Scenes and models: any bytes, read once as a scene file and once as a model
// file, load without a crash (bad entries are logged and skipped); what loads
// runs a frame and is torn down again. Engine modules only: every engine
// component type (meshes, colliders, UI, sound, splines) reads its fields here.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/audio_module.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/physics/physics_module.h"
#include "engine/render/render_module.h"
#include "engine/spline/spline_module.h"
#include "engine/ui/ui_module.h"
#include "fuzz_check.h"

namespace {
std::filesystem::path gDir;

void put(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Log::setQuiet(true);
    gDir = std::filesystem::temp_directory_path() /
           ("kerbline-fuzz-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gDir / "scenes");
    std::filesystem::create_directories(gDir / "Fuzz");
    eng::Engine::init();
    eng::render::install(false, 320, 240);
    eng::physics::install();
    eng::audio::install(true);
    eng::spline::install();
    eng::ui::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::Log::clearKept();
    // The input's own folder first: a nested "model" may name the input itself.
    eng::Resources::setSearchPaths({gDir});
    put(gDir / "scenes" / "FuzzScene.json", data, size);
    put(gDir / "Fuzz" / "Model.json", data, size);
    if (eng::SceneManager::loadNow("FuzzScene")) eng::Engine::runFrame(0.02f);
    if (auto m = eng::Resources::load<eng::Model>("Fuzz/Model")) {
        eng::instantiate(*m, eng::Vec3(1, 2, 3), eng::Quat(1, 0, 0, 0));
        eng::Engine::runFrame(0.02f);
    }
    eng::World::get().destroyForSceneLoad();
    eng::Resources::clear();
    return 0;
}
