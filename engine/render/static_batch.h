#pragma once
// Merges the static mesh renderers under a root object into one renderer per
// material (and shadow flags), so a road block or a scenery group costs a few
// draw calls instead of one per piece. The merged renderers sit on a new child
// "Combined" of the root; the originals are disabled (their objects stay, so
// lookups by name still work). Dynamic meshes and disabled renderers are left alone.
namespace eng {

class SceneObject;

class StaticBatch {
  public:
    /// Returns the number of renderers made (0 when nothing was merged).
    static int combine(SceneObject& root);
};

}  // namespace eng
