#version 330 core
// Wind trails: position and the trail's alpha at that vertex.
layout (location = 0) in vec3 aPos;
layout (location = 1) in float aAlpha;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

out float vertexAlpha;

void main() {
    vertexAlpha = aAlpha;
    gl_Position = projection * view * model * vec4(aPos, 1.0);
}
