#version 330 core
// Event signs: position and texture coordinate of the sign's quads.
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec2 aTexCoord;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

out vec2 texCoord;

void main() {
    texCoord = aTexCoord;
    gl_Position = projection * view * model * vec4(aPos, 1.0);
}
