/*
 * Implements a Direct3D 7 style device on OpenGL. GlShared owns the context, the shader program
 * and a texture for each surface it is asked for, and tracks whether the texture or the surface's
 * own pixels are newer. GlDevice turns Clear and Draw into GL calls: BindTarget brings textures up
 * to date and attaches them, the drawing runs, and MarkDrawn notes that the surface's pixels are
 * now behind. They are read back when the surface announces a CPU access or when GlShared is
 * destroyed. Textures keep the surface's row order, row 0 being the top, so y coordinates reach GL
 * unflipped.
 */
#include "platform/gfx/gl_device.h"

// Has to stand before glcorearb.h, which declares the functions themselves, and not just their
// pointer types, only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/gfx/device_state.h"
#include "platform/gfx/fvf_layout.h"
#include "platform/gfx/gl_shaders.h"
#include "platform/gfx/pixel_format.h"
#include "platform/gfx/software_surface.h"

namespace tervalo::gfx {

// ---------------------------------------------------------------------------------------------
// The context and the GL copies of surfaces.

class GlShared final : public SurfaceMirror {
 public:
  explicit GlShared(std::unique_ptr<GlContext> context) : context_(std::move(context)) {}
  ~GlShared() {
    if (!context_->MakeCurrent()) return;
    // Surfaces that outlive the context keep what was drawn into them.
    for (auto& [surface, entry] : surfaces_) {
      // Must happen while the texture and readFramebuffer_ still exist, so the read-back comes
      // before the deletions.
      if (entry.gpuNewer) ReadBack(*surface, entry);
      // The surface may live on, and must not call back into this object once it is gone.
      surface->SetMirror(nullptr);
      glDeleteTextures(1, &entry.texture);
    }
    if (program_) glDeleteProgram(program_);
    if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    if (drawFramebuffer_) glDeleteFramebuffers(1, &drawFramebuffer_);
    if (readFramebuffer_) glDeleteFramebuffers(1, &readFramebuffer_);
  }

  // One-time set-up after construction. It writes *why without a null check, so the caller passes
  // a real string. On failure the names created so far are deleted by the destructor, which skips
  // those still 0.
  bool Init(std::string* why) {
    if (!context_->MakeCurrent()) {
      *why = "the OpenGL context cannot be made current";
      return false;
    }
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    program_ = BuildProgram(why);
    if (!program_) return false;
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glGenFramebuffers(1, &drawFramebuffer_);
    glGenFramebuffers(1, &readFramebuffer_);
    // A core context accepts attribute set-up only with a vertex array bound. The array records
    // the enables and pointers, so Draw merely binds it again.
    glBindVertexArray(vertexArray_);
    for (GLuint i = 0; i < 5; ++i) glEnableVertexAttribArray(i);
    // The normal layout, one vertex after another. Draw departs from it for the last pixels of
    // lines and puts it back afterwards.
    SetAttributes(1, 0);
    // GL takes a primitive's flat colour from its last vertex by default. Draw puts the corner
    // that flat shading uses first.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Each texel passes as 4 bytes, a float or a packed colour, so rows are w * 4 bytes and an
    // alignment of 4 adds no padding between them in the scratch buffers.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (glGetError() != GL_NO_ERROR) {
      *why = "the OpenGL context refuses the device's set-up";
      return false;
    }
    return true;
  }

  GlContext& context() const { return *context_; }
  bool MakeCurrent() { return context_->MakeCurrent(); }
  int maxTextureSize() const { return maxTextureSize_; }
  GLuint program() const { return program_; }
  // name must have static storage (the device's literals): the cache keeps a view of it.
  GLint Uniform(std::string_view name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    // A name the program does not use gives -1, which is cached like any other location; GL
    // ignores uniform writes to -1.
    const GLint location = glGetUniformLocation(program_, std::string(name).c_str());
    uniforms_.emplace(name, location);
    return location;
  }
  GLuint vertexArray() const { return vertexArray_; }
  GLuint vertexBuffer() const { return vertexBuffer_; }
  GLuint drawFramebuffer() const { return drawFramebuffer_; }

  // The sum of the attribute sizes in SetAttributes, 4 + 3 + 4 + 4 + 2. AppendVertex fills the
  // same slots, so the three must change together.
  static constexpr int kVertexFloats = 17;

  // Points the attributes at every step-th vertex of the stream, from vertex first on.
  void SetAttributes(int step, int first) {
    // Position, normal, diffuse, specular and texture coordinates, as attributes 0 to 4. Each
    // offset, in floats, is the sum of the sizes before it.
    static constexpr int kSizes[] = {4, 3, 4, 4, 2};
    static constexpr int kOffsets[] = {0, 4, 7, 11, 15};
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // With step 2 and first 1 the stride is 2 * 17 * 4 = 136 bytes and the normal starts at (17 +
    // 4) * 4 = 84, so GL sees vertices 1, 3, 5 and so on.
    const GLsizei stride = static_cast<GLsizei>(step * kVertexFloats * sizeof(float));
    for (GLuint i = 0; i < 5; ++i) {
      const std::size_t offset = (static_cast<std::size_t>(first) * kVertexFloats + kOffsets[i]) *
                                 sizeof(float);
      glVertexAttribPointer(i, kSizes[i], GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offset));
    }
  }

  // The GL texture holding surface's pixels, uploaded first when the surface's own pixels are
  // newer. 0 when GL cannot hold it.
  GLuint Texture(SoftwareSurface& surface) {
    Entry* entry = EntryFor(surface);
    if (!entry) return 0;
    // A texture the GPU has drawn into is left alone, since uploading would overwrite the drawing
    // with stale pixels. Otherwise a differing version means the surface has changed since the
    // last transfer.
    if (!entry->gpuNewer && entry->syncedVersion != surface.version()) Upload(surface, *entry);
    return entry->texture;
  }

  // After the GPU drew into surface: its own pixels are stale until read back.
  void MarkDrawn(SoftwareSurface& surface) {
    // Looks the surface up without creating an entry. A surface that was drawn into already has
    // one, because BindTarget asked Texture for it.
    auto it = surfaces_.find(&surface);
    if (it != surfaces_.end()) it->second.gpuNewer = true;
  }

  // The lazy half of the scheme: many draws in a row cost one read-back, made when the surface's
  // own pixels are needed. Without newer GPU contents it returns before touching the context.
  void BeforeCpuAccess(SoftwareSurface& surface) override {
    auto it = surfaces_.find(&surface);
    if (it == surfaces_.end() || !it->second.gpuNewer) return;
    if (!MakeCurrent()) return;
    ReadBack(surface, it->second);
  }

  // Nothing is read back, as the pixels are going away with the surface. The entry is erased even
  // when the context cannot be made current, so that no dead pointer stays behind as a key.
  void SurfaceGone(SoftwareSurface& surface) override {
    auto it = surfaces_.find(&surface);
    if (it == surfaces_.end()) return;
    if (MakeCurrent()) glDeleteTextures(1, &it->second.texture);
    surfaces_.erase(it);
  }

 private:
  // While gpuNewer is set the texture holds the valid pixels. Otherwise the surface does, and the
  // texture matches it only if syncedVersion equals the surface's version.
  struct Entry {
    GLuint texture = 0;
    bool gpuNewer = false;
    std::uint64_t syncedVersion = 0;
  };

  // Returns the shader's name, or 0 with the driver's log in *why. The log buffer starts zeroed
  // and GL is told one byte less than its size, so the text stays terminated.
  static GLuint Compile(GLenum kind, const char* source, std::string* why) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
      *why = std::string("the device's shader does not compile: ") + log;
      glDeleteShader(shader);
      return 0;
    }
    return shader;
  }

  // Compiles and links the device's only program. Returns 0 with the reason in *why, and leaves no
  // shader or program behind when a step fails.
  static GLuint BuildProgram(std::string* why) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, kGlVertexShader, why);
    if (!vs) return 0;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, kGlFragmentShader, why);
    if (!fs) {
      glDeleteShader(vs);
      return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it together with the program, so this
    // leaves the program usable.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      glGetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
      *why = std::string("the device's shaders do not link: ") + log;
      glDeleteProgram(program);
      return 0;
    }
    return program;
  }

  // Finds or creates the texture record. A new texture has storage but undefined contents, which
  // Texture fills through Upload. Null means that the surface exceeds GL's size limit, that
  // another mirror holds it, or that GL refused the storage.
  Entry* EntryFor(SoftwareSurface& surface) {
    auto it = surfaces_.find(&surface);
    if (it != surfaces_.end()) return &it->second;
    if (surface.width() > maxTextureSize_ || surface.height() > maxTextureSize_) return nullptr;
    // A surface has room for one mirror. Replacing another one could lose pixels that only its
    // texture holds.
    if (surface.mirror() && surface.mirror() != this) return nullptr;
    // Errors of earlier calls must not count against this texture.
    while (glGetError() != GL_NO_ERROR) {
    }
    Entry entry;
    glGenTextures(1, &entry.texture);
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    // Only level 0 is ever given storage. Without this limit GL would expect a full mipmap chain
    // under its default minifying filter and treat the texture as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (IsDepthKind(surface.kind())) {
      // 16-bit depth keeps its own precision in GL, and other depth kinds are stored as 32-bit
      // floats.
      const GLint internal =
          surface.kind() == PixelKind::kZ16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT32F;
      glTexImage2D(GL_TEXTURE_2D, 0, internal, surface.width(), surface.height(), 0,
                   GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    } else {
      // Every colour kind is held as 8 bits a channel. BGRA bytes are how a 0xAARRGGBB word lies
      // in little-endian memory, so decoded pixels pass without reordering.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, surface.width(), surface.height(), 0, GL_BGRA,
                   GL_UNSIGNED_BYTE, nullptr);
    }
    if (glGetError() != GL_NO_ERROR) {
      // Nothing is recorded, so a later call for the same surface tries again.
      glDeleteTextures(1, &entry.texture);
      return nullptr;
    }
    surface.SetMirror(this);
    // The map's elements do not move when it grows, so the returned pointer holds until this
    // surface's entry is erased.
    return &surfaces_.emplace(&surface, entry).first->second;
  }

  // Copies the surface's pixels into its texture through a scratch buffer in the one layout GL is
  // given for colour or depth. It rebinds GL_TEXTURE_2D, so a caller must bind the texture it
  // wants to sample afterwards.
  void Upload(SoftwareSurface& surface, Entry& entry) {
    const int w = surface.width(), h = surface.height();
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    if (IsDepthKind(surface.kind())) {
      scratchDepth_.resize(static_cast<std::size_t>(w) * h);
      const bool z16 = surface.kind() == PixelKind::kZ16;
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = surface.Row(y);
        float* out = scratchDepth_.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
          if (z16) {
            // Maps the stored range 0..65535 onto 0..1: 65535 becomes 1.0 and 13107 becomes 0.2.
            out[x] = static_cast<float>(LoadRaw(row + x * 2, 2)) / 65535.0f;
          } else {
            const std::uint32_t bits = LoadRaw(row + x * 4, 4);
            // The stored 32 bits already are a float, so they are copied as they stand and not
            // converted as a number.
            std::memcpy(&out[x], &bits, 4);
          }
        }
      }
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT,
                      scratchDepth_.data());
    } else {
      // Argb() would ask this mirror again; the pixels are the surface's own here.
      scratchColor_.resize(static_cast<std::size_t>(w) * h);
      const int bytes = BytesPerPixel(surface.kind());
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = surface.Row(y);
        std::uint32_t* out = scratchColor_.data() + static_cast<std::size_t>(y) * w;
        // Each kind is widened to 0xAARRGGBB here, and ReadBack narrows it again with EncodePixel.
        for (int x = 0; x < w; ++x) out[x] = DecodePixel(surface.kind(), LoadRaw(row + x * bytes, bytes));
      }
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE,
                      scratchColor_.data());
    }
    entry.syncedVersion = surface.version();
  }

  // The reverse of Upload: reads the texture through a framebuffer of its own and stores the
  // pixels in the surface's format. The context must be current. The caller's read framebuffer is
  // put back at the end.
  void ReadBack(SoftwareSurface& surface, Entry& entry) {
    const int w = surface.width(), h = surface.height();
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    const bool depth = IsDepthKind(surface.kind());
    // The framebuffer is shared by all read-backs, so the attachment not in use is cleared;
    // otherwise the texture of an earlier surface would still hang there.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           depth ? 0 : entry.texture, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                           depth ? entry.texture : 0, 0);
    // With depth alone there is no colour image to read from, so colour reading is switched off.
    glReadBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    if (depth) {
      scratchDepth_.resize(static_cast<std::size_t>(w) * h);
      glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, scratchDepth_.data());
      const bool z16 = surface.kind() == PixelKind::kZ16;
      for (int y = 0; y < h; ++y) {
        std::uint8_t* row = surface.Row(y);
        const float* in = scratchDepth_.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
          if (z16) {
            // The float goes back to the surface's 16-bit steps; 32-bit depth has its own
            // conversion in the other branch.
            StoreRaw(row + x * 2, 2, QuantizeDepth16(in[x]));
          } else {
            StoreRaw(row + x * 4, 4, QuantizeDepth32(in[x]));
          }
        }
      }
    } else {
      scratchColor_.resize(static_cast<std::size_t>(w) * h);
      glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, scratchColor_.data());
      const int bytes = BytesPerPixel(surface.kind());
      for (int y = 0; y < h; ++y) {
        std::uint8_t* row = surface.Row(y);
        const std::uint32_t* in = scratchColor_.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) StoreRaw(row + x * bytes, bytes, EncodePixel(surface.kind(), in[x]));
      }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    surface.Touch();
    entry.gpuNewer = false;
    // Taken after Touch, so that it is the version the surface ends with. An older number would
    // make Texture upload the very pixels that were just read.
    entry.syncedVersion = surface.version();
  }

  // Declared first and so destroyed last, after the destructor's GL calls.
  std::unique_ptr<GlContext> context_;
  // Largest width or height GL accepts. It is 0 until Init has run, and until then EntryFor
  // refuses any surface with pixels.
  GLint maxTextureSize_ = 0;
  GLuint program_ = 0;
  GLuint vertexArray_ = 0;
  GLuint vertexBuffer_ = 0;
  GLuint drawFramebuffer_ = 0;
  GLuint readFramebuffer_ = 0;
  std::unordered_map<std::string_view, GLint> uniforms_;
  // Keyed by plain pointers, which do not keep the surfaces alive. SurfaceGone removes a key when
  // its surface ends.
  std::unordered_map<SoftwareSurface*, Entry> surfaces_;
  // Working memory of Upload and ReadBack. It is kept between calls so that repeated transfers
  // reuse the allocation; its contents mean nothing afterwards.
  std::vector<std::uint32_t> scratchColor_;
  std::vector<float> scratchDepth_;
};

// Creates the context and everything in it, or returns null. The reason is gathered in a local
// string because Init needs somewhere to write, while why may be null here.
std::shared_ptr<GlShared> OpenGlShared(GlContextSource source, std::string* why) {
  std::string reason;
  std::unique_ptr<GlContext> context = CreateGlContext(source, &reason);
  if (!context) {
    if (why) *why = reason;
    return nullptr;
  }
  auto shared = std::make_shared<GlShared>(std::move(context));
  if (!shared->Init(&reason)) {
    if (why) *why = reason;
    return nullptr;
  }
  return shared;
}

// Uses the strings read when the context was opened, so the context need not be current.
std::string GlDescription(const GlShared& shared) {
  return "OpenGL " + shared.context().version() + ": " + shared.context().renderer();
}

namespace {

D3DPRIMCAPS GlPrimCaps() {
  D3DPRIMCAPS c;
  // Eight bits, as many as the comparison functions 1 to 8 that Draw translates for ZFUNC.
  c.zCmpCaps = 0xFF;
  c.srcBlendCaps = 0x3FF;
  c.destBlendCaps = 0x3FF;
  c.textureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA;
  c.textureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR |
                        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                        D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  c.textureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP;
  return c;
}

// Describes either device. The two descriptions differ only in the id and in the
// transform-and-lighting bit.
D3DDEVICEDESC7 GlDesc(const GUID& id, int maxTextureSize) {
  D3DDEVICEDESC7 d;
  d.devCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
              D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
              D3DDEVCAPS_TEXTURENONLOCALVIDMEM | D3DDEVCAPS_DRAWPRIMTLVERTEX |
              D3DDEVCAPS_HWRASTERIZATION;
  if (id == IID_IDirect3DTnLHalDevice) d.devCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  d.lineCaps = GlPrimCaps();
  d.triCaps = GlPrimCaps();
  d.deviceRenderBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
  // These correspond to the two depth formats EntryFor can create.
  d.deviceZBufferBitDepth = DDBD_16 | DDBD_32;
  d.minTextureWidth = 1;
  d.minTextureHeight = 1;
  // The same limit that EntryFor and CanRenderInto apply, so a size reported here is not refused
  // there for being too large.
  d.maxTextureWidth = static_cast<std::uint32_t>(maxTextureSize);
  d.maxTextureHeight = static_cast<std::uint32_t>(maxTextureSize);
  d.guardBandLeft = -16384.0f;
  d.guardBandTop = -16384.0f;
  d.guardBandRight = 16384.0f;
  d.guardBandBottom = 16384.0f;
  d.fvfCaps = 8;
  // Also the length of the light arrays in SetUniforms.
  d.maxActiveLights = kGlMaxLights;
  // One stage and one texture, because Draw and SetUniforms look at stage 0 alone.
  d.maxTextureBlendStages = 1;
  d.maxSimultaneousTextures = 1;
  d.deviceGUID = id;
  return d;
}

}  // namespace

// Lists the two ids that IsGlDeviceId accepts. GlDevice itself has no branch on the id, so both
// draw through the same path.
std::vector<DeviceInfo> GlDevices(const GlShared& shared) {
  const int maxSize = shared.maxTextureSize();
  return {{"OpenGL hardware rasterizer", "HAL", GlDesc(IID_IDirect3DHALDevice, maxSize)},
          {"OpenGL hardware transform and lighting", "T&L HAL",
           GlDesc(IID_IDirect3DTnLHalDevice, maxSize)}};
}

bool IsGlDeviceId(const GUID& id) {
  return id == IID_IDirect3DHALDevice || id == IID_IDirect3DTnLHalDevice;
}

// ---------------------------------------------------------------------------------------------
// The device: the state every device keeps (device_state.h), drawing through GL.

namespace {

// Rows first, for row vectors: a point is multiplied from the left and the translation lies in
// m[3].
struct Mat4 {
  float m[4][4];
};

// Relies on D3DMATRIX being sixteen floats in the same row order.
Mat4 ToMat(const D3DMATRIX& d) {
  Mat4 r;
  std::memcpy(r.m, &d, sizeof(r.m));
  return r;
}

// Applies a first and then b, as row vectors require; swapping the arguments gives a different
// transform.
Mat4 Mul(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// Takes the point's w as 1 and computes no resulting w, which suits a view matrix but not a
// projection. With a translation row of (0, 0, 5) and no rotation, (1, 2, 3) becomes (1, 2, 8).
Vec3 TransformPoint(const Mat4& m, Vec3 p) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// Leaves out the translation row, since moving the viewer does not change a direction.
Vec3 TransformDirection(const Mat4& m, Vec3 p) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2]};
}

// A vector of length zero comes back unchanged, which avoids a division by zero.
Vec3 Normalized(Vec3 a) {
  const float len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return len > 0.0f ? Vec3{a.x / len, a.y / len, a.z / len} : a;
}

// 0xAARRGGBB as r, g, b, a in 0..1.
inline void ArgbToFloats(std::uint32_t argb, float* out) {
  // For example, 0xFF804000 gives r = 128/255 = 0.502, g = 64/255 = 0.251, b = 0 and a = 1. The
  // order r, g, b, a is the one GL's colour calls and the vertex stream take.
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// Translates Direct3D's numeric blend factors. The value 2, which is one, has no case of its own
// and shares the default with unlisted values.
GLenum BlendFactor(std::uint32_t d3d) {
  switch (d3d) {
    case 1:
      return GL_ZERO;
    case 3:
      return GL_SRC_COLOR;
    case 4:
      return GL_ONE_MINUS_SRC_COLOR;
    case 5:
      return GL_SRC_ALPHA;
    case 6:
      return GL_ONE_MINUS_SRC_ALPHA;
    case 7:
      return GL_DST_ALPHA;
    case 8:
      return GL_ONE_MINUS_DST_ALPHA;
    case 9:
      return GL_DST_COLOR;
    case 10:
      return GL_ONE_MINUS_DST_COLOR;
    case 11:
      return GL_SRC_ALPHA_SATURATE;
    default:
      return GL_ONE;
  }
}

bool KeepsAlpha(PixelKind kind) {
  return kind == PixelKind::kArgb8888 || kind == PixelKind::kArgb1555 ||
         kind == PixelKind::kArgb4444;
}

// Direct3D numbers wrap 1, which takes the default along with values not listed.
GLint AddressMode(std::uint32_t d3d) {
  switch (d3d) {
    case 2:
      return GL_MIRRORED_REPEAT;
    case 3:
      return GL_CLAMP_TO_EDGE;
    case 4:
      return GL_CLAMP_TO_BORDER;
    default:
      return GL_REPEAT;
  }
}

class GlDevice final : public StateDevice {
 public:
  // Holding the shared pointer keeps the context and its textures alive for as long as the device
  // exists.
  GlDevice(std::shared_ptr<GlShared> shared, const D3DDEVICEDESC7& desc, SoftwareSurface* target)
      : StateDevice(desc, SoftwareTextureFormats(), target), shared_(std::move(shared)) {}

  HRESULT Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, std::uint32_t color,
                float z, std::uint32_t) override;

  // Static, so that CreateGlDevice can ask before a device exists; CanRenderTo gives the same
  // answer afterwards. The surface must be a colour surface, not the primary one, created for 3D
  // rendering and small enough for a GL texture.
  static bool CanRenderInto(const GlShared& shared, const SoftwareSurface* s) {
    return !s->primary() && !IsDepthKind(s->kind()) && (s->caps().caps & DDSCAPS_3DDEVICE) &&
           s->width() <= shared.maxTextureSize() && s->height() <= shared.maxTextureSize();
  }

 private:
  // Binds the target (and its depth buffer) as the draw framebuffer; false when GL cannot.
  bool BindTarget();
  bool CanRenderTo(const SoftwareSurface* s) const override;
  HRESULT Draw(std::uint32_t type, std::uint32_t fvf, const void* vertices,
               std::uint32_t vertexCount, const std::uint16_t* indices,
               std::uint32_t indexCount) override;
  void SetUniforms(const FvfLayout& layout, bool hasTexture);
  void AppendVertex(const FvfLayout& layout, const std::uint8_t* data, std::uint32_t index,
                    int texOffset);

  std::shared_ptr<GlShared> shared_;
  // The vertices of the current Draw, kVertexFloats floats for each corner. Cleared and refilled
  // by every Draw that gets as far as building primitives.
  std::vector<float> stream_;
};

bool GlDevice::CanRenderTo(const SoftwareSurface* s) const { return CanRenderInto(*shared_, s); }

bool GlDevice::BindTarget() {
  if (!shared_->MakeCurrent()) return false;
  SoftwareSurface& target = *this->target();
  // Texture may upload pixels the CPU changed, so what is drawn next lands on the surface's
  // present contents.
  const GLuint color = shared_->Texture(target);
  if (!color) return false;
  GLuint depth = 0;
  if (SoftwareSurface* z = target.depth()) {
    depth = shared_->Texture(*z);
    if (!depth) return false;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shared_->drawFramebuffer());
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  // Attached even when depth is 0, which detaches the depth buffer of the previous target.
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Arguments and busy surfaces are checked before any GL call, so a refused Clear changes nothing.
// Rectangles are cut to the viewport and the target, and a count of 0 clears the whole viewport.
HRESULT GlDevice::Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags,
                        std::uint32_t color, float z, std::uint32_t) {
  if (count > 0 && !rects) return E_INVALIDARG;
  SoftwareSurface* target = this->target();
  SoftwareSurface* depth = target->depth();
  if ((flags & D3DCLEAR_ZBUFFER) && !depth) return D3DERR_ZBUFFER_NOTPRESENT;
  if (target->busy() || (depth && depth->busy())) return DDERR_SURFACEBUSY;
  // With neither colour nor depth asked for there is nothing to do, and that counts as success.
  if (!(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER))) return S_OK;
  if (!BindTarget()) return DDERR_OUTOFVIDEOMEMORY;
  const D3DRECT whole{static_cast<std::int32_t>(viewport().x),
                      static_cast<std::int32_t>(viewport().y),
                      static_cast<std::int32_t>(viewport().x + viewport().width),
                      static_cast<std::int32_t>(viewport().y + viewport().height)};
  // The cleared colour is what the target can store (alpha only where it has alpha; a 16-bit
  // target's rounding).
  float rgba[4];
  ArgbToFloats(DecodePixel(target->kind(), EncodePixel(target->kind(), color)), rgba);
  glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  // For 16-bit depth the value is first rounded to a step the surface can store, so the texture
  // holds what a read-back would give. Otherwise it is limited to 0..1; NaN is replaced by 0
  // first, because clamp would let it through.
  glClearDepth(depth && depth->kind() == PixelKind::kZ16
                   ? static_cast<double>(QuantizeDepth16(z)) / 65535.0
                   : static_cast<double>(std::clamp(std::isnan(z) ? 0.0f : z, 0.0f, 1.0f)));
  // The write masks also govern glClear, and an earlier Draw may have switched alpha or depth
  // writing off.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  // glClear ignores the viewport; only the scissor confines it to a rectangle.
  glEnable(GL_SCISSOR_TEST);
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
  if (flags & D3DCLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
  const std::uint32_t n = count > 0 ? count : 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    const D3DRECT r = count > 0 ? rects[i] : whole;
    // The intersection of rectangle, viewport and target. With a viewport of 640 by 480 at the
    // origin, x from -10 to 50 becomes 0 to 50.
    const int x0 = std::max({r.x1, whole.x1, 0});
    const int y0 = std::max({r.y1, whole.y1, 0});
    const int x1 = std::min({r.x2, whole.x2, target->width()});
    const int y1 = std::min({r.y2, whole.y2, target->height()});
    // Parts that do not overlap give an empty or negative size, and glScissor rejects a negative
    // one.
    if (x0 >= x1 || y0 >= y1) continue;
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glClear(mask);
  }
  glDisable(GL_SCISSOR_TEST);
  if (flags & D3DCLEAR_TARGET) shared_->MarkDrawn(*target);
  if (flags & D3DCLEAR_ZBUFFER) shared_->MarkDrawn(*depth);
  return S_OK;
}

// Expands one vertex of the caller's format to the fixed 17 floats: position at 0, normal at 4,
// diffuse at 7, specular at 11, texture coordinates at 15. One shader input thus serves every
// vertex format.
void GlDevice::AppendVertex(const FvfLayout& layout, const std::uint8_t* data, std::uint32_t index,
                            int texOffset) {
  // Widened before multiplying, so that a large index times the stride does not wrap at 32 bits.
  const std::uint8_t* v = data + static_cast<std::size_t>(index) * layout.stride;
  float out[GlShared::kVertexFloats] = {};
  out[0] = ReadFloat(v);
  out[1] = ReadFloat(v + 4);
  out[2] = ReadFloat(v + 8);
  // Only pre-transformed vertices carry a fourth position value; in other formats the bytes at 12
  // belong to the next field.
  out[3] = layout.pretransformed ? ReadFloat(v + 12) : 1.0f;
  if (layout.normal >= 0) {
    out[4] = ReadFloat(v + layout.normal);
    out[5] = ReadFloat(v + layout.normal + 4);
    out[6] = ReadFloat(v + layout.normal + 8);
  }
  // A missing diffuse colour counts as opaque white and a missing specular one as zero. A missing
  // normal or texture coordinate stays at the zeros out starts with.
  ArgbToFloats(layout.diffuse >= 0 ? ReadU32(v + layout.diffuse) : 0xFFFFFFFFu, out + 7);
  ArgbToFloats(layout.specular >= 0 ? ReadU32(v + layout.specular) : 0u, out + 11);
  if (texOffset >= 0) {
    out[15] = ReadFloat(v + texOffset);
    out[16] = ReadFloat(v + texOffset + 4);
  }
  stream_.insert(stream_.end(), std::begin(out), std::end(out));
}

// Sends the device state to the shader in full on each draw, so no value is left over from the
// draw before. glUniform writes to the program in use, so Draw calls glUseProgram first.
void GlDevice::SetUniforms(const FvfLayout& layout, bool hasTexture) {
  GlShared& s = *shared_;
  glUniform1i(s.Uniform("uPretransformed"), layout.pretransformed ? 1 : 0);
  glUniform2f(s.Uniform("uTargetSize"), static_cast<float>(target()->width()),
              static_cast<float>(target()->height()));
  glUniform2f(s.Uniform("uViewportSize"), static_cast<float>(viewport().width),
              static_cast<float>(viewport().height));
  // World, then view, then projection, in the order the row vectors pass through them.
  const Mat4 worldView = Mul(ToMat(world()), ToMat(view()));
  const Mat4 wvp = Mul(worldView, ToMat(projection()));
  // GL_FALSE makes GL read each stored row as a column. That transposes the matrix, so matrix
  // times column vector in the shader equals row vector times matrix here.
  glUniformMatrix4fv(s.Uniform("uWorldViewProjection"), 1, GL_FALSE, &wvp.m[0][0]);
  glUniformMatrix4fv(s.Uniform("uWorldView"), 1, GL_FALSE, &worldView.m[0][0]);
  // Pre-transformed vertices already carry their final colours, so they are not lit whatever the
  // render state says.
  const bool lighting = Rs(D3DRENDERSTATE_LIGHTING) != 0 && !layout.pretransformed;
  glUniform1i(s.Uniform("uLighting"), lighting ? 1 : 0);
  glUniform1i(s.Uniform("uNormalize"), Rs(D3DRENDERSTATE_NORMALIZENORMALS) != 0 ? 1 : 0);
  glUniform1i(s.Uniform("uLocalViewer"), Rs(D3DRENDERSTATE_LOCALVIEWER) != 0 ? 1 : 0);
  glUniform1i(s.Uniform("uSpecularEnable"), Rs(D3DRENDERSTATE_SPECULARENABLE) != 0 ? 1 : 0);
  float ambient[4];
  ArgbToFloats(Rs(D3DRENDERSTATE_AMBIENT), ambient);
  glUniform3f(s.Uniform("uGlobalAmbient"), ambient[0], ambient[1], ambient[2]);
  const bool colorVertex = Rs(D3DRENDERSTATE_COLORVERTEX) != 0;
  // Tells the shader where a material colour comes from: 1 for the vertex's diffuse colour, 2 for
  // its specular one. It is 0 when COLORVERTEX is off, when the state names neither, or when the
  // vertex format lacks that colour: COLOR2 without a specular field gives 0.
  auto source = [&](std::uint32_t state) {
    if (!colorVertex) return 0;
    const std::uint32_t v = Rs(state);
    if (v == D3DMCS_COLOR1 && layout.diffuse >= 0) return 1;
    if (v == D3DMCS_COLOR2 && layout.specular >= 0) return 2;
    return 0;
  };
  glUniform4i(s.Uniform("uSource"), source(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE),
              source(D3DRENDERSTATE_AMBIENTMATERIALSOURCE),
              source(D3DRENDERSTATE_SPECULARMATERIALSOURCE),
              source(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE));
  // Same order as the four entries of uSource: diffuse, ambient, specular, emissive.
  const D3DCOLORVALUE* m[4] = {&material().diffuse, &material().ambient, &material().specular,
                               &material().emissive};
  float materials[16];
  for (int i = 0; i < 4; ++i) {
    materials[i * 4 + 0] = m[i]->r;
    materials[i * 4 + 1] = m[i]->g;
    materials[i * 4 + 2] = m[i]->b;
    materials[i * 4 + 3] = m[i]->a;
  }
  glUniform4fv(s.Uniform("uMaterial"), 4, materials);
  glUniform1f(s.Uniform("uPower"), material().power);

  int count = 0;
  // These arrays start at zero and are uploaded at full length, so entries past count hold zeros
  // and not an earlier draw's lights.
  int types[kGlMaxLights] = {};
  float position[kGlMaxLights * 3] = {}, toLight[kGlMaxLights * 3] = {},
        spotDir[kGlMaxLights * 3] = {}, diffuse[kGlMaxLights * 3] = {},
        specular[kGlMaxLights * 3] = {}, lightAmbient[kGlMaxLights * 3] = {},
        attenuation[kGlMaxLights * 4] = {}, spot[kGlMaxLights * 3] = {};
  const Mat4 view = ToMat(this->view());
  if (lighting) {
    for (const LightSlot& slot : lights()) {
      // Disabled slots are skipped and the enabled ones packed together, so a light's place in the
      // arrays can differ from its index on the device.
      if (!slot.enabled) continue;
      const D3DLIGHT7& l = slot.light;
      // Lights are set in world space. They are moved into view space, where uWorldView puts the
      // vertices.
      const Vec3 p = TransformPoint(view, {l.position.x, l.position.y, l.position.z});
      const Vec3 d =
          Normalized(TransformDirection(view, {l.direction.x, l.direction.y, l.direction.z}));
      types[count] = static_cast<int>(l.type);
      // vt is the reversed direction, pointing back to the light, and vd is the direction the
      // light shines in.
      const float vp[3] = {p.x, p.y, p.z}, vt[3] = {-d.x, -d.y, -d.z}, vd[3] = {d.x, d.y, d.z};
      const float ld[3] = {l.diffuse.r, l.diffuse.g, l.diffuse.b};
      const float ls[3] = {l.specular.r, l.specular.g, l.specular.b};
      const float la[3] = {l.ambient.r, l.ambient.g, l.ambient.b};
      std::copy(vp, vp + 3, position + count * 3);
      std::copy(vt, vt + 3, toLight + count * 3);
      std::copy(vd, vd + 3, spotDir + count * 3);
      std::copy(ld, ld + 3, diffuse + count * 3);
      std::copy(ls, ls + 3, specular + count * 3);
      std::copy(la, la + 3, lightAmbient + count * 3);
      // Four values for each light, with the range first and then the constant, linear and
      // quadratic factors.
      attenuation[count * 4 + 0] = l.range;
      attenuation[count * 4 + 1] = l.attenuation0;
      attenuation[count * 4 + 2] = l.attenuation1;
      attenuation[count * 4 + 3] = l.attenuation2;
      spot[count * 3 + 0] = l.falloff;
      // theta and phi are full cone angles in radians, so half of each is the angle from the axis.
      // A theta of 60 degrees gives cos 30 = 0.866, which can be compared directly with the cosine
      // from a dot product.
      spot[count * 3 + 1] = std::cos(l.theta * 0.5f);
      spot[count * 3 + 2] = std::cos(l.phi * 0.5f);
      ++count;
    }
  }
  glUniform1i(s.Uniform("uLightCount"), count);
  glUniform1iv(s.Uniform("uLightType"), kGlMaxLights, types);
  glUniform3fv(s.Uniform("uLightPosition"), kGlMaxLights, position);
  glUniform3fv(s.Uniform("uLightToLight"), kGlMaxLights, toLight);
  glUniform3fv(s.Uniform("uLightSpotDirection"), kGlMaxLights, spotDir);
  glUniform3fv(s.Uniform("uLightDiffuse"), kGlMaxLights, diffuse);
  glUniform3fv(s.Uniform("uLightSpecular"), kGlMaxLights, specular);
  glUniform3fv(s.Uniform("uLightAmbient"), kGlMaxLights, lightAmbient);
  glUniform4fv(s.Uniform("uLightAttenuation"), kGlMaxLights, attenuation);
  glUniform3fv(s.Uniform("uLightSpot"), kGlMaxLights, spot);

  const std::uint32_t* s0 = stage(0).states;
  // Any shade mode other than flat is treated as Gouraud.
  glUniform1i(s.Uniform("uGouraud"), Rs(D3DRENDERSTATE_SHADEMODE) != D3DSHADE_FLAT ? 1 : 0);
  glUniform1i(s.Uniform("uHasTexture"), hasTexture ? 1 : 0);
  // Texture unit 0, the one Draw activates and binds to.
  glUniform1i(s.Uniform("uTexture"), 0);
  glUniform1i(s.Uniform("uSpecularAdd"), Rs(D3DRENDERSTATE_SPECULARENABLE) != 0 ? 1 : 0);
  // The operations and arguments go over as Direct3D's own numbers, leaving their meaning to the
  // shader.
  glUniform1i(s.Uniform("uColorOp"), static_cast<GLint>(s0[D3DTSS_COLOROP]));
  glUniform1i(s.Uniform("uColorArg1"), static_cast<GLint>(s0[D3DTSS_COLORARG1]));
  glUniform1i(s.Uniform("uColorArg2"), static_cast<GLint>(s0[D3DTSS_COLORARG2]));
  glUniform1i(s.Uniform("uAlphaOp"), static_cast<GLint>(s0[D3DTSS_ALPHAOP]));
  glUniform1i(s.Uniform("uAlphaArg1"), static_cast<GLint>(s0[D3DTSS_ALPHAARG1]));
  glUniform1i(s.Uniform("uAlphaArg2"), static_cast<GLint>(s0[D3DTSS_ALPHAARG2]));
  float factor[4];
  ArgbToFloats(Rs(D3DRENDERSTATE_TEXTUREFACTOR), factor);
  glUniform4fv(s.Uniform("uFactor"), 1, factor);
  glUniform1i(s.Uniform("uAlphaTest"), Rs(D3DRENDERSTATE_ALPHATESTENABLE) != 0 ? 1 : 0);
  glUniform1i(s.Uniform("uAlphaFunc"), static_cast<GLint>(Rs(D3DRENDERSTATE_ALPHAFUNC)));
  // Only the low 8 bits count, and the value stays in 0..255 instead of being scaled to 0..1.
  glUniform1f(s.Uniform("uAlphaRef"), static_cast<float>(Rs(D3DRENDERSTATE_ALPHAREF) & 0xFF));
}

// Checks its arguments, expands the primitives into stream_ and only then touches GL: it binds the
// target, uploads the vertices, sets all the state this draw depends on and draws. indexCount is
// the number of corners to draw, also when indices is null and the vertices are taken in sequence.
HRESULT GlDevice::Draw(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                       std::uint32_t vertexCount, const std::uint16_t* indices,
                       std::uint32_t indexCount) {
  if (!inScene()) return D3DERR_SCENE_NOT_IN_SCENE;
  FvfLayout layout;
  if (!DecodeFvf(fvf, &layout)) return D3DERR_INVALIDVERTEXTYPE;
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDPRIMITIVETYPE;
  if (vertexCount > 0 && !vertices) return E_INVALIDARG;
  SoftwareSurface* target = this->target();
  SoftwareSurface* depth = target->depth();
  if (target->busy() || (depth && depth->busy())) return DDERR_SURFACEBUSY;
  SoftwareSurface* texture = stage(0).texture.get();
  if (texture && texture->busy()) return DDERR_SURFACEBUSY;
  if (indexCount == 0 || vertexCount == 0) return S_OK;

  // The primitives as plain lists in the software device's corner order, so that the first
  // corner of each is the one flat shading takes.
  const auto* data = static_cast<const std::uint8_t*>(vertices);
  // The high 16 bits of this state hold flags for generated coordinates, not part of the set
  // number.
  const std::uint32_t texIndex = stage(0).states[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
  // Each coordinate set takes two floats, 8 bytes, so set 1 starts 8 bytes after texCoords. A set
  // the vertex lacks gives -1, and AppendVertex then leaves the coordinates at 0.
  const int texOffset = static_cast<int>(texIndex) < layout.texCount
                            ? layout.texCoords + 8 * static_cast<int>(texIndex)
                            : -1;
  auto index = [&](std::uint32_t i) -> std::uint32_t { return indices ? indices[i] : i; };
  auto put = [&](std::uint32_t i) { AppendVertex(layout, data, index(i), texOffset); };
  stream_.clear();
  GLenum mode = GL_TRIANGLES;
  switch (type) {
    case D3DPT_POINTLIST:
      mode = GL_POINTS;
      for (std::uint32_t i = 0; i < indexCount; ++i) put(i);
      break;
    case D3DPT_LINELIST:
      mode = GL_LINES;
      // Stops when no full pair is left: 5 corners give 2 lines and the fifth is ignored.
      for (std::uint32_t i = 0; i + 1 < indexCount; i += 2) {
        put(i);
        put(i + 1);
      }
      break;
    case D3DPT_LINESTRIP:
      mode = GL_LINES;
      // A strip of 4 corners becomes 3 separate lines. Inner corners are stored twice, so each
      // line has its start at an even place and its end at an odd one, which the last-pixel pass
      // relies on.
      for (std::uint32_t i = 0; i + 1 < indexCount; ++i) {
        put(i);
        put(i + 1);
      }
      break;
    case D3DPT_TRIANGLELIST:
      for (std::uint32_t i = 0; i + 2 < indexCount; i += 3) {
        put(i);
        put(i + 1);
        put(i + 2);
      }
      break;
    case D3DPT_TRIANGLESTRIP:
      for (std::uint32_t i = 0; i + 2 < indexCount; ++i) {
        put(i);
        // Every second triangle of a strip runs the other way round, so its last two corners are
        // swapped to keep one winding for culling. Corners 0 to 3 give (0, 1, 2) and (1, 3, 2),
        // and corner i stays first for flat shading.
        put(i % 2 == 0 ? i + 1 : i + 2);
        put(i % 2 == 0 ? i + 2 : i + 1);
      }
      break;
    case D3DPT_TRIANGLEFAN:
      for (std::uint32_t i = 1; i + 1 < indexCount; ++i) {
        // The shared corner goes last: 4 corners give (1, 2, 0) and (2, 3, 0). This rotation keeps
        // the winding of (0, 1, 2) and leaves corner i first for flat shading.
        put(i);
        put(i + 1);
        put(0);
      }
      break;
    default:
      break;
  }
  const GLsizei count = static_cast<GLsizei>(stream_.size() / GlShared::kVertexFloats);
  // Too few corners for one primitive, such as two for a triangle list, draw nothing and still
  // succeed.
  if (count == 0) return S_OK;

  // Also makes the context current, which the texture upload and all GL calls below depend on.
  if (!BindTarget()) return DDERR_OUTOFVIDEOMEMORY;
  GLuint textureName = 0;
  // If GL cannot hold the texture the name stays 0, and the primitives are drawn untextured
  // instead of failing.
  if (texture) textureName = shared_->Texture(*texture);

  GlShared& s = *shared_;
  glUseProgram(s.program());
  glBindVertexArray(s.vertexArray());
  glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer());
  // Replaces the buffer's whole contents. The buffer name stays the same, so the attribute
  // pointers set in Init remain valid.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream_.size() * sizeof(float)),
               stream_.data(), GL_STREAM_DRAW);
  SetUniforms(layout, textureName != 0);

  glActiveTexture(GL_TEXTURE0);
  // Has to come after BindTarget and Texture, both of which may bind other textures while creating
  // or uploading.
  glBindTexture(GL_TEXTURE_2D, textureName);
  if (textureName) {
    const std::uint32_t* s0 = stage(0).states;
    // GL keeps these settings in the texture and not in the device, so they are applied again for
    // each draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, AddressMode(s0[D3DTSS_ADDRESSU]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, AddressMode(s0[D3DTSS_ADDRESSV]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    s0[D3DTSS_MAGFILTER] >= D3DTFG_LINEAR ? GL_LINEAR : GL_NEAREST);
    // Only level 0 exists, so the filter is chosen without mipmaps. Modes above linear also become
    // linear.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    s0[D3DTSS_MINFILTER] >= D3DTFN_LINEAR ? GL_LINEAR : GL_NEAREST);
    float border[4];
    ArgbToFloats(s0[D3DTSS_BORDERCOLOR], border);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  }

  // Where the pixels go: transformed vertices through the viewport, pre-transformed ones in
  // target pixels; both clipped to the viewport's rectangle.
  if (layout.pretransformed) {
    // The positions are already target pixels, so the GL viewport spans the whole target and the
    // scissor below does the cutting.
    glViewport(0, 0, target->width(), target->height());
    glDepthRange(0.0, 1.0);
    // Keeps pre-transformed primitives whose z lies outside the depth range: their depth is
    // clamped instead of the geometry being clipped away.
    glEnable(GL_DEPTH_CLAMP);
  } else {
    glViewport(static_cast<GLint>(viewport().x), static_cast<GLint>(viewport().y),
               static_cast<GLsizei>(viewport().width), static_cast<GLsizei>(viewport().height));
    glDepthRange(viewport().minZ, viewport().maxZ);
    glDisable(GL_DEPTH_CLAMP);
  }
  glEnable(GL_SCISSOR_TEST);
  // Needed for both kinds of vertices, since the GL viewport only places the drawing and does not
  // by itself cut off everything outside.
  glScissor(static_cast<GLint>(viewport().x), static_cast<GLint>(viewport().y),
            static_cast<GLsizei>(viewport().width), static_cast<GLsizei>(viewport().height));

  const bool depthTest = depth && Rs(D3DRENDERSTATE_ZENABLE) != D3DZB_FALSE;
  if (depthTest) {
    glEnable(GL_DEPTH_TEST);
    const std::uint32_t f = Rs(D3DRENDERSTATE_ZFUNC);
    // Both interfaces number the comparisons in the same order, Direct3D from 1 and GL from
    // GL_NEVER. LESSEQUAL is 4, and GL_NEVER + 3 is GL_LEQUAL. A value outside 1..8 passes every
    // pixel.
    glDepthFunc(f >= 1 && f <= 8 ? GL_NEVER + (f - 1) : GL_ALWAYS);
    glDepthMask(Rs(D3DRENDERSTATE_ZWRITEENABLE) != 0 ? GL_TRUE : GL_FALSE);
  } else {
    // In GL this stops depth writes too, whatever the depth mask says, so the depth surface is not
    // marked as drawn below.
    glDisable(GL_DEPTH_TEST);
  }
  // Targets without alpha keep alpha 1, as their pixels read back opaque.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, KeepsAlpha(target->kind()) ? GL_TRUE : GL_FALSE);
  if (Rs(D3DRENDERSTATE_ALPHABLENDENABLE) != 0) {
    glEnable(GL_BLEND);
    glBlendFunc(BlendFactor(Rs(D3DRENDERSTATE_SRCBLEND)), BlendFactor(Rs(D3DRENDERSTATE_DESTBLEND)));
  } else {
    glDisable(GL_BLEND);
  }
  // Counter-clockwise on screen (y down) is clockwise in the framebuffer's y-up terms.
  const std::uint32_t cull = Rs(D3DRENDERSTATE_CULLMODE);
  glFrontFace(GL_CCW);
  // With GL_CCW as the front, triangles that run counter-clockwise on screen are back faces in GL,
  // so culling them means culling GL_BACK.
  if (cull == D3DCULL_CCW) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else if (cull == D3DCULL_CW) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
  } else {
    glDisable(GL_CULL_FACE);
  }
  const std::uint32_t fill = Rs(D3DRENDERSTATE_FILLMODE);
  glPolygonMode(GL_FRONT_AND_BACK,
                fill == D3DFILL_WIREFRAME ? GL_LINE : fill == D3DFILL_POINT ? GL_POINT : GL_FILL);

  glDrawArrays(mode, 0, count);
  if (mode == GL_LINES && Rs(D3DRENDERSTATE_LASTPIXEL) != 0) {
    // GL leaves a line's last pixel out; the software device draws it. In flat shading it takes
    // the end's own colour here rather than the line's first.
    s.SetAttributes(2, 1);
    glDrawArrays(GL_POINTS, 0, count / 2);
    // The pointers are stored in the shared vertex array, so without this the next draw would read
    // every second vertex.
    s.SetAttributes(1, 0);
  }
  glDisable(GL_SCISSOR_TEST);
  shared_->MarkDrawn(*target);
  // Marked only when depth could really be written, which spares the depth surface a needless
  // read-back.
  if (depthTest && Rs(D3DRENDERSTATE_ZWRITEENABLE) != 0) shared_->MarkDrawn(*depth);
  return S_OK;
}

}  // namespace

// Null arguments give E_INVALIDARG, a target that is not a SoftwareSurface DDERR_INVALIDPARAMS,
// and one GL cannot render into DDERR_INVALIDCAPS. In each of these cases *out is left as it was.
HRESULT CreateGlDevice(std::shared_ptr<GlShared> shared, const D3DDEVICEDESC7& desc,
                       IDirectDrawSurface7* target, Ref<IDirect3DDevice7>* out) {
  if (!shared || !target || !out) return E_INVALIDARG;
  SoftwareSurface* s = ToSoftwareSurface(target);
  if (!s) return DDERR_INVALIDPARAMS;
  if (!GlDevice::CanRenderInto(*shared, s)) return DDERR_INVALIDCAPS;
  *out = Ref<IDirect3DDevice7>::Adopt(new GlDevice(std::move(shared), desc, s));
  return S_OK;
}

}  // namespace tervalo::gfx
