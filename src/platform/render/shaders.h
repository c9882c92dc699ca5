// GLSL ES 3.00 sources of the renderer (they run unchanged on WebGL 2).
// Internal to the render module.
//
// Shared lighting and fog: a surface gets ambient light (a little more
// from above), one directional light, its emission, then fades by distance
// into the sky colour seen in the same direction, so far platforms melt
// into the horizon instead of ending at a wall of flat fog.
#pragma once

namespace engine::shaders {

// Adjacent string literals are joined at compile time into complete shader sources, which pair up
// as a vertex and a fragment stage. The header comes first in each, because GLSL accepts #version
// only at the very start of the source. Programs placed in the world hand a world position to the
// fragment stage, where the pasted sky and fog functions fade the pixel by its distance from the
// camera; the interface works in pixels and has no fog. Outputs of a vertex stage must match the
// inputs of its partner in name and type, and the attribute locations must agree with the vertex
// setup.
#define LL_GLSL_HEADER "#version 300 es\nprecision highp float;\n"

// Uniforms every world-space program shares.
#define LL_GLSL_SKY_AND_FOG                                                      \
  "uniform vec3 uSkyTop;\n"                                                      \
  "uniform vec3 uSkyHorizon;\n"                                                  \
  "uniform vec4 uFogColor;\n"                                                    \
  "uniform vec2 uFogRange;\n" /* start, end; end <= start: no fog */             \
  "uniform vec3 uCameraPosition;\n"                                              \
  "vec3 SkyColor(vec3 dir) {\n"                                                  \
  "  float up = clamp(dir.y, 0.0, 1.0);\n"                                       \
  "  return mix(uSkyHorizon, uSkyTop, pow(up, 0.6));\n"                          \
  "}\n"                                                                          \
  "float FogAmount(vec3 world) {\n"                                              \
  "  if (uFogRange.y <= uFogRange.x) return 0.0;\n"                              \
  "  float d = distance(world, uCameraPosition);\n"                              \
  "  return clamp((d - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);\n" \
  "}\n"                                                                          \
  "vec3 Fogged(vec3 color, vec3 world) {\n"                                      \
  "  vec3 dir = normalize(world - uCameraPosition);\n"                           \
  "  vec3 target = mix(SkyColor(dir), uFogColor.rgb, uFogColor.a);\n"            \
  "  return mix(color, target, FogAmount(world));\n"                             \
  "}\n"

// A full-screen triangle made from gl_VertexID; no vertex buffer.
inline constexpr const char* kSkyVertex = LL_GLSL_HEADER R"(
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTanHalf;  // tangent of half the horizontal and vertical field of view
out vec3 vDirection;
void main() {
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vDirection = uForward + corner.x * uTanHalf.x * uRight + corner.y * uTanHalf.y * uUp;
  gl_Position = vec4(corner, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = LL_GLSL_HEADER LL_GLSL_SKY_AND_FOG R"(
in vec3 vDirection;
out vec4 fragColor;
void main() { fragColor = vec4(SkyColor(normalize(vDirection)), 1.0); }
)";

// Instanced primitives; also the rope tube, with the per-instance
// attributes given as constants.
inline constexpr const char* kMeshVertex = LL_GLSL_HEADER R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aEmission;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vEmission;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // Cofactor matrix: the inverse transpose up to scale, without an inverse.
  vec3 c0 = aModel0.xyz, c1 = aModel1.xyz, c2 = aModel2.xyz;
  vNormal = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * aNormal;
  vWorld = world.xyz;
  vColor = aColor;
  vEmission = aEmission.rgb;
  gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kMeshFragment = LL_GLSL_HEADER LL_GLSL_SKY_AND_FOG R"(
uniform vec3 uLightDirection;  // towards the light
uniform vec3 uLightColor;      // colour times intensity
uniform vec3 uAmbient;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec3 vEmission;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  // Faces seen from behind (a plane from below, a mirrored object) light as their front.
  if (dot(n, uCameraPosition - vWorld) < 0.0) n = -n;
  vec3 light = uAmbient * (0.85 + 0.15 * n.y) + uLightColor * max(dot(n, uLightDirection), 0.0);
  vec3 color = vColor.rgb * light + vEmission;
  fragColor = vec4(Fogged(color, vWorld), vColor.a);
}
)";

// Contact shadows: a quad per instance, centre and axes in the model slots.
inline constexpr const char* kDiscVertex = LL_GLSL_HEADER R"(
layout(location = 0) in vec2 aCorner;
layout(location = 2) in vec4 aCentreAlpha;
layout(location = 3) in vec4 aAxisU;
layout(location = 4) in vec4 aAxisV;
uniform mat4 uViewProjection;
out vec2 vLocal;
out float vAlpha;
out vec3 vWorld;
void main() {
  vec3 world = aCentreAlpha.xyz + aCorner.x * aAxisU.xyz + aCorner.y * aAxisV.xyz;
  vLocal = aCorner;
  vAlpha = aCentreAlpha.w;
  vWorld = world;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Fog lowers the alpha here instead of tinting the colour, since the ground underneath already
// carries its own fog and the shadow only has to vanish with it. Darkness is full out to radius
// 0.3 and reaches zero at 1, so the corners of the quad stay invisible. At r = 0.65 the falloff is
// 0.5; with vAlpha 0.4 and half fog, the result is 0.1.
inline constexpr const char* kDiscFragment = LL_GLSL_HEADER LL_GLSL_SKY_AND_FOG R"(
in vec2 vLocal;
in float vAlpha;
in vec3 vWorld;
out vec4 fragColor;
void main() {
  float r = length(vLocal);
  float a = vAlpha * (1.0 - smoothstep(0.3, 1.0, r)) * (1.0 - FogAmount(vWorld));
  fragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Soft unlit sprites and ribbons: uv runs -1..1 across; the edge fades.
inline constexpr const char* kSoftVertex = LL_GLSL_HEADER R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUv = aUv;
  vColor = aColor;
  vWorld = aPosition;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Added light must fade to black with distance: tinting it would add the sky colour a second time
// over a background that is already fogged. Ordinary sprites cover what is behind them, so they
// take the fog colour instead. The edge factor is 1 up to length 0.55, 0.5 at 0.775 and 0 from 1
// on. It goes into alpha alone, so blending has to multiply the colour by source alpha in both
// modes.
inline constexpr const char* kSoftFragment = LL_GLSL_HEADER LL_GLSL_SKY_AND_FOG R"(
uniform float uGlow;  // 1: added light, which fog dims instead of tinting
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
void main() {
  float edge = 1.0 - smoothstep(0.55, 1.0, length(vUv));
  vec3 color = uGlow > 0.5 ? vColor.rgb * (1.0 - FogAmount(vWorld)) : Fogged(vColor.rgb, vWorld);
  fragColor = vec4(color, vColor.a * edge);
}
)";

// The interface: pixel positions; rounded rectangles by a distance to
// their outline, text by the atlas's distance field.
inline constexpr const char* kOverlayVertex = LL_GLSL_HEADER R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kOverlayFragment = LL_GLSL_HEADER R"(
uniform sampler2D uAtlas;
in vec2 vUv;     // rectangles: pixels from the centre; text: atlas coordinates
in vec4 vColor;
in vec4 vShape;  // rectangles: half width, half height, corner radius, 0; text: w = 1;
                 // triangles: half width, half height, direction (0 up .. 3 left), 2
out vec4 fragColor;
void main() {
  float coverage;
  if (vShape.w > 1.5) {
    // Turned so the tip points up: the base along y = -h.y, the tip at (0, h.y).
    vec2 p = vUv;
    vec2 h = vShape.xy;
    if (vShape.z > 2.5) { p = vec2(vUv.y, -vUv.x); h = h.yx; }
    else if (vShape.z > 1.5) { p = vec2(vUv.x, -vUv.y); }
    else if (vShape.z > 0.5) { p = vec2(-vUv.y, vUv.x); h = h.yx; }
    vec2 n = normalize(vec2(2.0 * h.y, h.x));
    float side = dot(vec2(abs(p.x), p.y - h.y), n);
    float outside = max(-(p.y + h.y), side);
    coverage = clamp(0.5 - outside, 0.0, 1.0);
  } else if (vShape.w > 0.5) {
    float d = texture(uAtlas, vUv).r;
    float w = max(fwidth(d), 1e-4) * 0.7;
    coverage = smoothstep(0.5 - w, 0.5 + w, d);
  } else {
    vec2 q = abs(vUv) - vShape.xy + vShape.z;
    float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
    coverage = clamp(0.5 - outside, 0.0, 1.0);
  }
  fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

// The 3D scene drawn at a lower resolution, stretched over the viewport: a
// full-screen triangle made from gl_VertexID, sampled smoothly.
inline constexpr const char* kStretchVertex = LL_GLSL_HEADER R"(
out vec2 vUv;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kStretchFragment = LL_GLSL_HEADER R"(
uniform sampler2D uScene;
in vec2 vUv;
out vec4 fragColor;
void main() {
  fragColor = vec4(texture(uScene, vUv).rgb, 1.0);
}
)";

#undef LL_GLSL_SKY_AND_FOG
#undef LL_GLSL_HEADER

}  // namespace engine::shaders
