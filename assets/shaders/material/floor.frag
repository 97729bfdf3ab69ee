#version 330 core
// Lit ground with a normal map; far away it fades into the haze of the horizon, so the ground ends in
// a soft skyline instead of a hard edge and the drone stands out against it.
struct Material {
    vec3 ambient;
    vec3 specular;
    float shininess;
};

in vec3 worldPos;
in vec2 texCoord;

uniform Material material;
uniform sampler2D u_Texture;
uniform sampler2D u_NormalMap;
uniform int useTexture;
uniform int useNormalMap;
uniform mat3 TBN;
uniform vec3 lightDir;
uniform vec3 lightColor;
uniform vec3 viewPos;

out vec4 FragColor;

const vec3 haze = vec3(0.55, 0.66, 0.78);

void main() {
    vec3 base = useTexture == 1 ? texture(u_Texture, texCoord).rgb : vec3(0.45, 0.48, 0.42);
    vec3 n = vec3(0.0, 0.0, 1.0);
    if (useNormalMap == 1) {
        n = texture(u_NormalMap, texCoord).rgb * 2.0 - 1.0;
    }
    n = normalize(TBN * n);
    vec3 toLight = normalize(-lightDir);
    vec3 toEye = normalize(viewPos - worldPos);
    vec3 halfway = normalize(toLight + toEye);

    vec3 ambient = (material.ambient + vec3(0.22, 0.24, 0.26)) * base;
    vec3 diffuse = max(dot(n, toLight), 0.0) * lightColor * base * 0.85;
    vec3 specular = pow(max(dot(n, halfway), 0.0), max(material.shininess, 1.0)) * material.specular * lightColor * 0.3;
    vec3 lit = ambient + diffuse + specular;

    float distance = length(worldPos.xy - viewPos.xy);
    float fog = smoothstep(60.0, 240.0, distance);
    FragColor = vec4(mix(lit, haze, fog), 1.0);
}
