/*
 * Holds the GLSL text for the scene, depth and UI programs. The strings carry no #version line, so
 * kGlslHeader has to come first, followed by any variant defines and then the stage's source. Both
 * main stages must be built with the same LIT, SHADOW and CASCADES values, because those decide
 * which varyings pass between them. The main vertex stage works out light, fog and shadow
 * coordinates, and the fragment stage combines them with colour and texture. Attribute locations
 * are fixed in the sources, so vertex arrays must match those numbers.
 */
#pragma once
// Shader sources. Written for GLSL 3.30 core and GLSL ES 3.00 alike: a port to
// OpenGL ES 3.0 changes only kGlslHeader.
namespace eng::render_detail::shaders {

// GLSL wants #version before anything but comments and white space, so defines go after this
// string. Its closing newline lets them start on a line of their own, as preprocessor directives
// must. SHADOW needs a value in each main variant, 0 included, since #if does not accept an
// undefined name.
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
uniform int uFogMode;        // 0 none, 1 to fog colour, 2 to black (additive)
uniform vec3 uLightDir;
uniform vec3 uCamPos;
uniform vec3 uCamFwd;
uniform vec2 uFogRange;
uniform mat4 uShadowMat[2];
uniform float uCascadeSplit;
uniform float uShadowDist;
uniform float uShadowStrength;
uniform float uNormalBias;
#ifdef SKINNED
layout(location = 4) in uvec4 aJoints;
layout(location = 5) in vec4 aWeights;
uniform mat4 uBones[32];
#endif
out vec4 vColor;
out vec2 vUv;
out float vFog;
#ifdef LIT
out vec2 vNdl;               // light on the front and on the back face
#endif
#if SHADOW > 0
out vec4 vShadow0;           // xyz: in the first cascade; w: strength, faded toward the end
#if CASCADES > 1
out vec3 vShadow1;
out float vDepth;
#endif
#endif
// Light, fog and shadow coordinates per vertex: all but the shadow lookup is
// smooth over our low-poly meshes, and the light's projection is affine, so
// the shadow coordinates interpolate exactly. The fragment work is a few
// multiplies and one shadow tap (a software rasteriser pays per pixel).
void main() {
#ifdef SKINNED
    mat4 skin = uBones[aJoints.x] * aWeights.x + uBones[aJoints.y] * aWeights.y +
                uBones[aJoints.z] * aWeights.z + uBones[aJoints.w] * aWeights.w;
    vec4 w = uModel * (skin * vec4(aPos, 1.0));
    vec3 localNormal = mat3(skin) * aNormal;
#else
    vec4 w = uModel * vec4(aPos, 1.0);
    vec3 localNormal = aNormal;
#endif
    vColor = aColor;
    vUv = aUv;
    float d = length(w.xyz - uCamPos);
    vFog = uFogMode > 0 ? clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0) : 0.0;
#ifdef LIT
    vec3 n = normalize(uNormalMat * localNormal);
    float l = dot(n, -uLightDir);
    vNdl = vec2(max(l, 0.0), max(-l, 0.0));
#if SHADOW > 0
    vec4 biased = vec4(w.xyz + n * uNormalBias, 1.0);
    float depth = dot(w.xyz - uCamPos, uCamFwd);
    vShadow0 = vec4((uShadowMat[0] * biased).xyz,
                    uShadowStrength * clamp((uShadowDist - depth) / (uShadowDist * 0.1), 0.0, 1.0));
#if CASCADES > 1
    vShadow1 = (uShadowMat[1] * biased).xyz;
    vDepth = depth;
#endif
#endif
#endif
    gl_Position = uViewProj * w;
}
)";

// Lights first and mixes in fog last, so fog covers lit and shadowed surfaces alike and leaves
// alpha untouched. Back faces take the second light term, which lights thin geometry from either
// side. Surfaces turned from the light skip the shadow lookup. shadowFactor() returns 1 for fully
// lit, also when p fails its range checks. The soft variant averages four comparisons: with three
// of four lit, s is 0.75, and a strength of 0.8 gives mix(1, 0.75, 0.8) = 0.8. The strength fades
// over the last tenth of the shadow distance: at distance 50 and depth 47.5 it is halved.
inline constexpr const char* kMainFs = R"(
in vec4 vColor;
in vec2 vUv;
in float vFog;
#ifdef LIT
in vec2 vNdl;
#endif
#if SHADOW > 0
in vec4 vShadow0;
#if CASCADES > 1
in vec3 vShadow1;
in float vDepth;
#endif
#endif
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTex;
// Variants by #define (compiled once at start-up): LIT, SHADOW 0 none / 1 hard / 2 soft,
// CASCADES 1 or 2, TEX.
// Separate programs rather than uniform branches: software rasterisers run both sides.
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogTarget;     // the fog colour, or black for additive materials
uniform sampler2DShadow uShadowMap;
uniform float uCascadeSplit;
uniform float uShadowDist;
uniform vec2 uShadowTexel;

#if SHADOW > 0
float shadowFactor() {
#if CASCADES > 1
    if (vDepth > uShadowDist) return 1.0;
    vec3 p = vDepth > uCascadeSplit ? vShadow1 : vShadow0.xyz;
#else
    vec3 p = vShadow0.xyz;  // past the shadow distance the strength is already 0
#endif
    if (p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
#if SHADOW == 1
    float s = texture(uShadowMap, p);
#else
    vec2 o = uShadowTexel;
    float s = 0.25 * (texture(uShadowMap, p + vec3(-o.x, -o.y, 0.0)) + texture(uShadowMap, p + vec3(o.x, -o.y, 0.0)) +
                      texture(uShadowMap, p + vec3(-o.x, o.y, 0.0)) + texture(uShadowMap, p + vec3(o.x, o.y, 0.0)));
#endif
    return mix(1.0, s, vShadow0.w);
}
#endif

void main() {
    vec4 base = uColor * vColor;
#ifdef TEX
    base *= texture(uTex, vUv);
#endif
    vec3 col = base.rgb;
#ifdef LIT
    float ndl = gl_FrontFacing ? vNdl.x : vNdl.y;
    float sh = 1.0;
#if SHADOW > 0
    if (ndl > 0.0) sh = shadowFactor();
#endif
    col = base.rgb * (uAmbient + uLightColor * (ndl * sh));
#endif
    fragColor = vec4(mix(col, uFogTarget, vFog), base.a);
}
)";

// Reads just the position, at the same location 0 as kMainVs, so a mesh's vertex array serves
// both. Skinned meshes need kSkinnedDepthVs, or their depth would be that of the unposed figure.
inline constexpr const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (uModel * vec4(aPos, 1.0)); }
)";

// Depth comes from the rasterised position without any code here; the constant white matters only
// if a colour buffer is attached and written.
inline constexpr const char* kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Positions arrive in pixels with the origin at the bottom left and are mapped to -1..1. With
// uScreen.x = 1280, x = 0 gives -1, 960 gives 0.5 and 1280 gives 1. uScreen must be non-zero and
// in the same units as the vertices.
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

// With uGlyph set to 1 the texture's red channel is treated as coverage: it scales alpha while the
// vertex colour keeps its rgb. A red value of 0.5 under an alpha of 0.8 gives 0.4. Otherwise the
// texel tints all four channels, so a glyph texture drawn without the flag would have its red
// channel multiplied into the colour instead.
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

// ---- skinned figures: the depth vertex stage with a bone palette ----
// (The main stage skins with SKINNED defined.) Up to 32 bones (SkinnedModel::kMaxJoints).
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

// Untextured UI quads: no texture fetch per pixel.
inline constexpr const char* kUiFlatFs = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace eng::render_detail::shaders
