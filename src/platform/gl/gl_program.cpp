/*
 * Holds the GLSL ES sources of three programs and turns them into linked GL programs. Each build
 * function hands its stage texts to link, which compiles both stages, and then looks up the
 * uniform locations that drawing code will set. The fog function is spliced as text into both the
 * lit and the unlit fragment shader. A failed compile or link leaves the program id at 0 and the
 * driver's log in the error string. A GL context must be current during the build calls.
 */
#include "platform/gl/gl_program.h"

#include <vector>

namespace tall::gl {

namespace {

// `u_fog` is (start, end, on); fog grows linearly with the distance from the camera.
constexpr const char* kFogFunction = R"(
uniform vec3 u_cameraPosition;
uniform vec3 u_fogColor;
uniform vec3 u_fog;
float fogAmount(vec3 world) {
  float range = max(u_fog.y - u_fog.x, 1e-4);
  return u_fog.z * clamp((distance(world, u_cameraPosition) - u_fog.x) / range, 0.0, 1.0);
}
)";

// The shader text spells its locations as literals, so a changed constant must fail here rather
// than feed the wrong attribute. A matrix takes one location per column: the model fills 3 to 6,
// the normal matrix 7 to 9, and the colour follows at 10.
static_assert(kModelSlot == 3 && kNormalMatrixSlot == 7 && kInstanceColorSlot == 10,
              "the lit vertex shader's attribute locations");

// The normal matrix comes with each instance (computed on the CPU) rather than from the model
// matrix here: scenery is scaled unevenly, and inverting in the shader costs every vertex.
constexpr const char* kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in mat4 a_model;
layout(location = 7) in mat3 a_normalMatrix;
layout(location = 10) in vec4 a_instanceColor;
uniform mat4 u_viewProjection;
out vec3 v_world;
out vec3 v_normal;
flat out vec4 v_color;
void main() {
  vec4 world = a_model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = a_normalMatrix * a_normal;
  v_color = a_instanceColor;
  gl_Position = u_viewProjection * world;
}
)";

// The low-poly look comes from the meshes: faceted shapes carry one normal per face. A mesh
// without normals gets its faces' own from the screen-space slopes of the position.
constexpr const char* kLitFragmentHead = R"(#version 300 es
precision highp float;
in vec3 v_world;
in vec3 v_normal;
flat in vec4 v_color;
uniform vec3 u_lightDirection;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
out vec4 o_color;
)";

// The light direction points away from the light, hence the minus sign. The squared length is
// tested before normalize, whose result for a zero vector is undefined; if the slopes give nothing
// either, the normal is +y. Fog changes the colour only, never alpha.
constexpr const char* kLitFragmentMain = R"(
void main() {
  vec3 n = v_normal;
  if (dot(n, n) < 1e-10) n = cross(dFdy(v_world), dFdx(v_world));
  n = dot(n, n) > 0.0 ? normalize(n) : vec3(0.0, 1.0, 0.0);
  float lambert = max(dot(n, -u_lightDirection), 0.0);
  vec4 base = v_color;
  vec3 lit = base.rgb * (u_ambient + u_lightColor * lambert);
  o_color = vec4(mix(lit, u_fogColor, fogAmount(v_world)), base.a);
}
)";

constexpr const char* kUnlitVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProjection;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_world = a_position;
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_viewProjection * vec4(a_position, 1.0);
}
)";

// The #version line must open the shader, and fragment shaders have no default float precision, so
// this part has to precede the fog function when the texts are joined.
constexpr const char* kUnlitFragmentHead = R"(#version 300 es
precision highp float;
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
uniform float u_disc;
out vec4 o_color;
)";

// For discs the uv square is mapped to -1..1 around its centre and alpha falls off between radius
// 0.4 and 1. At uv (0.85, 0.5) the radius is 0.7, halfway, so alpha is halved; the corners lie
// past radius 1 and vanish.
constexpr const char* kUnlitFragmentMain = R"(
void main() {
  float alpha = v_color.a;
  if (u_disc > 0.5) alpha *= 1.0 - smoothstep(0.4, 1.0, length(v_uv * 2.0 - 1.0));
  o_color = vec4(mix(v_color.rgb, u_fogColor, fogAmount(v_world)), alpha);
}
)";

// Pixels become clip coordinates with y pointing up: on a screen 800 wide, x = 0 gives -1, 400
// gives 0 and 800 gives 1.
constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screenSize;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position / u_screenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_atlas;
out vec4 o_color;
void main() {
  o_color = vec4(v_color.rgb, v_color.a * texture(u_atlas, v_uv).r);
}
)";

// The reported length counts the terminating zero and is 0 when there is no log. The buffer keeps
// at least one zeroed byte, so it reads as a valid C string either way.
std::string shaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
  return text.data();
}

std::string programLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
  return text.data();
}

// On success the caller owns the shader; on failure the result is 0, and the log is fetched before
// the shader holding it is deleted.
GLuint compile(GLenum stage, const std::string& source, const char* name, std::string& error) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = std::string("the ") + name + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
            " shader does not compile: " + shaderLog(shader);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint link(const std::string& vertex, const std::string& fragment, const char* name, std::string& error) {
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex, name, error);
  if (!vs) return 0;
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, name, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it, and GL frees it along with the program, so both
  // outcomes of the link need no further cleanup of the stages.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = std::string("the ") + name + " program does not link: " + programLog(program);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace

// A uniform the GLSL compiler dropped gets location -1, which glUniform calls silently ignore.
bool buildLitProgram(LitProgram& p, std::string& error) {
  p.id = link(kLitVertex, std::string(kLitFragmentHead) + kFogFunction + kLitFragmentMain, "mesh", error);
  if (!p.id) return false;
  p.viewProjection = glGetUniformLocation(p.id, "u_viewProjection");
  p.lightDirection = glGetUniformLocation(p.id, "u_lightDirection");
  p.lightColor = glGetUniformLocation(p.id, "u_lightColor");
  p.ambient = glGetUniformLocation(p.id, "u_ambient");
  p.cameraPosition = glGetUniformLocation(p.id, "u_cameraPosition");
  p.fogColor = glGetUniformLocation(p.id, "u_fogColor");
  p.fog = glGetUniformLocation(p.id, "u_fog");
  return true;
}

bool buildUnlitProgram(UnlitProgram& p, std::string& error) {
  p.id = link(kUnlitVertex, std::string(kUnlitFragmentHead) + kFogFunction + kUnlitFragmentMain, "effects", error);
  if (!p.id) return false;
  p.viewProjection = glGetUniformLocation(p.id, "u_viewProjection");
  p.cameraPosition = glGetUniformLocation(p.id, "u_cameraPosition");
  p.fogColor = glGetUniformLocation(p.id, "u_fogColor");
  p.fog = glGetUniformLocation(p.id, "u_fog");
  p.disc = glGetUniformLocation(p.id, "u_disc");
  return true;
}

bool buildUiProgram(UiProgram& p, std::string& error) {
  p.id = link(kUiVertex, kUiFragment, "UI", error);
  if (!p.id) return false;
  p.screenSize = glGetUniformLocation(p.id, "u_screenSize");
  p.atlas = glGetUniformLocation(p.id, "u_atlas");
  return true;
}

}  // namespace tall::gl
