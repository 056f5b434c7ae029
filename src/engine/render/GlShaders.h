/*
 * Holds GLSL sources in three vertex and fragment pairs: lit instanced meshes, depth alone for the
 * shadow map, and sprites. The depth pair and the mesh pair share uLightViewProj, so a point lands
 * on the same map spot when it is drawn and when it is looked up.
 */
#pragma once

// The renderer's shaders, GLSL 3.30 core.
namespace engine::shaders {

// The model matrix fills locations 3 to 6, one per column, which is why the colour sits at 7.
inline constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadow;
void main() {
    vec4 world = aModel * vec4(aPos, 1.0);
    vNormal = mat3(aModel) * aNormal;
    vUv = aUv;
    vColor = aColor;
    vShadow = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

// Points outside the shadow map stay lit, and the 0.0015 taken from the depth keeps a surface from
// shadowing itself. The ambient factor is 1.0 facing up and 0.7 facing down.
inline constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadow;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uUseShadow;
out vec4 fragColor;
void main() {
    vec4 base = texture(uTex, vUv) * vColor;
    vec3 n = normalize(vNormal);
    float ndl = max(dot(n, -uLightDir), 0.0);
    float lit = 1.0;
    if (uUseShadow == 1) {
        vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
        if (p.z < 1.0 && p.x > 0.0 && p.y > 0.0 && p.x < 1.0 && p.y < 1.0)
            lit = texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
    }
    // A little light from the sky on faces turned up keeps shaded sides from going flat.
    vec3 ambient = uAmbient * (0.85 + 0.15 * n.y);
    fragColor = vec4(base.rgb * (ambient + uLightColor * ndl * lit), base.a);
}
)";

// Positions and matrices keep the mesh shader's locations, so one vertex layout can feed both.
inline constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 aModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * aModel * vec4(aPos, 1.0); }
)";

// Empty because depth is written without it.
inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Sprites: particles, trails, rings, widgets in the world and on the canvas. aShape 1 cuts a
// soft round spot out of the quad (its uv running 0 to 1).
inline constexpr const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aShape;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out float vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The spot is full out to 0.55 of its radius and gone at 1.0, so the quad's corners, at about
// 1.41, are discarded.
inline constexpr const char* kSpriteFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vShape;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (vShape > 0.5) {
        float d = length(vUv * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(0.55, 1.0, d);
    } else {
        c *= texture(uTex, vUv);
    }
    if (c.a <= 0.003) discard;
    fragColor = c;
}
)";

}  // namespace engine::shaders
