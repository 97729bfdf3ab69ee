#version 330 core
in float vertexAlpha;

uniform vec3 color;

out vec4 FragColor;

void main() {
    FragColor = vec4(color, vertexAlpha);
}
