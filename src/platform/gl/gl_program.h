// The three shader programs of the GPU backend and the helpers that build them.
#pragma once

#include "platform/gl/gl_api.h"

#include <string>

namespace tall::gl {

// Attribute slots shared by every program, so one vertex layout serves each.
inline constexpr GLuint kPositionSlot = 0;
inline constexpr GLuint kNormalSlot = 1;  // the lit program; the uv in the others
inline constexpr GLuint kUvSlot = 1;
inline constexpr GLuint kColorSlot = 2;
// The lit program's per-instance attributes: the model matrix (four columns), the normal matrix
// (three columns) and the instance's colour.
inline constexpr GLuint kModelSlot = 3;
inline constexpr GLuint kNormalMatrixSlot = 7;
inline constexpr GLuint kInstanceColorSlot = 10;

// Meshes, drawn instanced: lambert from one directional light, ambient fill, linear fog, each
// instance in its own colour (meshes bring no vertex colours).
struct LitProgram {
  GLuint id = 0;
  GLint viewProjection = -1;
  GLint lightDirection = -1, lightColor = -1, ambient = -1;
  GLint cameraPosition = -1, fogColor = -1, fog = -1;
};

// Shadow discs and particles: world-space triangles in their vertex colours, fogged, either solid
// (particles) or fading to nothing towards the edge of their uv circle (shadows).
struct UnlitProgram {
  GLuint id = 0;
  GLint viewProjection = -1, cameraPosition = -1, fogColor = -1, fog = -1, disc = -1;
};

// Screen-space UI: pixels in, coverage from the alpha atlas times the vertex colour.
struct UiProgram {
  GLuint id = 0;
  GLint screenSize = -1, atlas = -1;
};

// False with `error` naming the program and holding the compiler's or linker's log.
bool buildLitProgram(LitProgram& program, std::string& error);
bool buildUnlitProgram(UnlitProgram& program, std::string& error);
bool buildUiProgram(UiProgram& program, std::string& error);

}  // namespace tall::gl
