#version 330 core
// Drone parts: position, normal and texture coordinate of a model vertex.
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec3 aNormal;
layout (location = 2) in vec2 aTexCoord;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform mat3 normalMatrix;

out vec3 worldPos;
out vec3 worldNormal;
out vec2 texCoord;

void main() {
    vec4 world = model * vec4(aPos, 1.0);
    worldPos = world.xyz;
    worldNormal = normalMatrix * aNormal;
    texCoord = aTexCoord;
    gl_Position = projection * view * world;
}
