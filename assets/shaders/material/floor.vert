#version 330 core
// Ground surfaces (floor and launch pad): position and texture coordinate.
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec2 aTexCoord;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform float uvTiling;
uniform vec2 uvOffset;

out vec3 worldPos;
out vec2 texCoord;

void main() {
    vec4 world = model * vec4(aPos, 1.0);
    worldPos = world.xyz;
    texCoord = aTexCoord * uvTiling + uvOffset;
    gl_Position = projection * view * world;
}
