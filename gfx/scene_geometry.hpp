#pragma once

#include <array>
#include <cstdint>

#include "gfx/mesh.hpp"

namespace aerovant::gfx {

// The geometry the scene renderer generates, in metres in the frame of the model matrix that draws
// it. Colour meshes carry black unless noted: their programs take the colour from a uniform.

// Cone of radius 0.05 and height 0.5, apex at the origin, opening along +z, 12 segments.
MeshData<ColorVertex> makeThrustCone();
// Quarter circle of radius 0.05 about the x axis at x = 0.5, with an arrow head at its end (lines).
MeshData<ColorVertex> makeTorqueArc();
// Body axes: red x, green y, blue z, 0.5 long (lines).
MeshData<ColorVertex> makeDroneAxes();
// World axes: red east, green north, blue up, 50 long (lines).
MeshData<ColorVertex> makeWorldAxes();
// One point at the origin.
MeshData<ColorVertex> makeWaypointPoint();
// 101 lines along each axis, 5 m apart, covering ±250 m at z = 0 (lines).
MeshData<PositionVertex> makeGrid();
// 500 m square at z = 0, texture coordinates 0 to 1 over it.
MeshData<TexturedVertex> makeFloor();
// 1 m square pad, top face at z = 0 and 2 cm thick, on four feet 1 cm high.
MeshData<TexturedVertex> makeLaunchPad();
// Unit sphere with its poles on the y axis, 13 rings of 25 vertices (cyan).
MeshData<ColorVertex> makeSphere();
// Arrow one unit long along +x: a square shaft and a pyramid head (red).
MeshData<ColorVertex> makeHeadingArrow();
// Sign in the y-z plane: a leader along -y, a post and a 1 x 1 panel carrying the label.
MeshData<TexturedVertex> makeEventSign();
// The unit square with texture coordinates equal to positions.
MeshData<ScreenVertex> makeScreenQuad();

// Wind trails: 500 particles, each owning a slot of 89 vertices of one shared buffer.
inline constexpr int kWindParticles = 500;
inline constexpr int kWindSlotVertices = 89;
inline constexpr int kWindVertices = kWindParticles * kWindSlotVertices;
// First vertex of each particle's slot.
std::array<std::int32_t, kWindParticles> windFirsts();

}  // namespace aerovant::gfx
