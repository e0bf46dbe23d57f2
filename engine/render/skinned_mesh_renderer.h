#pragma once
// Draws a SkinnedModel at its object's placement, bent by a pose of its
// skeleton. The GL backend skins on the GPU from the bone palette; the null
// backend draws nothing. An AnimationPlayer on the same object writes the pose.
// JSON: { "type": "SkinnedMeshRenderer", "model": "Pedestrians/walker1",
//         "material": "Materials/x" | { material fields }, "castShadows": true,
//         "receiveShadows": true, "enabled": true }
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/skinned_model.h"

namespace eng {

class SkinnedMeshRenderer : public Component {
  public:
    SkinnedMeshRenderer();
    SkinnedMeshRenderer(const SkinnedMeshRenderer& o);

    std::shared_ptr<Material> material;  ///< null: the default lit material
    bool castShadows = true;
    bool receiveShadows = true;

    /// The model (never null; a missing one is an empty model). Resets the pose.
    const std::shared_ptr<SkinnedModel>& model() const { return mModel; }
    void setModel(std::shared_ptr<SkinnedModel> m);

    /// Local pose of each joint; change it, then call updatePalette().
    std::vector<JointPose>& pose() { return mPose; }
    const std::vector<JointPose>& pose() const { return mPose; }
    /// Back to the model's rest pose.
    void resetPose();
    /// Skin matrices and bounds from the pose. Allocation-free.
    void updatePalette();
    /// Skin matrices (joint · inverse bind, model space), one per joint.
    const std::vector<Mat4>& palette() const { return mPalette; }
    /// Model-space placement of a joint in the current pose.
    const Mat4& jointMatrix(int joint) const { return mJointModel[size_t(joint)]; }
    /// World-space bounds of the posed figure.
    Bounds worldBounds() const;

    /// Enabled renderers in the order they were enabled.
    static const std::vector<SkinnedMeshRenderer*>& all();

    void read(const Json& j) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    std::shared_ptr<SkinnedModel> mModel;
    std::vector<JointPose> mPose;
    std::vector<Mat4> mJointModel, mPalette;
    Bounds mLocalBounds;
};

}  // namespace eng
