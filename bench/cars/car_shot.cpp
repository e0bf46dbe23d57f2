// Pictures of car models, to judge them as a player would:
//   kl_car_shot OUTDIR [CAR ...]
// writes OUTDIR/<car>_front.png and OUTDIR/<car>_rear.png (three-quarter views),
// OUTDIR/<car>_side.png, and one sheet per view with every car side by side
// (OUTDIR/sheet_front.png ...), four to a row. The cars stand still: only the render module is
// live, so the wheels show at their resting height.
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/model.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/platform/platform_module.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/startup/startup.h"

namespace {

const char* const kCars[] = {"6A3",    "2Pickup", "BTaxi",  "ASedan",     "4Van",  "9Police",
                             "8Coupe", "5Golf",   "7Coupe", "3PoliceCar", "1Sport"};

// Triangles and renderers of a model's meshes.
void countMeshes(eng::Transform& t, size_t& tris, int& renderers) {
    // Each renderer counts its mesh in full, so a mesh shared by four wheels counts four times.
    // The triangle list holds three indices per triangle, hence the division. Totals are added to,
    // so the caller starts them at zero.
    if (auto* r = t.sceneObject().getComponent<eng::MeshRenderer>(); r && r->mesh) {
        tris += r->mesh->triangles.size() / 3;
        ++renderers;
    }
    for (eng::Transform* c : t.children()) countMeshes(*c, tris, renderers);
}

void ground() {
    eng::MeshBuilder b;
    b.setColor(eng::Color(0.42f, 0.44f, 0.42f, 1.0f));
    b.addPlane(eng::Vec3(0.0f), eng::Vec2(60.0f, 60.0f));
    b.setColor(eng::Color(0.9f, 0.9f, 0.85f, 1.0f));
    // The stripes lie 0.005 above the ground plane, because two surfaces at the same height would
    // flicker through each other.
    for (float z = -20.0f; z < 20.0f; z += 4.0f)
        b.addPlane(eng::Vec3(-3.2f, 0.005f, z), eng::Vec2(0.15f, 2.0f));
    auto* o = eng::SceneObject::create("Ground");
    o->addComponent<eng::MeshRenderer>()->mesh = b.build();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kl_car_shot OUTDIR [CAR ...]\n");
        return 2;
    }
    // With only OUTDIR given, argv + 2 equals argv + argc and the list is empty, which selects the
    // built-in cars. The argc check above keeps this range valid.
    std::vector<std::string> cars(argv + 2, argv + argc);
    if (cars.empty()) cars.assign(std::begin(kCars), std::end(kCars));
    // Size of one picture and also of one sheet cell; the copy into the sheets relies on both
    // being the same.
    const int w = 480, h = 300;
    if (!eng::openOffscreenWindow(w, h)) {
        std::fprintf(stderr, "no OpenGL context\n");
        return 1;
    }
    eng::Log::setQuiet(true);
    eng::Engine::init();
    eng::Resources::setSearchPaths({KERBLINE_ASSET_DIR, KERBLINE_GEN_ASSET_DIR});
    eng::render::registerComponents();
    if (!eng::render::install(true, w, h)) return 1;
    eng::RenderSettings::get().ambientColor = eng::Color(0.45f, 0.47f, 0.52f, 1.0f);

    ground();
    auto* sun = eng::SceneObject::create("Sun");
    sun->transform().setEulerAngles(eng::Vec3(50.0f, 150.0f, 0.0f));
    sun->addComponent<eng::Light>()->intensity = 1.0f;
    auto* camObj = eng::SceneObject::create("Camera");
    auto* cam = camObj->addComponent<eng::Camera>();
    cam->fieldOfView = 40.0f;
    cam->clearColor = eng::Color(0.55f, 0.7f, 0.85f, 1.0f);

    // Rounds up so that a partly filled last row still gets its space: 11 cars give (11 + 3) / 4 =
    // 3 rows.
    const int cols = 4, rows = int(cars.size() + cols - 1) / cols;
    const char* const tags[] = {"front", "rear", "side"};
    // One RGBA sheet per view, filled with 255, so cells without a picture stay opaque white. With
    // 11 cars each sheet is 1920 by 900 and its twelfth cell stays blank.
    std::vector<std::vector<uint8_t>> sheets(
        3, std::vector<uint8_t>(size_t(w * cols) * size_t(h * rows) * 4, 255));
    // This must be the same eye and target as the "front" view below, since the empty scene
    // measured here is subtracted from the figures taken there.
    camObj->transform().setPosition(eng::Vec3(4.3f, 2.0f, 5.3f));
    camObj->transform().lookAt(eng::Vec3(0.0f, 0.7f, 0.0f));
    for (int i = 0; i < 2; ++i) eng::Engine::runFrame(0.02f);
    // Work of a frame with the ground alone, kept as the baseline for every car.
    const int groundTris = eng::Renderer::stats().triangles,
              groundDraws = eng::Renderer::stats().drawCalls;
    bool ok = true;
    for (size_t k = 0; k < cars.size(); ++k) {
        const std::string& name = cars[k];
        auto model = eng::Resources::load<eng::Model>("Entity/" + name);
        if (!model) {
            std::fprintf(stderr, "no model Entity/%s\n", name.c_str());
            ok = false;
            // A missing model makes the exit code 1 but the run goes on. Its cell stays white,
            // because cells follow the index in the list and not the number of cars loaded.
            continue;
        }
        eng::SceneObject* car = eng::instantiate(*model, eng::Vec3(0.0f), eng::Quat(1, 0, 0, 0));
        bool counted = false;
        // The order must match `tags`: the same index picks the view here and the sheet and its
        // file name later.
        const struct {
            const char* tag;
            eng::Vec3 eye;
        } views[] = {{"front", {4.3f, 2.0f, 5.3f}},
                     {"rear", {-4.2f, 2.2f, -5.4f}},
                     {"side", {8.0f, 1.1f, 0.0f}}};
        for (int vi = 0; vi < 3; ++vi) {
            const auto& v = views[vi];
            camObj->transform().setPosition(v.eye);
            camObj->transform().lookAt(eng::Vec3(0.0f, 0.7f, 0.0f));
            for (int i = 0; i < 2; ++i) eng::Engine::runFrame(0.02f);
            // Taken in the first view only, as the baseline was measured from that camera
            // position.
            if (!counted) {
                // Drawn from the front, the whole car is in view: its share of the frame's work.
                const eng::RenderStats& st = eng::Renderer::stats();
                size_t tris = 0;
                int renderers = 0;
                countMeshes(car->transform(), tris, renderers);
                std::printf(
                    "%s: %zu triangles in %d renderers; %d triangles, %d draw calls per frame with "
                    "shadows\n",
                    name.c_str(), tris, renderers, st.triangles - groundTris,
                    st.drawCalls - groundDraws);
                counted = true;
            }
            const std::string file = std::string(argv[1]) + "/" + name + "_" + v.tag + ".png";
            // The call stands left of && so that it still runs after an earlier failure; the other
            // way round, one failure would suppress all later pictures.
            ok = eng::Renderer::saveScreenshot(file) && ok;
            std::vector<uint8_t> px;
            int pw = 0, ph = 0;
            // The row copies assume exactly w by h pixels; another size would read or write the
            // wrong places, so such a picture is left out of the sheet.
            if (eng::Renderer::readPixels(px, pw, ph) && pw == w && ph == h) {
                // Top left pixel of the car's cell, filled row by row. For k = 5 it is column 1,
                // row 1, so (480, 300), and the cell's top row 0 comes from source row 299.
                const int ox = int(k % cols) * w, oy = int(k / cols) * h;
                for (int y = 0; y < h; ++y)  // rows come bottom to top
                    std::memcpy(&sheets[vi][(size_t(oy + y) * size_t(w * cols) + size_t(ox)) * 4],
                                &px[size_t(h - 1 - y) * size_t(w) * 4], size_t(w) * 4);
            }
        }
        // Every car stands at the origin, so this one has to be gone before the next is pictured.
        eng::SceneObject::destroy(car);
        eng::Engine::runFrame(0.02f);
    }
    for (int vi = 0; vi < 3; ++vi) {
        const std::string file = std::string(argv[1]) + "/sheet_" + tags[vi] + ".png";
        // The stride is a full sheet row, 1920 * 4 = 7680 bytes. stb returns 0 on failure, and
        // writing before testing `ok` lets the remaining sheets be tried.
        ok = stbi_write_png(file.c_str(), w * cols, h * rows, 4, sheets[vi].data(), w * cols * 4) !=
                 0 &&
             ok;
    }
    // Taken down in reverse order of set-up, with the window that carries the OpenGL context last.
    eng::Engine::shutdown();
    eng::render::shutdown();
    eng::platform::shutdown();
    return ok ? 0 : 1;
}
