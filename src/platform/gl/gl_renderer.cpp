/*
 * Draws a frame in a fixed order: opaque meshes, shadow discs, blended meshes, billboards, then
 * the UI over them. The GL objects and per-frame scratch vectors live in one State, which init
 * builds and draw uses; without a successful init, draw does nothing. Instance values for all
 * items go up in a single upload, after which runs of items are drawn instanced from slices of
 * that buffer. Effects and UI stream their vertices through their own VAOs. The destructor frees
 * the GL objects, so it needs the context current unless abandon was called first.
 */
#include "platform/gl/gl_renderer.h"

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_effects.h"
#include "platform/gl/gl_mesh_cache.h"
#include "platform/gl/gl_program.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tall {

using namespace gl;

namespace {

// Vertices rebuilt every frame: one vertex buffer (and optionally an index buffer) behind one VAO.
struct StreamBuffer {
  GLuint vao = 0;
  GLuint vertices = 0;
  // Stays 0 for the effects, which are drawn without indices.
  GLuint indices = 0;
};

// The UI's vertices go to the GPU as the painter wrote them.
static_assert(sizeof(UiVertex) == 8 * sizeof(float), "UiVertex is position, uv and colour, tightly packed");

// Records the layout in the bound VAO, together with whichever buffer is bound to GL_ARRAY_BUFFER
// at this moment, so both must be bound before the call.
void attribute(GLuint slot, GLint size, GLsizei stride, size_t offset) {
  glEnableVertexAttribArray(slot);
  glVertexAttribPointer(slot, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
}

// Resets the names to 0 afterwards, so a second release deletes nothing.
void release(StreamBuffer& s) {
  if (s.vao) glDeleteVertexArrays(1, &s.vao);
  if (s.vertices) glDeleteBuffers(1, &s.vertices);
  if (s.indices) glDeleteBuffers(1, &s.indices);
  s = StreamBuffer{};
}

// While a buffer is bound, GL reads its pointer arguments as byte offsets into that buffer.
const void* byteOffset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// What the lit program reads per instance (see kModelSlot and on), tightly packed.
struct InstanceData {
  glm::mat4 model;
  glm::mat3 normalMatrix;
  glm::vec4 color;
};
// An instance is 29 floats, 116 bytes: the model at byte 0, the normal matrix at 64, the colour at
// 100. Padding would break the column offsets computed in pointInstancesAt.
static_assert(sizeof(InstanceData) == (16 + 9 + 4) * sizeof(float), "InstanceData is tightly packed");

}  // namespace

struct GlRenderer::State {
  bool ready = false;
  LitProgram lit;
  UnlitProgram unlit;
  UiProgram ui;
  MeshCache meshes;
  StreamBuffer effects;
  StreamBuffer uiBuffer;
  GLuint instances = 0;  // InstanceData of the frame's items
  GLuint whiteTexture = 0;
  GLuint atlasTexture = 0;
  // Compared by address together with the revision below and never dereferenced, so the atlas may
  // be gone by the next frame.
  const FontAtlas* uploadedAtlas = nullptr;
  uint64_t uploadedRevision = 0;
  uint64_t frameNumber = 0;  // counts draws, for the mesh cache's idea of "not drawn lately"
  RenderStats stats;
  std::vector<EffectVertex> effectVertices;
  std::vector<InstanceData> instanceData;

  bool abandoned = false;  // the objects below belong to a lost context: never delete them

  // Also runs on a State that init gave up on halfway, hence the checks for names still 0. After
  // abandon the mesh entries are dropped first, so that the cache's own destructor finds nothing
  // left to delete.
  ~State() {
    if (abandoned) {
      meshes.forget();
      return;
    }
    meshes.clear();
    release(effects);
    release(uiBuffer);
    if (instances) glDeleteBuffers(1, &instances);
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
    if (atlasTexture) glDeleteTextures(1, &atlasTexture);
    for (GLuint program : {lit.id, unlit.id, ui.id}) {
      if (program) glDeleteProgram(program);
    }
  }

  // Writes to the program in use, so glUseProgram must come first. The third fog value is 1 or 0
  // and switches the fog off by multiplication in the shader.
  void setFrameUniforms(const RenderFrame& frame, GLint viewProjection, GLint cameraPosition, GLint fogColor,
                        GLint fog) const {
    glUniformMatrix4fv(viewProjection, 1, GL_FALSE, glm::value_ptr(frame.camera.viewProjection));
    glUniform3fv(cameraPosition, 1, glm::value_ptr(frame.camera.position));
    glUniform3f(fogColor, frame.fog.color.x, frame.fog.color.y, frame.fog.color.z);
    glUniform3f(fog, frame.fog.start, frame.fog.end, frame.fog.enabled ? 1.0f : 0.0f);
  }

  // Every item's instance values, in item order, in one upload: a run of items is then drawn from
  // its slice of the buffer without touching the buffer again this frame.
  void uploadInstances(const RenderFrame& frame) {
    instanceData.resize(frame.items.size());
    for (size_t i = 0; i < frame.items.size(); ++i) {
      const DrawItem& item = frame.items[i];
      InstanceData& d = instanceData[i];
      d.model = item.model;
      // Normals need the inverse transpose to stay perpendicular to their surface under uneven
      // scale: a scale of (2, 1, 1) gives a normal matrix with the diagonal (0.5, 1, 1).
      d.normalMatrix = glm::inverseTranspose(glm::mat3(item.model));
      d.color = item.color;
    }
    if (instanceData.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(InstanceData)),
                 instanceData.data(), GL_STREAM_DRAW);
  }

  // Points the bound VAO's per-instance attributes at the instances from `first` on.
  void pointInstancesAt(size_t first) const {
    const size_t base = first * sizeof(InstanceData);
    constexpr GLsizei stride = sizeof(InstanceData);
    for (GLuint c = 0; c < 4; ++c) {
      glVertexAttribPointer(kModelSlot + c, 4, GL_FLOAT, GL_FALSE, stride,
                            byteOffset(base + offsetof(InstanceData, model) + c * sizeof(glm::vec4)));
    }
    for (GLuint c = 0; c < 3; ++c) {
      glVertexAttribPointer(kNormalMatrixSlot + c, 3, GL_FLOAT, GL_FALSE, stride,
                            byteOffset(base + offsetof(InstanceData, normalMatrix) + c * sizeof(glm::vec3)));
    }
    glVertexAttribPointer(kInstanceColorSlot, 4, GL_FLOAT, GL_FALSE, stride,
                          byteOffset(base + offsetof(InstanceData, color)));
  }

  // Items [begin, end), each run of items drawn together as one instanced call.
  void drawItems(const RenderFrame& frame, size_t begin, size_t end) {
    // Expects uploadInstances to have run for this frame; a range beyond the uploaded instances is
    // refused whole.
    if (begin >= end || instanceData.size() < end) return;
    glUseProgram(lit.id);
    setFrameUniforms(frame, lit.viewProjection, lit.cameraPosition, lit.fogColor, lit.fog);
    const FrameLight& light = frame.light;
    glUniform3fv(lit.lightDirection, 1, glm::value_ptr(light.direction));
    glUniform3f(lit.lightColor, light.color.x * light.intensity, light.color.y * light.intensity,
                light.color.z * light.intensity);
    glUniform3f(lit.ambient, light.ambientColor.x, light.ambientColor.y, light.ambientColor.z);
    for (size_t first = begin, last = begin; first < end; first = last) {
      // A run may not cross the caller's end: with 5 opaque items and a run covering items 3 to 7,
      // the opaque pass draws 3 and 4, and the blended pass starts at 5.
      last = std::min(drawRunEnd(frame, first), end);
      const DrawItem& item = frame.items[first];
      const GpuMesh* gpu = meshes.prepare(item, frameNumber);
      // The first item's mesh and index range stand for the whole run. If they cannot be drawn the
      // run is skipped, and continue still moves first on to last. The sum is taken in 64 bits so
      // that a large start cannot wrap past the check.
      if (!gpu || item.indexCount == 0 || uint64_t(item.indexStart) + item.indexCount > item.mesh->indices.size()) {
        continue;
      }
      const size_t count = last - first;
      glBindVertexArray(gpu->vao);
      glBindBuffer(GL_ARRAY_BUFFER, instances);
      pointInstancesAt(first);
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(item.indexCount), GL_UNSIGNED_INT,
                              byteOffset(size_t(item.indexStart) * sizeof(uint32_t)), static_cast<GLsizei>(count));
      ++stats.drawCalls;
      // A range of 36 indices drawn for 10 instances counts as 120 triangles.
      stats.triangles += static_cast<int>(item.indexCount / 3 * count);
    }
    glBindVertexArray(0);
  }

  // Draws whatever effectVertices holds, so the caller fills it before each call. The VAO does not
  // remember the GL_ARRAY_BUFFER binding, which is why the buffer is bound again for the upload.
  void drawEffects(const RenderFrame& frame, bool disc) {
    if (effectVertices.empty()) return;
    glUseProgram(unlit.id);
    setFrameUniforms(frame, unlit.viewProjection, unlit.cameraPosition, unlit.fogColor, unlit.fog);
    glUniform1f(unlit.disc, disc ? 1.0f : 0.0f);
    glBindVertexArray(effects.vao);
    glBindBuffer(GL_ARRAY_BUFFER, effects.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(effectVertices.size() * sizeof(EffectVertex)),
                 effectVertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(effectVertices.size()));
    glBindVertexArray(0);
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(effectVertices.size() / 3);
  }

  // An atlas with fewer pixels than its size claims is treated as missing, since glTexImage2D
  // would read past the end of the vector. Falling back to white leaves the upload record alone,
  // so the same atlas coming back at the same revision needs no new upload.
  void bindAtlas(const FontAtlas* atlas) {
    const bool wellFormed = atlas && atlas->width > 0 && atlas->height > 0 &&
                            atlas->pixels.size() >= size_t(atlas->width) * size_t(atlas->height);
    if (!wellFormed) {
      glBindTexture(GL_TEXTURE_2D, whiteTexture);
      return;
    }
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    if (atlas != uploadedAtlas || atlas->revision != uploadedRevision) {
      // Row 0 of the atlas is its top row and is uploaded first, so a uv's v of 0 addresses it.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas->width, atlas->height, 0, GL_RED, GL_UNSIGNED_BYTE,
                   atlas->pixels.data());
      uploadedAtlas = atlas;
      uploadedRevision = atlas->revision;
    }
  }

  void drawUi(const UiDrawList& list, Vector2 uiSize) {
    if (list.empty() || list.vertices.empty()) return;
    glUseProgram(ui.id);
    glUniform2f(ui.screenSize, uiSize.x, uiSize.y);
    glUniform1i(ui.atlas, 0);
    glActiveTexture(GL_TEXTURE0);
    bindAtlas(list.atlas);
    glBindVertexArray(uiBuffer.vao);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)),
                 list.vertices.data(), GL_STREAM_DRAW);
    // The element buffer binding belongs to the VAO, so this reaches the UI's index buffer only
    // because uiBuffer.vao is bound above.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
                 list.indices.data(), GL_STREAM_DRAW);
    const size_t total = list.indices.size();
    auto drawRange = [&](size_t first, size_t count) {
      // Never past the indices uploaded: the GPU would read outside the buffer.
      if (first >= total) return;
      // Subtracting is fine here because first is already known to be below total. With 12
      // indices, a command for 12 from index 6 is cut to 6.
      if (count > total - first) count = total - first;
      if (count == 0) return;
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, byteOffset(first * sizeof(uint32_t)));
      ++stats.drawCalls;
      stats.triangles += static_cast<int>(count / 3);
    };
    if (list.commands.empty()) {
      drawRange(0, total);
    } else {
      for (const UiDrawCommand& c : list.commands) drawRange(c.firstIndex, c.indexCount);
    }
    glBindVertexArray(0);
  }
};

GlRenderer::GlRenderer() = default;
GlRenderer::~GlRenderer() = default;

void GlRenderer::abandon() {
  if (state_) state_->abandoned = true;
}

bool GlRenderer::init(std::string& error) {
  // Built aside and moved in only at the end: a failed init frees the partial objects and leaves
  // any earlier state as it was.
  auto state = std::make_unique<State>();
  if (!buildLitProgram(state->lit, error) || !buildUnlitProgram(state->unlit, error) ||
      !buildUiProgram(state->ui, error)) {
    return false;
  }

  StreamBuffer& fx = state->effects;
  glGenVertexArrays(1, &fx.vao);
  glGenBuffers(1, &fx.vertices);
  glBindVertexArray(fx.vao);
  glBindBuffer(GL_ARRAY_BUFFER, fx.vertices);
  attribute(kPositionSlot, 3, sizeof(EffectVertex), offsetof(EffectVertex, position));
  attribute(kUvSlot, 2, sizeof(EffectVertex), offsetof(EffectVertex, uv));
  attribute(kColorSlot, 4, sizeof(EffectVertex), offsetof(EffectVertex, color));

  // Gets no VAO of its own; drawItems attaches it to each mesh's VAO.
  glGenBuffers(1, &state->instances);

  StreamBuffer& ui = state->uiBuffer;
  glGenVertexArrays(1, &ui.vao);
  glGenBuffers(1, &ui.vertices);
  glGenBuffers(1, &ui.indices);
  glBindVertexArray(ui.vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui.vertices);
  attribute(kPositionSlot, 2, sizeof(UiVertex), offsetof(UiVertex, position));
  attribute(kUvSlot, 2, sizeof(UiVertex), offsetof(UiVertex, uv));
  attribute(kColorSlot, 4, sizeof(UiVertex), offsetof(UiVertex, color));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui.indices);
  // Unbound so that later element buffer binds do not change the UI's VAO.
  glBindVertexArray(0);

  // Stands in for a missing atlas: every uv reads full coverage, so shapes still draw.
  const uint8_t white = 255;
  // The default minifying filter expects mipmaps, and a texture with only level 0 would then be
  // incomplete, so a plain linear filter is set on both. The atlas texture gets its image later,
  // in bindAtlas.
  for (GLuint* texture : {&state->whiteTexture, &state->atlasTexture}) {
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindTexture(GL_TEXTURE_2D, state->whiteTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
  glBindTexture(GL_TEXTURE_2D, 0);

  state->ready = true;
  state_ = std::move(state);
  return true;
}

void GlRenderer::draw(const RenderFrame& frame, const UiDrawList& ui, Vector2 framebufferSize) {
  if (!state_ || !state_->ready) return;
  State& s = *state_;
  s.stats = RenderStats{};
  ++s.frameNumber;

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, static_cast<GLsizei>(framebufferSize.x), static_cast<GLsizei>(framebufferSize.y));
  // Clears obey the scissor test and the colour mask, so both are reset before glClear.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);  // a clear leaves depth alone while writes are off
  glClearColor(frame.clearColor.x, frame.clearColor.y, frame.clearColor.z, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (frame.camera.valid) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Our front faces reach the screen clockwise (see kFrontFacesClockwiseOnScreen in render.h).
    glFrontFace(kFrontFacesClockwiseOnScreen ? GL_CW : GL_CCW);
    glDisable(GL_BLEND);
    // Clamped so that an opaqueCount larger than the list gives an empty blended pass instead of
    // reading past the items.
    const size_t opaque = frame.opaqueCount < frame.items.size() ? frame.opaqueCount : frame.items.size();
    s.uploadInstances(frame);
    s.drawItems(frame, 0, opaque);

    // Everything after the opaque meshes blends and leaves depth as the meshes wrote it.
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: drawing alpha 0.5 over 1
    // gives 0.5 + 1 * 0.5 = 1, whereas the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);

    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the discs slightly towards the viewer in depth; lying level with a surface they would
    // otherwise fail GL_LESS against it.
    glPolygonOffset(-1.0f, -4.0f);
    s.effectVertices.clear();
    appendShadowQuads(frame.shadows, s.effectVertices);
    s.drawEffects(frame, true);
    glDisable(GL_POLYGON_OFFSET_FILL);

    glEnable(GL_CULL_FACE);
    s.drawItems(frame, opaque, frame.items.size());

    glDisable(GL_CULL_FACE);
    // The same scratch vector served the shadows, so it is emptied before the billboards go in.
    s.effectVertices.clear();
    appendBillboardQuads(frame.billboards, frame.camera, s.effectVertices);
    s.drawEffects(frame, false);
  }

  // The UI lies over everything, in the pixels it was painted for.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Without a usable screen size the UI is laid out in framebuffer pixels.
  const bool sized = frame.screenSize.x > 0.0f && frame.screenSize.y > 0.0f;
  s.drawUi(ui, sized ? frame.screenSize : framebufferSize);

  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glUseProgram(0);
  // Runs after both mesh passes, so the meshes drawn this frame have already been prepared with
  // the current frame number.
  s.meshes.evict(s.frameNumber);
}

// The reference points at live state: the next draw resets and refills the same object.
const RenderStats& GlRenderer::stats() const {
  static const RenderStats kNone;
  return state_ ? state_->stats : kNone;
}

std::vector<uint8_t> GlRenderer::readPixels(int width, int height) const {
  if (width <= 0 || height <= 0) return {};
  const size_t row = size_t(width) * 4;
  std::vector<uint8_t> bottomUp(row * size_t(height));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint8_t> topDown(bottomUp.size());
  // GL returns the bottom row first, so rows are copied in reverse: with height 3, output row 0
  // comes from row 2.
  for (int y = 0; y < height; ++y) {
    std::memcpy(&topDown[size_t(y) * row], &bottomUp[size_t(height - 1 - y) * row], row);
  }
  return topDown;
}

}  // namespace tall
