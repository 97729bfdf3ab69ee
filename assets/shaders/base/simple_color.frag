#version 330 core
in vec3 vertexColor;

uniform float alpha;

out vec4 FragColor;

void main() {
    FragColor = vec4(vertexColor, alpha);
}
