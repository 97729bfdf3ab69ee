#version 330 core
in vec3 vertexColor;

uniform vec4 unColor;

out vec4 FragColor;

void main() {
    FragColor = vec4(vertexColor, 1.0) * unColor;
}
