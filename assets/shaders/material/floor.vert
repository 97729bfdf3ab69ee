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
    // A hair further away than it is, so that lines drawn on the ground (the grid) are not cut up
    // by the ground itself.
    gl_Position.z += 2.0e-5 * gl_Position.w;
}
