/*
 * Supplies the GLSL text for lit world geometry, a depth-only pass, the 2D interface and skinned
 * figures. The version line is kept apart from the bodies, so a complete stage is kGlslHeader,
 * then any variant #defines, then one body. Stages meet by name: each output of a vertex body must
 * match an input of its fragment body in name and type. The rigid and skinned vertex stages write
 * the same outputs, which lets them share fragment stages.
 */
#pragma once
// Shader sources. Written for GLSL 3.30 core and GLSL ES 3.00 alike: a port to
// OpenGL ES 3.0 changes only kGlslHeader.
namespace eng::render_detail::shaders {

// GLSL wants #version ahead of everything but comments and blank space, so this goes first and the
// LIT and SHADOW defines after it.
inline constexpr const char* kGlslHeader = "#version 330 core\n";
// ES: "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n"

inline constexpr const char* kMainVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProj * w;
}
)";

// Multiplies material, vertex and texture colour, then applies light and fog. Back faces flip the
// normal, so thin surfaces are lit from both sides. Surfaces turned from the light skip the shadow
// lookup, since their direct light is zero anyway. Shadows fade over the last tenth of
// uShadowDist: at a distance of 50, depth 47.5 gives a fade of 0.5. Fog runs linearly over
// uFogRange: with 10 to 50, a point 30 away is half fogged.
inline constexpr const char* kMainFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uHasTex;
// Variants by #define (compiled once at start-up): LIT, SHADOW 0 none / 1 hard / 2 soft.
// Separate programs rather than uniform branches: software rasterisers run both sides.
uniform int uFogMode;        // 0 none, 1 to fog colour, 2 to black (additive)
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec3 uCamFwd;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMat[2];
uniform int uCascades;
uniform float uCascadeSplit;
uniform float uShadowDist;
uniform float uShadowStrength;
uniform float uNormalBias;
uniform vec2 uShadowTexel;

#if SHADOW > 0
float shadowFactor(vec3 n) {
    float depth = dot(vWorld - uCamPos, uCamFwd);
    if (depth > uShadowDist) return 1.0;
    int c = (uCascades > 1 && depth > uCascadeSplit) ? 1 : 0;
    vec3 p = (uShadowMat[c] * vec4(vWorld + n * uNormalBias, 1.0)).xyz;
    if (p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
#if SHADOW == 1
    float s = texture(uShadowMap, p);
#else
    vec2 o = uShadowTexel;
    float s = 0.25 * (texture(uShadowMap, p + vec3(-o.x, -o.y, 0.0)) + texture(uShadowMap, p + vec3(o.x, -o.y, 0.0)) +
                      texture(uShadowMap, p + vec3(-o.x, o.y, 0.0)) + texture(uShadowMap, p + vec3(o.x, o.y, 0.0)));
#endif
    // Fade out toward the end of the shadow distance instead of a hard edge.
    float fade = clamp((uShadowDist - depth) / (uShadowDist * 0.1), 0.0, 1.0);
    return mix(1.0, s, uShadowStrength * fade);
}
#endif

void main() {
    vec4 base = uColor * vColor;
    if (uHasTex == 1) base *= texture(uTex, vUv);
    vec3 col = base.rgb;
#ifdef LIT
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = max(dot(n, -uLightDir), 0.0);
    float sh = 1.0;
#if SHADOW > 0
    if (ndl > 0.0) sh = shadowFactor(n);
#endif
    col = base.rgb * (uAmbient + uLightColor * (ndl * sh));
#endif
    if (uFogMode > 0) {
        float d = length(vWorld - uCamPos);
        float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
        col = uFogMode == 1 ? mix(col, uFogColor, f) : col * (1.0 - f);
    }
    fragColor = vec4(col, base.a);
}
)";

// Needs only attribute 0, and multiplies in the same order as kMainVs so both place a vertex
// alike.
inline constexpr const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (uModel * vec4(aPos, 1.0)); }
)";

// The colour carries no information; depth is written by the fixed pipeline.
inline constexpr const char* kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Maps pixels to clip space: on an 800 by 600 screen, (0, 0) goes to (-1, -1) and (400, 300) to
// the centre. Both parts of uScreen must be non-zero.
inline constexpr const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// With uGlyph at 1 the red channel is coverage and scales only alpha: alpha 0.8 with red 0.5 gives
// 0.4. Otherwise all four texture channels tint the vertex colour.
inline constexpr const char* kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
uniform int uGlyph;
void main() {
    vec4 t = texture(uTex, vUv);
    fragColor = uGlyph == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

// ---- skinned figures: the main and depth vertex stages with a bone palette ----
// Paired with kMainFs / kDepthFs. Up to 32 bones (SkinnedModel::kMaxJoints).
inline constexpr const char* kSkinnedVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in uvec4 aJoints;
layout(location = 5) in vec4 aWeights;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uBones[32];
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main() {
    mat4 skin = uBones[aJoints.x] * aWeights.x + uBones[aJoints.y] * aWeights.y +
                uBones[aJoints.z] * aWeights.z + uBones[aJoints.w] * aWeights.w;
    vec4 w = uModel * (skin * vec4(aPos, 1.0));
    vWorld = w.xyz;
    vNormal = uNormalMat * (mat3(skin) * aNormal);
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProj * w;
}
)";

// The skin sum must stay the same as in kSkinnedVs, or depth and visible figure would part ways.
// Weights must add up to 1 to keep w at 1. Attributes keep locations 4 and 5 so one vertex layout
// serves both stages.
inline constexpr const char* kSkinnedDepthVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in uvec4 aJoints;
layout(location = 5) in vec4 aWeights;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uBones[32];
void main() {
    mat4 skin = uBones[aJoints.x] * aWeights.x + uBones[aJoints.y] * aWeights.y +
                uBones[aJoints.z] * aWeights.z + uBones[aJoints.w] * aWeights.w;
    gl_Position = uViewProj * (uModel * (skin * vec4(aPos, 1.0)));
}
)";

}  // namespace eng::render_detail::shaders
