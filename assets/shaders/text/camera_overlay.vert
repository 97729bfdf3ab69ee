#version 330 core
// The unit square placed at uPos with the extent uSize, in normalized device coordinates.
layout (location = 0) in vec2 aPos;
layout (location = 1) in vec2 aTexCoord;

uniform vec2 uPos;
uniform vec2 uSize;

out vec2 texCoord;

void main() {
    texCoord = aTexCoord;
    gl_Position = vec4(uPos + aPos * uSize, 0.0, 1.0);
}
