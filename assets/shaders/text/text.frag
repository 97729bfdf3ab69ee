#version 330 core
// Label text over a translucent background; the label texture is white with the glyph coverage in alpha.
in vec2 texCoord;

uniform sampler2D u_Texture;
uniform vec4 textColor;
uniform vec4 backgroundColor;
uniform int useTexture;

out vec4 FragColor;

void main() {
    float coverage = useTexture == 1 ? texture(u_Texture, texCoord).a : 0.0;
    FragColor = mix(backgroundColor, textColor, coverage);
}
