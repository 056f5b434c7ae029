#pragma once

// The renderer's shaders, in the GLSL that desktop GL 3.3 and GL ES 3.0 share (see Gl.h).
namespace engine::shaders {

// Compiles and links a program; 0, after one error line naming `label`, when the driver refuses it.
unsigned build(const char* vertexSource, const char* fragmentSource, const char* label);

inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uLightDir;
// The sky's share and the sun's share of the light, once a vertex: our meshes are faceted or
// finely rounded, and a pixel's own normal would not show.
out vec2 vLight;
out vec2 vUv;
// One colour an instance: flat, so that software GL does not interpolate it over every pixel.
flat out vec4 vColor;
// The sun's view is orthographic: its map coordinates are linear over a triangle.
out vec3 vShadow;
void main() {
    vec4 world = aModel * vec4(aPos, 1.0);
    vec3 n = normalize(mat3(aModel) * aNormal);
    // A little light from the sky on faces turned up keeps shaded sides from going flat.
    vLight = vec2(0.85 + 0.15 * n.y, max(dot(n, -uLightDir), 0.0));
    vUv = aUv;
    vColor = aColor;
    vec4 shadow = uLightViewProj * world;
    vShadow = shadow.xyz / shadow.w * 0.5 + 0.5;
    gl_Position = uViewProj * world;
}
)";

// Compiled four times, after "#define TEXTURED 0/1" and "#define SHADOWS 0/1": software GL
// pays for a texture or shadow lookup on every pixel even behind a branch on a uniform.
inline constexpr const char* kMeshFragmentBody = R"(
in vec2 vLight;
in vec2 vUv;
flat in vec4 vColor;
in vec3 vShadow;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
#if TEXTURED
    vec4 base = texture(uTex, vUv) * vColor;
#else
    vec4 base = vColor;
#endif
    float lit = 1.0;
#if SHADOWS
    vec3 p = vShadow;
    if (p.z < 1.0 && p.x > 0.0 && p.y > 0.0 && p.x < 1.0 && p.y < 1.0)
        lit = texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
#endif
    fragColor = vec4(base.rgb * (uAmbient * vLight.x + uLightColor * (vLight.y * lit)), base.a);
}
)";

inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 aModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * aModel * vec4(aPos, 1.0); }
)";

inline constexpr const char* kDepthFragment = R"(
void main() {}
)";

// Sprites: particles, trails, rings, widgets in the world and on the canvas, drawn in runs of
// one kind, each compiled after "#define KIND n": 0 a plain colour, 1 a tinted picture, 2 a
// soft round spot cut out of the quad (its uv running 0 to 1).
inline constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
flat out vec4 vColor;  // one colour a quad
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kSpriteFragmentBody = R"(
in vec2 vUv;
flat in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
#if KIND == 1
    c *= texture(uTex, vUv);
#elif KIND == 2
    float d = length(vUv * 2.0 - 1.0);
    c.a *= 1.0 - smoothstep(0.55, 1.0, d);
#endif
    if (c.a <= 0.003) discard;
    fragColor = c;
}
)";

}  // namespace engine::shaders
