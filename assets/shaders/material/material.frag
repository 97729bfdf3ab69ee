#version 330 core
// Blinn-Phong under one directional light, with a sky/ground fill so that the shaded side of the drone
// keeps its shape. The base colour is the texture, or a light grey for untextured parts.
struct Material {
    vec3 ambient;
    vec3 specular;
    float shininess;
};

in vec3 worldPos;
in vec3 worldNormal;
in vec2 texCoord;

uniform Material material;
uniform sampler2D u_Texture;
uniform int useTexture;
uniform vec3 lightDir;
uniform vec3 lightColor;
uniform vec3 viewPos;

out vec4 FragColor;

void main() {
    vec3 base = useTexture == 1 ? texture(u_Texture, texCoord).rgb : vec3(0.78, 0.80, 0.83);
    vec3 n = normalize(worldNormal);
    vec3 toLight = normalize(-lightDir);
    vec3 toEye = normalize(viewPos - worldPos);
    vec3 halfway = normalize(toLight + toEye);

    float sky = 0.5 + 0.5 * n.z;
    vec3 fill = mix(vec3(0.16, 0.17, 0.15), vec3(0.34, 0.38, 0.45), sky);
    vec3 ambient = (material.ambient + fill) * base;
    vec3 diffuse = max(dot(n, toLight), 0.0) * lightColor * base;
    vec3 specular = pow(max(dot(n, halfway), 0.0), max(material.shininess, 1.0)) * material.specular * lightColor;
    FragColor = vec4(ambient + diffuse + specular, 1.0);
}
