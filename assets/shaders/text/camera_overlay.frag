#version 330 core
// The camera sensor's last image, opaque.
in vec2 texCoord;

uniform sampler2D cameraTexture;

out vec4 FragColor;

void main() {
    FragColor = vec4(texture(cameraTexture, texCoord).rgb, 1.0);
}
