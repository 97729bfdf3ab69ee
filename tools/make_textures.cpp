// Writes the scene's textures and the window icon (stb_image_write, noise from stb_perlin):
//   droneBody.jpg           graphite body with a weave, an orange arrow towards +u (the nose) and a light rim
//   droneArm.png            carbon-fibre arm, RGBA
//   floorColor.jpg          a muted meadow that tiles seamlessly (one tile is 5 m of floor)
//   floorNormalMap.jpg      the meadow's bumps, tiling like the colour
//   launchPad.jpg           dark pad with a white ring and an "H"
//   launchPadNormalMap.jpg  nearly flat, a little grain
//   droneIcon.jpg           a quadrotor seen from above, for the window icon
// Every picture has 3 or 4 channels. Usage: aerovant_make_textures <output folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <stb_image_write.h>
#include <stb_perlin.h>

namespace {

struct Rgb {
  float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
float clamp01(float v) { return std::clamp(v, 0.0F, 1.0F); }
float smoothstep(float edge0, float edge1, float x) {
  const float t = clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0F - 2.0F * t);
}

// A picture of `channels` 8-bit channels, filled from a shader-like function of the pixel centre
// (u, v in [0, 1), v growing downwards in the file) returning colour and alpha.
struct Picture {
  int width, height, channels;
  std::vector<std::uint8_t> pixels;

  Picture(int w, int h, int c) : width(w), height(h), channels(c), pixels(static_cast<std::size_t>(w * h * c)) {}

  void fill(const std::function<Rgb(float, float)>& colour, float alpha = 1.0F) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const float u = (static_cast<float>(x) + 0.5F) / static_cast<float>(width);
        const float v = (static_cast<float>(y) + 0.5F) / static_cast<float>(height);
        const Rgb c = colour(u, v);
        std::uint8_t* p = &pixels[static_cast<std::size_t>((y * width + x) * channels)];
        p[0] = toByte(c.r);
        p[1] = toByte(c.g);
        p[2] = toByte(c.b);
        if (channels == 4) {
          p[3] = toByte(alpha);
        }
      }
    }
  }

  static std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0F)); }
};

// Sum of octaves of Perlin noise that wraps at the picture's edges: each octave's lattice period
// divides the picture exactly (frequencies are powers of two, the wrap argument matches).
float tilingNoise(float u, float v, int baseFrequency, int octaves, int seed) {
  float sum = 0.0F;
  float amplitude = 1.0F;
  float norm = 0.0F;
  int frequency = baseFrequency;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * stb_perlin_noise3_seed(u * static_cast<float>(frequency), v * static_cast<float>(frequency),
                                              0.37F * static_cast<float>(o), frequency, frequency, 0, seed);
    norm += amplitude;
    amplitude *= 0.5F;
    frequency *= 2;
  }
  return sum / norm;  // about [-0.7, 0.7]
}

bool writeJpg(const std::filesystem::path& file, const Picture& picture) {
  if (stbi_write_jpg(file.string().c_str(), picture.width, picture.height, picture.channels, picture.pixels.data(),
                     92) == 0) {
    std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

bool writePng(const std::filesystem::path& file, const Picture& picture) {
  if (stbi_write_png(file.string().c_str(), picture.width, picture.height, picture.channels, picture.pixels.data(),
                     picture.width * picture.channels) == 0) {
    std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

// Normal map of a height field h(u, v), central differences over one pixel, +z out of the surface.
Picture normalMap(int size, float strength, const std::function<float(float, float)>& height) {
  Picture picture(size, size, 3);
  const float step = 1.0F / static_cast<float>(size);
  picture.fill([&](float u, float v) {
    const float dx = (height(std::fmod(u + step, 1.0F), v) - height(std::fmod(u - step + 1.0F, 1.0F), v)) * strength;
    const float dy = (height(u, std::fmod(v + step, 1.0F)) - height(u, std::fmod(v - step + 1.0F, 1.0F))) * strength;
    const float length = std::sqrt(dx * dx + dy * dy + 1.0F);
    return Rgb{0.5F - 0.5F * dx / length, 0.5F - 0.5F * dy / length, 0.5F + 0.5F / length};
  });
  return picture;
}

float meadowHeight(float u, float v) { return tilingNoise(u, v, 8, 4, 11); }

Picture floorColor() {
  Picture picture(512, 512, 3);
  const Rgb grass{0.36F, 0.45F, 0.30F};
  const Rgb dry{0.50F, 0.52F, 0.38F};
  const Rgb dark{0.24F, 0.33F, 0.22F};
  picture.fill([&](float u, float v) {
    // Small, soft patches: a tile is only 5 m, so large shapes would show the repetition.
    const float patches = tilingNoise(u, v, 4, 3, 3);
    const float blades = tilingNoise(u, v, 32, 3, 7);
    Rgb c = mix(grass, dry, 0.45F * smoothstep(-0.2F, 0.4F, patches));
    c = mix(c, dark, clamp01(0.5F - 1.6F * blades) * 0.4F);
    return scale(c, 1.0F + 0.15F * meadowHeight(u, v));
  });
  return picture;
}

Picture droneBody() {
  Picture picture(256, 256, 3);
  const Rgb graphite{0.20F, 0.21F, 0.24F};
  const Rgb weave{0.27F, 0.28F, 0.32F};
  const Rgb orange{1.0F, 0.45F, 0.05F};
  const Rgb rim{0.80F, 0.82F, 0.85F};
  picture.fill([&](float u, float v) {
    // Diagonal twill of the carbon shell.
    const float twill = std::sin((u + v) * 96.0F * std::numbers::pi_v<float>) *
                        std::sin((u - v) * 96.0F * std::numbers::pi_v<float>);
    Rgb c = mix(graphite, weave, 0.5F + 0.5F * twill);
    // Outer band (the sides of the body take v in [0, 0.06], either edge after any flip).
    const float edge = std::min(v, 1.0F - v);
    if (edge < 0.07F) {
      return mix(rim, orange, smoothstep(0.02F, 0.05F, edge));
    }
    // Arrow towards +u: a shaft and a head, symmetric about v = 0.5.
    const float dv = std::abs(v - 0.5F);
    const bool shaft = u > 0.30F && u < 0.62F && dv < 0.06F;
    const bool head = u >= 0.62F && u < 0.86F && dv < 0.20F * (0.86F - u) / 0.24F;
    if (shaft || head) {
      return orange;
    }
    return c;
  });
  return picture;
}

Picture droneArm() {
  Picture picture(128, 32, 4);
  const Rgb dark{0.12F, 0.12F, 0.13F};
  const Rgb light{0.30F, 0.31F, 0.34F};
  picture.fill(
      [&](float u, float v) {
        const float weave = std::sin(u * 64.0F * std::numbers::pi_v<float>) * std::sin(v * 8.0F * std::numbers::pi_v<float>);
        const float sheen = std::exp(-std::pow((v - 0.5F) / 0.12F, 2.0F));
        return mix(dark, light, clamp01(0.35F + 0.35F * weave + 0.4F * sheen));
      },
      1.0F);
  return picture;
}

Picture launchPad() {
  Picture picture(512, 512, 3);
  const Rgb tarmac{0.22F, 0.23F, 0.25F};
  const Rgb paint{0.95F, 0.95F, 0.92F};
  const Rgb border{1.0F, 0.72F, 0.10F};
  picture.fill([&](float u, float v) {
    const float grain = tilingNoise(u, v, 32, 2, 5);
    Rgb c = scale(tarmac, 1.0F + 0.3F * grain);
    const float x = u - 0.5F;
    const float y = v - 0.5F;
    const float r = std::sqrt(x * x + y * y);
    const float edge = std::max(std::abs(x), std::abs(y));
    if (edge > 0.47F) {
      c = border;
    }
    if (r > 0.36F && r < 0.41F) {
      c = paint;
    }
    const bool posts = std::abs(std::abs(x) - 0.12F) < 0.035F && std::abs(y) < 0.2F;
    const bool bar = std::abs(x) < 0.12F && std::abs(y) < 0.03F;
    if (posts || bar) {
      c = paint;
    }
    return c;
  });
  return picture;
}

Picture droneIcon() {
  Picture picture(64, 64, 3);
  const Rgb background{0.10F, 0.15F, 0.20F};
  const Rgb body{0.92F, 0.93F, 0.95F};
  const Rgb rotor{1.0F, 0.55F, 0.12F};
  picture.fill([&](float u, float v) {
    const float x = u - 0.5F;
    const float y = v - 0.5F;
    // Arms along the diagonals, rotors at their ends, a round body in the middle.
    const float armDistance = std::min(std::abs(x - y), std::abs(x + y)) / std::numbers::sqrt2_v<float>;
    const bool armLine = armDistance < 0.035F && std::max(std::abs(x), std::abs(y)) < 0.30F;
    bool rotorDisc = false;
    for (const float sx : {-0.3F, 0.3F}) {
      for (const float sy : {-0.3F, 0.3F}) {
        const float d = std::hypot(x - sx, y - sy);
        rotorDisc = rotorDisc || (d < 0.17F && d > 0.11F) || d < 0.05F;
      }
    }
    if (std::hypot(x, y) < 0.13F || armLine) {
      return body;
    }
    return rotorDisc ? rotor : background;
  });
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const bool written =
      writeJpg(folder / "droneBody.jpg", droneBody()) && writePng(folder / "droneArm.png", droneArm()) &&
      writeJpg(folder / "floorColor.jpg", floorColor()) &&
      writeJpg(folder / "floorNormalMap.jpg", normalMap(512, 3.0F, meadowHeight)) &&
      writeJpg(folder / "launchPad.jpg", launchPad()) &&
      writeJpg(folder / "launchPadNormalMap.jpg",
               normalMap(256, 0.35F, [](float u, float v) { return tilingNoise(u, v, 32, 2, 9); })) &&
      writeJpg(folder / "droneIcon.jpg", droneIcon());
  return written ? 0 : 1;
}
