#pragma once
// Entry points of engine/render for the application.
namespace eng::render {

/// Registers the components and resource loaders (no GL needed).
void registerComponents();
/// Installs the render system. `gl` needs a current OpenGL 3.3 core context
/// (made by engine/platform's Window); otherwise the null backend records only.
/// Returns false (and falls back to null) when the GL backend cannot start.
bool install(bool gl, int screenW, int screenH);
/// Removes the system and frees GPU objects (while the context is still current).
void shutdown();

}  // namespace eng::render
