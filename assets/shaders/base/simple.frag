#version 330 core
uniform vec4 unColor;

out vec4 FragColor;

void main() {
    FragColor = unColor;
}
