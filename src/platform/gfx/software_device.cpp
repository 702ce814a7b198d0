/*
 * Clears surfaces and draws points, lines and triangles on the CPU behind the Direct3D 7 device
 * interface. Draw fixes the screen mapping and clip planes, hands the render states to the
 * rasterizer, then has ProcessVertices give each vertex clip-space data, a code of the planes it
 * is outside and, where that code is 0, a pixel position. Those codes decide whether a primitive
 * is dropped, drawn as it is or clipped. Large triangle batches are set up in chunks and drawn in
 * bands over several threads. The per-draw members carry the data between these steps, so their
 * order is fixed.
 */
#include "platform/gfx/software_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/gfx/device_state.h"
#include "platform/gfx/fvf_layout.h"
#include "platform/gfx/raster_threads.h"
#include "platform/gfx/rasterizer.h"
#include "platform/gfx/software_surface.h"
#include "platform/gfx/software_vertex.h"

namespace tervalo::gfx {

namespace {

// Vectors are rows multiplied from the left, so m[3] holds the translation.
struct Mat4 {
  float m[4][4];
};

Mat4 ToMat(const D3DMATRIX& d) {
  Mat4 r;
  std::memcpy(r.m, &d, sizeof(r.m));
  return r;
}

// With row vectors the product applies a first and b second: Mul(world, view) takes a point to the
// world and then to the camera.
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

inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back unchanged instead of being divided by zero; its dot product with any
// light direction is then 0.
inline Vec3 Normalized(Vec3 a) {
  const float len = std::sqrt(Dot(a, a));
  return len > 0.0f ? a * (1.0f / len) : a;
}

// Takes the point as (x, y, z, 1) and drops the resulting w, so it suits world and view matrices
// but not a projection.
inline Vec3 TransformPoint(const Mat4& m, Vec3 p) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// Leaves out row 3, so moving the camera does not turn a direction. Scaling still changes the
// length, which is why callers normalize where they need a unit vector.
inline Vec3 TransformDirection(const Mat4& m, Vec3 p) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2]};
}

struct Color3 {
  float r = 0, g = 0, b = 0;
};

inline Color3 FromValue(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b}; }

// Unpacks to 0..1, the scale lighting works in: 0x80FF0000 gives r = 1, g = b = 0 and a = 128/255,
// about 0.502.
inline D3DCOLORVALUE FromArgb(std::uint32_t argb) {
  return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
          static_cast<float>((argb >> 8) & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
          static_cast<float>(argb >> 24) / 255.0f};
}

// A light ready for per-vertex use: position and direction in camera space.
struct CameraLight {
  std::uint32_t type = 0;
  Vec3 position;
  Vec3 toLight;  // directional lights: the unit direction towards the light
  Vec3 spotDirection;
  Color3 diffuse, specular, ambient;
  float range = 0;
  float att0 = 0, att1 = 0, att2 = 0;
  float falloff = 0;
  // Cosines of half the cone angles, so that LightVertex compares dot products rather than angles;
  // the wider cone has the smaller cosine.
  float cosHalfTheta = 0, cosHalfPhi = 0;
};

// The render states lighting reads, fixed for a draw call.
struct LightingStates {
  Color3 ambient;  // D3DRENDERSTATE_AMBIENT, 0..1
  bool specularEnable = false;
  bool localViewer = true;
};

// Four position, four colour, three specular and two texture values. Lerp walks a vertex as one
// run of this many floats, so the assertion stops the build if ClipVertex gains a field or
// padding.
constexpr int kClipFloats = 13;
static_assert(sizeof(ClipVertex) == kClipFloats * sizeof(float));

// Unlit colours as the vertex carries them: diffuse opaque white and specular black when absent.
void ReadVertexColours(const std::uint8_t* v, const FvfLayout& layout, ClipVertex* c) {
  // Channels stay on the 0..255 scale that LightVertex also writes, so later steps need not know
  // whether a vertex was lit. 0x80FF4000 gives 255, 64, 0 and alpha 128. The top byte of the
  // specular colour is not carried over.
  const std::uint32_t d = layout.diffuse >= 0 ? ReadU32(v + layout.diffuse) : 0xFFFFFFFFu;
  const std::uint32_t s = layout.specular >= 0 ? ReadU32(v + layout.specular) : 0u;
  c->color[0] = static_cast<float>((d >> 16) & 0xFF);
  c->color[1] = static_cast<float>((d >> 8) & 0xFF);
  c->color[2] = static_cast<float>(d & 0xFF);
  c->color[3] = static_cast<float>(d >> 24);
  c->specular[0] = static_cast<float>((s >> 16) & 0xFF);
  c->specular[1] = static_cast<float>((s >> 8) & 0xFF);
  c->specular[2] = static_cast<float>(s & 0xFF);
}

// Blends position, colours and texture coordinates alike; t = 0 gives a and t = 1 gives b. It has
// to happen before the divide by w, while all of these are still linear along an edge. p must stay
// the first member.
ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  ClipVertex r;
  const float* pa = &a.p[0];
  const float* pb = &b.p[0];
  float* pr = &r.p[0];
  for (int i = 0; i < kClipFloats; ++i) pr[i] = pa[i] + (pb[i] - pa[i]) * t;
  return r;
}

// A clip plane: inside where a·x + b·y + c·z + d·w + e >= 0.
struct Plane {
  // e is the one term not multiplied by a coordinate. Only the w > 0 plane uses it; the others
  // leave it 0 and so can test a pixel limit without dividing by w.
  float a, b, c, d, e;
  float Distance(const ClipVertex& v) const {
    return a * v.p[0] + b * v.p[1] + c * v.p[2] + d * v.p[3] + e;
  }
};

// The mapping from clip space to pixels: screen = offset + scale · (clip / w).
struct ScreenMapping {
  float offsetX = 0, scaleX = 1;
  float offsetY = 0, scaleY = 1;
  float offsetZ = 0, scaleZ = 1;
};

// Smallest w the first clip plane lets through. It keeps 1 / w in Project finite for vertices
// level with the camera or behind it.
constexpr float kMinW = 1e-6f;

// Pixels x0..x1-1 of a row of `bytes`-sized pixels set to raw.
void FillRow(std::uint8_t* row, int bytes, int x0, int x1, std::uint32_t raw) {
  // raw is already encoded for the surface. Four- and two-byte pixels are filled as whole words,
  // other sizes one by one; x0 equal to x1 writes nothing.
  if (bytes == 4) {
    std::fill(reinterpret_cast<std::uint32_t*>(row) + x0,
              reinterpret_cast<std::uint32_t*>(row) + x1, raw);
  } else if (bytes == 2) {
    std::fill(reinterpret_cast<std::uint16_t*>(row) + x0,
              reinterpret_cast<std::uint16_t*>(row) + x1, static_cast<std::uint16_t>(raw));
  } else {
    for (int x = x0; x < x1; ++x) StoreRaw(row + x * bytes, bytes, raw);
  }
}
// Each plane owns one bit of a clip code, and the vertex program gets the planes copied by index,
// so its count must be the same.
constexpr int kMaxPlanes = 7;
static_assert(kMaxPlanes == kVertexClipPlanes);
// Cutting a convex polygon by a plane adds at most one corner, so a triangle ends with up to 3 + 7
// = 10. The polygon buffers have this size.
constexpr int kMaxPolygon = 3 + kMaxPlanes;

// Drawing over several threads: a draw call of at least kMinThreadedTriangles solid triangles
// is set up in chunks of triangles, binned into bands of kBandRows rows across the whole
// viewport (kSmallBandRows where that gives fewer than kMinBandsPerThread bands a thread), and
// each band is drawn by one thread with its triangles in submission order, so
// every pixel sees the same sequence of writes as on one thread. Bands rather than square tiles:
// a row of a triangle is never cut, so it is walked and shaded once and in whole groups of
// pixels, and the binning is one range of bands a triangle. Vertices go in chunks of
// kVertexChunk.
constexpr std::uint32_t kMinThreadedTriangles = 32;
// Sets how many chunks to aim for: 1000 triangles give 1000 / 128 = 7, limited to four a thread,
// and the triangles are then spread evenly over them.
constexpr std::uint32_t kTrianglesPerChunk = 128;
constexpr std::uint32_t kVertexChunk = 256;
constexpr int kBandRows = 32;
constexpr int kSmallBandRows = 16;
constexpr int kMinBandsPerThread = 4;
// Clears of at least kMinThreadedClear pixels go over the threads in bands of kClearBand rows.
constexpr std::int64_t kMinThreadedClear = 48 * 1024;
constexpr int kClearBand = 32;

// The triangles one set-up chunk produced, and per band the indices of those touching it.
struct PreparedChunk {
  std::vector<PreparedTriangle> triangles;  // the first `count` are valid
  // Entries from here on may be left from earlier draws and are kept so that their memory is
  // reused.
  std::size_t count = 0;
};

// StateDevice supplies the states, lights, textures and target; this class adds the drawing. The
// vectors at the end are scratch space reused from draw to draw, so what they hold means nothing
// until the current Draw has filled it, and one device cannot run two draws at once.
class SoftwareDevice final : public StateDevice {
 public:
  SoftwareDevice(const D3DDEVICEDESC7& desc, std::vector<DDPIXELFORMAT> textureFormats,
                 SoftwareSurface* target)
      : StateDevice(desc, std::move(textureFormats), target) {}

  HRESULT Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, std::uint32_t color,
                float z, std::uint32_t) override;

  // Static so that CreateSoftwareDevice can test a surface before there is a device. A target must
  // be a non-primary colour surface with the 3D device capability.
  static bool CanRenderInto(const SoftwareSurface* s) {
    return !s->primary() && !IsDepthKind(s->kind()) && (s->caps().caps & DDSCAPS_3DDEVICE);
  }

 private:
  bool CanRenderTo(const SoftwareSurface* s) const override;
  HRESULT Draw(std::uint32_t type, std::uint32_t fvf, const void* vertices,
               std::uint32_t vertexCount, const std::uint16_t* indices,
               std::uint32_t indexCount) override;
  PixelState BuildPixelState();
  void ProcessVertices(const FvfLayout& layout, const std::uint8_t* data, std::uint32_t count,
                       int threads);
  // Triangle t of the draw call's primitive (list, strip or fan) as vertex indices.
  using TriangleCorners =
      std::function<void(std::uint32_t t, std::uint32_t* i0, std::uint32_t* i1, std::uint32_t* i2)>;
  void DrawTrianglesThreaded(std::uint32_t triangleCount, const TriangleCorners& corners,
                             int threads);
  template <class Emit>
  void AssembleTriangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2, Emit&& emit) const;
  void PrepareLights(std::vector<CameraLight>* out) const;
  void LightVertex(const std::vector<CameraLight>& lights, const LightingStates& states,
                   Vec3 position, Vec3 normal, const D3DCOLORVALUE& cd, const D3DCOLORVALUE& ca,
                   const D3DCOLORVALUE& cs, const D3DCOLORVALUE& ce, ClipVertex* out) const;
  std::uint32_t ClipCode(const ClipVertex& v) const;
  RasterVertex Project(const ClipVertex& v) const;
  void DrawTriangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2);
  void DrawLine(std::uint32_t i0, std::uint32_t i1, std::uint32_t flatIndex);
  void DrawPoint(std::uint32_t i);
  int ClipPolygon(ClipVertex* polygon, int count, std::uint32_t planes) const;
  void FillPolygon(const RasterVertex* poly, int count, const RasterVertex& flat);

  // Per draw call.
  Rasterizer raster_;
  ScreenMapping mapping_;
  Plane planes_[kMaxPlanes] = {};
  bool pretransformed_ = false;
  bool wireframe_ = false;
  bool pointFill_ = false;
  std::vector<ClipVertex> clip_;
  // Valid only where codes_ is 0; other entries may be left over from an earlier draw.
  std::vector<RasterVertex> screen_;
  std::vector<GridPoint> grid_;  // screen_'s positions snapped for set-up, where codes_ is 0
  // One bit for each plane of planes_ the vertex is outside, bit k for plane k; 0 means no
  // clipping is needed.
  std::vector<std::uint32_t> codes_;
  std::vector<PreparedChunk> chunks_;
  // Only ever grows, and is divided up anew by each draw's band count, so every chunk empties its
  // own bins before using them.
  std::vector<std::vector<std::uint32_t>> bins_;  // [chunk × band count + band]
  std::vector<std::uint32_t> bandLoad_;           // triangles binned into each band
  std::vector<std::uint32_t> bandOrder_;          // bands by falling load
};

// Fills the given rectangles, or the whole viewport when count is 0, with values encoded once up
// front. The checks all come before the first write, so a refused call leaves the surfaces as they
// were.
HRESULT SoftwareDevice::Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags,
                              std::uint32_t color, float z, std::uint32_t) {
  if (count > 0 && !rects) return E_INVALIDARG;
  SoftwareSurface* target = this->target();
  SoftwareSurface* depth = target->depth();
  if ((flags & D3DCLEAR_ZBUFFER) && !depth) return D3DERR_ZBUFFER_NOTPRESENT;
  if (target->busy() || (depth && depth->busy())) return DDERR_SURFACEBUSY;
  const D3DRECT whole{static_cast<std::int32_t>(viewport().x),
                      static_cast<std::int32_t>(viewport().y),
                      static_cast<std::int32_t>(viewport().x + viewport().width),
                      static_cast<std::int32_t>(viewport().y + viewport().height)};
  const std::uint32_t n = count > 0 ? count : 1;
  const int cb = BytesPerPixel(target->kind());
  const std::uint32_t rawColor = EncodePixel(target->kind(), color);
  std::uint32_t rawDepth = 0;
  int zb = 0;
  if (depth) {
    zb = BytesPerPixel(depth->kind());
    rawDepth = depth->kind() == PixelKind::kZ16 ? QuantizeDepth16(z) : QuantizeDepth32(z);
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    // Each rectangle is cut to the viewport and the target, with x2 and y2 excluded. One from -10
    // to 50 in a 640-wide viewport at 0 clears columns 0 to 49; one wholly outside is skipped.
    const D3DRECT r = count > 0 ? rects[i] : whole;
    const int x0 = std::max({r.x1, whole.x1, 0});
    const int y0 = std::max({r.y1, whole.y1, 0});
    const int x1 = std::min({r.x2, whole.x2, target->width()});
    const int y1 = std::min({r.y2, whole.y2, target->height()});
    if (x0 >= x1 || y0 >= y1) continue;
    const auto rows = [&](int from, int to) {
      for (int y = from; y < to; ++y) {
        if (flags & D3DCLEAR_TARGET) FillRow(target->Row(y), cb, x0, x1, rawColor);
        if ((flags & D3DCLEAR_ZBUFFER) && depth) FillRow(depth->Row(y), zb, x0, x1, rawDepth);
      }
    };
    // Large clears go in bands of rows over the drawing threads.
    const int threads = RasterThreadCount();
    const std::int64_t area = static_cast<std::int64_t>(x1 - x0) * (y1 - y0);
    // Rounds up so that leftover rows get a band of their own: 640 × 100 pixels are 64000, over
    // the limit of 49152, and make (100 + 31) / 32 = 4 bands, the last with rows 96 to 99. Bands
    // share no rows, so they need no locks.
    const int bands =
        threads > 1 && area >= kMinThreadedClear ? (y1 - y0 + kClearBand - 1) / kClearBand : 1;
    if (bands <= 1) {
      rows(y0, y1);
    } else {
      RunParallel(bands, threads, [&](int band) {
        rows(y0 + band * kClearBand, std::min(y1, y0 + (band + 1) * kClearBand));
      });
    }
  }
  if (flags & D3DCLEAR_TARGET) target->Touch();
  return S_OK;
}

bool SoftwareDevice::CanRenderTo(const SoftwareSurface* s) const { return CanRenderInto(s); }

// Gathers the render states, the first texture stage and the surface pointers into one snapshot
// for the draw call. Without a depth surface or a texture those fields keep PixelState's defaults.
PixelState SoftwareDevice::BuildPixelState() {
  PixelState st;
  SoftwareSurface* target = this->target();
  SoftwareSurface* depth = target->depth();
  st.color = target->Row(0);
  st.colorPitch = target->pitch();
  st.colorKind = target->kind();
  if (depth) {
    st.depth = depth->Row(0);
    st.depthPitch = depth->pitch();
    st.depthKind = depth->kind();
  }
  st.clipLeft = static_cast<int>(viewport().x);
  st.clipTop = static_cast<int>(viewport().y);
  // The viewport can reach past the target, so the right and bottom limits are cut to its size;
  // otherwise pixels beyond the surface memory would count as drawable.
  st.clipRight = std::min(static_cast<int>(viewport().x + viewport().width), target->width());
  st.clipBottom = std::min(static_cast<int>(viewport().y + viewport().height), target->height());
  st.depthTest = Rs(D3DRENDERSTATE_ZENABLE) != D3DZB_FALSE;
  st.depthWrite = Rs(D3DRENDERSTATE_ZWRITEENABLE) != 0;
  st.zFunc = Rs(D3DRENDERSTATE_ZFUNC);
  st.gouraud = Rs(D3DRENDERSTATE_SHADEMODE) != D3DSHADE_FLAT;
  st.specular = Rs(D3DRENDERSTATE_SPECULARENABLE) != 0;
  const std::uint32_t* s0 = stage(0).states;
  if (SoftwareSurface* tex = stage(0).texture.get()) {
    st.texture.texels = tex->Argb();
    st.texture.width = tex->width();
    st.texture.height = tex->height();
    st.texture.addressU = s0[D3DTSS_ADDRESSU];
    st.texture.addressV = s0[D3DTSS_ADDRESSV];
    st.texture.borderColor = s0[D3DTSS_BORDERCOLOR];
    // Filter values above linear, such as anisotropic, also set the linear flag.
    st.texture.linearMag = s0[D3DTSS_MAGFILTER] >= D3DTFG_LINEAR;
    st.texture.linearMin = s0[D3DTSS_MINFILTER] >= D3DTFN_LINEAR;
  }
  st.colorOp = s0[D3DTSS_COLOROP];
  st.colorArg1 = s0[D3DTSS_COLORARG1];
  st.colorArg2 = s0[D3DTSS_COLORARG2];
  st.alphaOp = s0[D3DTSS_ALPHAOP];
  st.alphaArg1 = s0[D3DTSS_ALPHAARG1];
  st.alphaArg2 = s0[D3DTSS_ALPHAARG2];
  st.textureFactor = Rs(D3DRENDERSTATE_TEXTUREFACTOR);
  st.alphaBlend = Rs(D3DRENDERSTATE_ALPHABLENDENABLE) != 0;
  st.srcBlend = Rs(D3DRENDERSTATE_SRCBLEND);
  st.destBlend = Rs(D3DRENDERSTATE_DESTBLEND);
  st.alphaTest = Rs(D3DRENDERSTATE_ALPHATESTENABLE) != 0;
  st.alphaRef = Rs(D3DRENDERSTATE_ALPHAREF);
  st.alphaFunc = Rs(D3DRENDERSTATE_ALPHAFUNC);
  st.lastPixel = Rs(D3DRENDERSTATE_LASTPIXEL) != 0;
  st.cullMode = Rs(D3DRENDERSTATE_CULLMODE);
  return st;
}

// Does the per-light work once a draw call, for enabled lights only. In camera space the eye is at
// the origin, which is what LightVertex relies on for the direction to the viewer.
void SoftwareDevice::PrepareLights(std::vector<CameraLight>* out) const {
  out->clear();
  const Mat4 view = ToMat(this->view());
  for (const LightSlot& slot : lights()) {
    if (!slot.enabled) continue;
    const D3DLIGHT7& l = slot.light;
    CameraLight c;
    c.type = l.type;
    c.position = TransformPoint(view, {l.position.x, l.position.y, l.position.z});
    const Vec3 dir =
        Normalized(TransformDirection(view, {l.direction.x, l.direction.y, l.direction.z}));
    c.toLight = dir * -1.0f;
    c.spotDirection = dir;
    c.diffuse = FromValue(l.diffuse);
    c.specular = FromValue(l.specular);
    c.ambient = FromValue(l.ambient);
    c.range = l.range;
    c.att0 = l.attenuation0;
    c.att1 = l.attenuation1;
    c.att2 = l.attenuation2;
    c.falloff = l.falloff;
    c.cosHalfTheta = std::cos(l.theta * 0.5f);
    c.cosHalfPhi = std::cos(l.phi * 0.5f);
    out->push_back(c);
  }
}

// Sums ambient, diffuse and specular light, then scales the sums by the material colours cd
// (diffuse), ca (ambient), cs (specular) and adds ce (emissive). Position and normal are in camera
// space; a normal that is not of unit length makes the result brighter or darker.
void SoftwareDevice::LightVertex(const std::vector<CameraLight>& lights,
                                 const LightingStates& states, Vec3 position, Vec3 normal,
                                 const D3DCOLORVALUE& cd, const D3DCOLORVALUE& ca,
                                 const D3DCOLORVALUE& cs, const D3DCOLORVALUE& ce,
                                 ClipVertex* out) const {
  Color3 ambient = states.ambient;
  Color3 diffuse, specular;
  // Without a specular material colour the specular term is zero whatever the lights do.
  const bool wantSpecular = states.specularEnable && (cs.r != 0.0f || cs.g != 0.0f || cs.b != 0.0f);
  const bool localViewer = states.localViewer;
  for (const CameraLight& l : lights) {
    Vec3 toLight = l.toLight;
    float atten = 1.0f;
    if (l.type != D3DLIGHT_DIRECTIONAL) {
      const Vec3 d = l.position - position;
      const float dist = std::sqrt(Dot(d, d));
      // Past its range a light adds nothing, not even ambient. Directional lights skip this block
      // and keep full strength.
      if (dist > l.range) continue;
      // A vertex exactly at the light has no direction to it; the zero vector leaves it at most
      // the light's ambient part.
      toLight = dist > 0.0f ? d * (1.0f / dist) : Vec3{0, 0, 0};
      const float denom = l.att0 + l.att1 * dist + l.att2 * dist * dist;
      // Factors 0, 0.5 and 0 at a distance of 4 give denom = 2 and so half strength. Factors that
      // are all zero would divide by zero, so they mean full strength.
      atten = denom > 0.0f ? 1.0f / denom : 1.0f;
      if (l.type == D3DLIGHT_SPOT) {
        // Cosine of the angle between the spot's axis and the line from light to vertex. Outside
        // the outer cone the light is off, inside the inner cone it is full, and between them it
        // fades: with cosines 0.9 and 0.7, rho = 0.8 gives t = 0.5, so falloff 1 keeps a half and
        // falloff 2 a quarter.
        const float rho = -Dot(toLight, l.spotDirection);
        if (rho <= l.cosHalfPhi) {
          atten = 0.0f;
        } else if (rho <= l.cosHalfTheta) {
          const float range = l.cosHalfTheta - l.cosHalfPhi;
          const float t = range > 0.0f ? (rho - l.cosHalfPhi) / range : 1.0f;
          atten *= l.falloff == 1.0f ? t : std::pow(t, l.falloff);
        }
      }
    }
    // Added before the facing test below, so surfaces turned away from the light still get its
    // ambient part.
    ambient.r += atten * l.ambient.r;
    ambient.g += atten * l.ambient.g;
    ambient.b += atten * l.ambient.b;
    const float nl = Dot(normal, toLight);
    if (nl <= 0.0f) continue;
    diffuse.r += l.diffuse.r * nl * atten;
    diffuse.g += l.diffuse.g * nl * atten;
    diffuse.b += l.diffuse.b * nl * atten;
    if (wantSpecular && (l.specular.r != 0.0f || l.specular.g != 0.0f || l.specular.b != 0.0f)) {
      const Vec3 toEye = localViewer ? Normalized(position * -1.0f) : Vec3{0, 0, -1};
      const Vec3 h = Normalized(toLight + toEye);
      // The highlight depends on how near the normal is to the vector halfway between light and
      // eye. The lower limit of 0 matters because pow of a negative base and a fractional power is
      // NaN.
      const float nh = std::max(Dot(normal, h), 0.0f);
      const float f = std::pow(nh, material().power) * atten;
      specular.r += l.specular.r * f;
      specular.g += l.specular.g * f;
      specular.b += l.specular.b * f;
    }
  }
  // Several lights can add up to more than 1, so the sum is clamped before scaling: 1.4 becomes
  // 255, not 357.
  auto to255 = [](float v) { return std::clamp(v, 0.0f, 1.0f) * 255.0f; };
  out->color[0] = to255(ce.r + ca.r * ambient.r + cd.r * diffuse.r);
  out->color[1] = to255(ce.g + ca.g * ambient.g + cd.g * diffuse.g);
  out->color[2] = to255(ce.b + ca.b * ambient.b + cd.b * diffuse.b);
  // Lights do not change alpha; it is that of the diffuse colour.
  out->color[3] = to255(cd.a);
  out->specular[0] = to255(cs.r * specular.r);
  out->specular[1] = to255(cs.g * specular.g);
  out->specular[2] = to255(cs.b * specular.b);
}

// Fills clip_ and codes_, and screen_ and grid_ where the code is 0. Pre-transformed vertices are
// only unpacked, the plainer lighting cases go to the vertex program, and the rest take the loop
// further down. mapping_ and planes_ must already be set for this draw. The arrays get their size
// first, since threads then write elements by index.
void SoftwareDevice::ProcessVertices(const FvfLayout& layout, const std::uint8_t* data,
                                     std::uint32_t count, int threads) {
  clip_.resize(count);
  screen_.resize(count);
  grid_.resize(count);
  codes_.resize(count);
  // The low 16 bits select a coordinate set of two floats, so set 1 starts 8 bytes after set 0.
  // When the vertex lacks that set, u and v are 0.
  const std::uint32_t texIndex = stage(0).states[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
  const bool hasTex = static_cast<int>(texIndex) < layout.texCount;
  const int texOffset = hasTex ? layout.texCoords + 8 * static_cast<int>(texIndex) : -1;

  if (layout.pretransformed) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* v = data + static_cast<std::size_t>(i) * layout.stride;
      ClipVertex& c = clip_[i];
      float rhw = ReadFloat(v + 12);
      // The fourth float is 1 / w. A zero, negative, infinite or NaN value would spoil the divide
      // below and counts as 1.
      if (!(rhw > 0.0f) || !std::isfinite(rhw)) rhw = 1.0f;
      // Multiplying by w undoes in advance the divide in Project, so one clipper serves both kinds
      // of vertex: x = 100 with rhw = 0.5 gives w = 2 and p[0] = 200, and Project returns 200 ×
      // 0.5 = 100.
      const float w = 1.0f / rhw;
      c.p[0] = ReadFloat(v) * w;
      c.p[1] = ReadFloat(v + 4) * w;
      c.p[2] = ReadFloat(v + 8) * w;
      c.p[3] = w;
      ReadVertexColours(v, layout, &c);
      c.u = hasTex ? ReadFloat(v + texOffset) : 0.0f;
      c.v = hasTex ? ReadFloat(v + texOffset + 4) : 0.0f;
      codes_[i] = ClipCode(c);
      if (codes_[i] == 0) {
        screen_[i] = Project(c);
        grid_[i] = SnapToGrid(screen_[i]);
      }
    }
    return;
  }

  const Mat4 worldView = Mul(ToMat(world()), ToMat(view()));
  const Mat4 wvp = Mul(worldView, ToMat(projection()));
  const bool lighting = Rs(D3DRENDERSTATE_LIGHTING) != 0;
  const bool normalize = Rs(D3DRENDERSTATE_NORMALIZENORMALS) != 0;
  const bool colorVertex = Rs(D3DRENDERSTATE_COLORVERTEX) != 0;
  std::vector<CameraLight> lights;
  if (lighting) PrepareLights(&lights);
  LightingStates states;
  {
    const D3DCOLORVALUE ga = FromArgb(Rs(D3DRENDERSTATE_AMBIENT));
    states.ambient = {ga.r, ga.g, ga.b};
    states.specularEnable = Rs(D3DRENDERSTATE_SPECULARENABLE) != 0;
    states.localViewer = Rs(D3DRENDERSTATE_LOCALVIEWER) != 0;
  }
  // Which colour each material channel takes: the material, or the vertex's first or second
  // colour when the vertex has it.
  auto source = [&](std::uint32_t state, const D3DCOLORVALUE& fromMaterial,
                    const std::uint8_t* v) -> D3DCOLORVALUE {
    // Asked again for every vertex because its colours can differ from the last one's; a colour
    // the vertex lacks falls back to the material.
    if (!colorVertex) return fromMaterial;
    const std::uint32_t s = Rs(state);
    if (s == D3DMCS_COLOR1 && layout.diffuse >= 0) return FromArgb(ReadU32(v + layout.diffuse));
    if (s == D3DMCS_COLOR2 && layout.specular >= 0) return FromArgb(ReadU32(v + layout.specular));
    return fromMaterial;
  };

  // Where every vertex is lit alike (no spot lights, no specular term, every material colour
  // from the material) the vertex program does the work, several vertices at a time.
  VertexProgram program;
  // The program keeps a pointer into this vector, so it must outlive the vertex runs and must not
  // grow once data() has been taken.
  std::vector<VertexLight> programLights;
  // Called on the spot, it both decides and fills in program. If it returns false half way,
  // program is incomplete, but then the loop below does the work and does not read it. Unlit
  // vertices always qualify.
  const bool useProgram = [&] {
    const auto fromVertex = [&](std::uint32_t state) {
      const std::uint32_t s = Rs(state);
      // These conditions must match those in source; if they differed, a vertex colour could be
      // ignored on the faster path.
      return colorVertex && ((s == D3DMCS_COLOR1 && layout.diffuse >= 0) ||
                             (s == D3DMCS_COLOR2 && layout.specular >= 0));
    };
    if (lighting) {
      if (fromVertex(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE) ||
          fromVertex(D3DRENDERSTATE_AMBIENTMATERIALSOURCE) ||
          fromVertex(D3DRENDERSTATE_SPECULARMATERIALSOURCE) ||
          fromVertex(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE))
        return false;
      const D3DCOLORVALUE& cs = material().specular;
      if (states.specularEnable && (cs.r != 0.0f || cs.g != 0.0f || cs.b != 0.0f)) return false;
      for (const CameraLight& l : lights) {
        if (l.type == D3DLIGHT_SPOT) return false;
        VertexLight v;
        v.directional = l.type == D3DLIGHT_DIRECTIONAL;
        v.position[0] = l.position.x;
        v.position[1] = l.position.y;
        v.position[2] = l.position.z;
        v.toLight[0] = l.toLight.x;
        v.toLight[1] = l.toLight.y;
        v.toLight[2] = l.toLight.z;
        v.diffuse[0] = l.diffuse.r;
        v.diffuse[1] = l.diffuse.g;
        v.diffuse[2] = l.diffuse.b;
        v.ambient[0] = l.ambient.r;
        v.ambient[1] = l.ambient.g;
        v.ambient[2] = l.ambient.b;
        v.range = l.range;
        v.att0 = l.att0;
        v.att1 = l.att1;
        v.att2 = l.att2;
        programLights.push_back(v);
      }
      const D3DMATERIAL7& mat = material();
      const float cd[4] = {mat.diffuse.r, mat.diffuse.g, mat.diffuse.b, mat.diffuse.a};
      std::memcpy(program.diffuseMaterial, cd, sizeof(cd));
      const float ca[3] = {mat.ambient.r, mat.ambient.g, mat.ambient.b};
      std::memcpy(program.ambientMaterial, ca, sizeof(ca));
      const float ce[3] = {mat.emissive.r, mat.emissive.g, mat.emissive.b};
      std::memcpy(program.emissiveMaterial, ce, sizeof(ce));
      const float csm[3] = {cs.r, cs.g, cs.b};
      std::memcpy(program.specularMaterial, csm, sizeof(csm));
    }
    program.stride = layout.stride;
    program.normalOffset = layout.normal;
    program.diffuseOffset = layout.diffuse;
    program.specularOffset = layout.specular;
    program.texOffset = texOffset;
    std::memcpy(program.wvp, wvp.m, sizeof(program.wvp));
    std::memcpy(program.worldView, worldView.m, sizeof(program.worldView));
    program.lighting = lighting;
    program.normalize = normalize;
    program.lights = programLights.data();
    program.lightCount = static_cast<int>(programLights.size());
    program.ambient[0] = states.ambient.r;
    program.ambient[1] = states.ambient.g;
    program.ambient[2] = states.ambient.b;
    // Copied in the order of planes_, since bit k of a code must mean plane k whichever path wrote
    // it.
    for (int k = 0; k < kMaxPlanes; ++k) {
      const Plane& pl = planes_[k];
      const float coefficients[5] = {pl.a, pl.b, pl.c, pl.d, pl.e};
      std::memcpy(program.planes[k], coefficients, sizeof(coefficients));
    }
    // The mapping Project uses. A clipped triangle goes through Project while its neighbour may
    // take its positions from the program, so any difference would open a crack between them.
    program.offset[0] = mapping_.offsetX;
    program.offset[1] = mapping_.offsetY;
    program.offset[2] = mapping_.offsetZ;
    program.scale[0] = mapping_.scaleX;
    program.scale[1] = mapping_.scaleY;
    program.scale[2] = mapping_.scaleZ;
    return true;
  }();

  // Each vertex is on its own, so chunks of them can go to several threads.
  const auto vertexRange = [&](std::uint32_t begin, std::uint32_t end) {
    if (useProgram) {
      RunVertexProgram(program, data, begin, end, clip_.data(), screen_.data(), codes_.data());
      for (std::uint32_t i = begin; i < end; ++i) {
        if (codes_[i] == 0) grid_[i] = SnapToGrid(screen_[i]);
      }
      return;
    }
    for (std::uint32_t i = begin; i < end; ++i) {
      const std::uint8_t* v = data + static_cast<std::size_t>(i) * layout.stride;
      const float x = ReadFloat(v), y = ReadFloat(v + 4), z = ReadFloat(v + 8);
      ClipVertex& c = clip_[i];
      for (int k = 0; k < 4; ++k) {
        c.p[k] = x * wvp.m[0][k] + y * wvp.m[1][k] + z * wvp.m[2][k] + wvp.m[3][k];
      }
      if (lighting) {
        // Stays zero when the vertex has no normal; then only ambient and emissive light reach it.
        Vec3 normal;
        if (layout.normal >= 0) {
          normal = TransformDirection(
              worldView, {ReadFloat(v + layout.normal), ReadFloat(v + layout.normal + 4),
                          ReadFloat(v + layout.normal + 8)});
          if (normalize) normal = Normalized(normal);
        }
        LightVertex(lights, states, TransformPoint(worldView, {x, y, z}), normal,
                    source(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, material().diffuse, v),
                    source(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, material().ambient, v),
                    source(D3DRENDERSTATE_SPECULARMATERIALSOURCE, material().specular, v),
                    source(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, material().emissive, v), &c);
      } else {
        ReadVertexColours(v, layout, &c);
      }
      c.u = hasTex ? ReadFloat(v + texOffset) : 0.0f;
      c.v = hasTex ? ReadFloat(v + texOffset + 4) : 0.0f;
      codes_[i] = ClipCode(c);
      if (codes_[i] == 0) {
        screen_[i] = Project(c);
        grid_[i] = SnapToGrid(screen_[i]);
      }
    }
  };
  // Rounds down, so a chunk never has fewer than kVertexChunk vertices, and below 512 everything
  // stays on this thread. 1000 vertices make 3 chunks: 0..333, 333..666 and 666..1000, ends
  // excluded.
  const std::uint32_t chunks = threads > 1 ? count / kVertexChunk : 1;
  if (chunks <= 1) {
    vertexRange(0, count);
    return;
  }
  RunParallel(static_cast<int>(chunks), threads, [&](int chunk) {
    // 64 bits wide because chunk × count can exceed 32 bits. Each range ends where the next
    // begins, so no vertex is missed or done twice.
    const std::uint64_t c = static_cast<std::uint64_t>(chunk);
    vertexRange(static_cast<std::uint32_t>(c * count / chunks),
                static_cast<std::uint32_t>((c + 1) * count / chunks));
  });
}

std::uint32_t SoftwareDevice::ClipCode(const ClipVertex& v) const {
  std::uint32_t code = 0;
  for (int k = 0; k < kMaxPlanes; ++k) {
    // NaN counts as outside, so it is clipped away rather than drawn.
    if (!(planes_[k].Distance(v) >= 0.0f)) code |= 1u << k;
  }
  return code;
}

// Needs w of at least kMinW, which a code of 0 or clipping by the first plane ensures. With offset
// and scale both 320, clip x = 1 at w = 2 lands at 480. Colours and texture coordinates go through
// undivided, with q = 1 / w beside them.
RasterVertex SoftwareDevice::Project(const ClipVertex& c) const {
  RasterVertex r;
  const float q = 1.0f / c.p[3];
  r.x = mapping_.offsetX + mapping_.scaleX * c.p[0] * q;
  r.y = mapping_.offsetY + mapping_.scaleY * c.p[1] * q;
  r.z = mapping_.offsetZ + mapping_.scaleZ * c.p[2] * q;
  r.q = q;
  std::memcpy(r.color, c.color, sizeof(r.color));
  std::memcpy(r.specular, c.specular, sizeof(r.specular));
  r.u = c.u;
  r.v = c.v;
  return r;
}

// Cuts the polygon by one plane at a time, reading one buffer and writing the other. The mask
// names the planes some corner is outside. The others can be skipped, because new corners lie
// between old ones and cannot leave a plane that all of those satisfy. Returns the new corner
// count, 0 when nothing is left.
int SoftwareDevice::ClipPolygon(ClipVertex* polygon, int count, std::uint32_t planes) const {
  ClipVertex buffer[kMaxPolygon];
  ClipVertex* in = polygon;
  ClipVertex* out = buffer;
  for (int k = 0; k < kMaxPlanes && count > 0; ++k) {
    if (!(planes & (1u << k))) continue;
    const Plane& plane = planes_[k];
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& a = in[i];
      const ClipVertex& b = in[(i + 1) % count];
      const float da = plane.Distance(a), db = plane.Distance(b);
      const bool aIn = da >= 0.0f, bIn = db >= 0.0f;
      // Goes round the edges from a to b: an inside corner is kept, and an edge that crosses the
      // plane adds the crossing point. Distances 3 and -1 put it 3 / (3 + 1) = 0.75 of the way
      // along.
      if (aIn) out[n++] = a;
      if (aIn != bIn && n < kMaxPolygon) {
        // Always interpolate from the inside vertex, so a shared edge clips to the same point
        // from both of its triangles.
        out[n++] = aIn ? Lerp(a, b, da / (da - db)) : Lerp(b, a, db / (db - da));
      }
    }
    count = n;
    std::swap(in, out);
  }
  // After an odd number of passes the result is in the local buffer and has to be copied to the
  // caller's.
  if (in != polygon) std::copy(in, in + count, polygon);
  return count;
}

// Draws the corners, the outline or the filled shape, depending on the fill mode. Clipping leaves
// the polygon convex, so a fan about corner 0 covers it: 5 corners make (0, 1, 2), (0, 2, 3) and
// (0, 3, 4).
void SoftwareDevice::FillPolygon(const RasterVertex* poly, int count, const RasterVertex& flat) {
  if (pointFill_) {
    for (int i = 0; i < count; ++i) raster_.Point(poly[i]);
    return;
  }
  if (wireframe_) {
    // The polygon's orientation decides, as one triangle of it would.
    bool culled = true;
    for (int i = 1; i + 1 < count && culled; ++i)
      culled = raster_.Culled(poly[0], poly[i], poly[i + 1]);
    if (culled) return;
    // Only the outer edges are drawn, so the inner lines of the fan do not show.
    for (int i = 0; i < count; ++i) raster_.Line(poly[i], poly[(i + 1) % count], flat);
    return;
  }
  for (int i = 1; i + 1 < count; ++i) raster_.Triangle(poly[0], poly[i], poly[i + 1], flat);
}

// The one-thread path. AssembleTriangle makes the same choices for the threaded path, so a change
// here belongs there too; otherwise a mesh would look different depending on its triangle count.
void SoftwareDevice::DrawTriangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2) {
  const std::uint32_t c0 = codes_[i0], c1 = codes_[i1], c2 = codes_[i2];
  // A shared bit means all three corners are outside the same plane, so nothing can show: codes 8,
  // 24 and 8 share bit 3. Corners outside different planes may still span the view and go on to be
  // clipped.
  if (c0 & c1 & c2) return;
  if ((c0 | c1 | c2) == 0) {
    if (!wireframe_ && !pointFill_) {
      raster_.Triangle(screen_[i0], screen_[i1], screen_[i2], screen_[i0], grid_[i0], grid_[i1],
                       grid_[i2]);
      return;
    }
    const RasterVertex poly[3] = {screen_[i0], screen_[i1], screen_[i2]};
    FillPolygon(poly, 3, poly[0]);
    return;
  }
  ClipVertex polygon[kMaxPolygon] = {clip_[i0], clip_[i1], clip_[i2]};
  const int count = ClipPolygon(polygon, 3, c0 | c1 | c2);
  if (count < 3) return;
  RasterVertex poly[kMaxPolygon];
  for (int i = 0; i < count; ++i) poly[i] = Project(polygon[i]);
  // Taken from the original first corner, since clipping may have removed it from the polygon
  // while flat shading still needs its colour.
  RasterVertex flat = Project(clip_[i0]);
  FillPolygon(poly, count, flat);
}

// Calls emit for each triangle left after clipping, from none up to kMaxPolygon - 2 = 8. It only
// reads the vertex arrays, so several threads can run it at once, each with its own emit.
template <class Emit>
void SoftwareDevice::AssembleTriangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2,
                                      Emit&& emit) const {
  const std::uint32_t c0 = codes_[i0], c1 = codes_[i1], c2 = codes_[i2];
  if (c0 & c1 & c2) return;
  if ((c0 | c1 | c2) == 0) {
    emit(screen_[i0], screen_[i1], screen_[i2], screen_[i0], grid_[i0], grid_[i1], grid_[i2]);
    return;
  }
  ClipVertex polygon[kMaxPolygon] = {clip_[i0], clip_[i1], clip_[i2]};
  const int count = ClipPolygon(polygon, 3, c0 | c1 | c2);
  if (count < 3) return;
  RasterVertex poly[kMaxPolygon];
  for (int i = 0; i < count; ++i) poly[i] = Project(polygon[i]);
  const RasterVertex flat = Project(clip_[i0]);
  for (int i = 1; i + 1 < count; ++i) {
    // Corners made by clipping have no entry in grid_, so they are snapped here.
    emit(poly[0], poly[i], poly[i + 1], flat, SnapToGrid(poly[0]), SnapToGrid(poly[i]),
         SnapToGrid(poly[i + 1]));
  }
}

// Sets up and bins the triangles in parallel, orders the bands by load, then draws the bands in
// parallel. Each step reads what the one before wrote, so it relies on RunParallel returning only
// when all its work is done.
void SoftwareDevice::DrawTrianglesThreaded(std::uint32_t triangleCount,
                                           const TriangleCorners& corners, int threads) {
  const PixelState& st = raster_.state();
  const int left = st.clipLeft, top = st.clipTop;
  if (left >= st.clipRight || top >= st.clipBottom) return;
  const int height = st.clipBottom - top;
  // Four threads want at least 16 bands. 480 rows make only 15 of 32 rows, so 16-row bands are
  // used, 30 in all; 1080 rows make 34 and keep the larger size.
  const int bandRows = (height + kBandRows - 1) / kBandRows < kMinBandsPerThread * threads
                           ? kSmallBandRows
                           : kBandRows;
  const std::size_t bandCount = static_cast<std::size_t>((height + bandRows - 1) / bandRows);
  const std::uint32_t chunkCount = std::clamp<std::uint32_t>(
      triangleCount / kTrianglesPerChunk, 1, static_cast<std::uint32_t>(4 * threads));
  // Grown before the threads start, because a resize could move elements that other threads are
  // using.
  if (chunks_.size() < chunkCount) chunks_.resize(chunkCount);
  if (bins_.size() < chunkCount * bandCount) bins_.resize(chunkCount * bandCount);

  RunParallel(static_cast<int>(chunkCount), threads, [&](int chunk) {
    PreparedChunk& out = chunks_[static_cast<std::size_t>(chunk)];
    // A chunk writes only its own PreparedChunk and its own run of bandCount bins, so no locks are
    // needed.
    std::vector<std::uint32_t>* bins = &bins_[static_cast<std::size_t>(chunk) * bandCount];
    for (std::size_t band = 0; band < bandCount; ++band) bins[band].clear();
    out.count = 0;
    const auto prepare = [&](const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                             const RasterVertex& flat, GridPoint ga, GridPoint gb, GridPoint gc) {
      // An empty vector starts with 64 entries and then more than doubles. The reference p has to
      // be taken after this, since a resize can move the elements.
      if (out.count == out.triangles.size()) out.triangles.resize(out.count * 2 + 64);
      PreparedTriangle& p = out.triangles[out.count];
      // A refused triangle does not raise count, so the next one reuses its slot.
      if (!raster_.Prepare(a, b, c, flat, ga, gb, gc, &p)) return;
      const auto index = static_cast<std::uint32_t>(out.count++);
      // With top = 0 and 32-row bands, a triangle over rows 20 to 70 goes into bands 0, 1 and 2.
      // minY and maxY must lie within the clip rows, or the index would leave this chunk's bins.
      const int last = (p.maxY - top) / bandRows;
      for (int band = (p.minY - top) / bandRows; band <= last; ++band) {
        bins[band].push_back(index);
      }
    };
    const std::uint64_t c = static_cast<std::uint64_t>(chunk);
    const auto begin = static_cast<std::uint32_t>(c * triangleCount / chunkCount);
    const auto end = static_cast<std::uint32_t>((c + 1) * triangleCount / chunkCount);
    for (std::uint32_t t = begin; t < end; ++t) {
      std::uint32_t i0, i1, i2;
      corners(t, &i0, &i1, &i2);
      AssembleTriangle(i0, i1, i2, prepare);
    }
  });

  // The busiest bands first (by triangle count), so that no thread starts a long band when
  // the others are nearly done.
  bandOrder_.resize(bandCount);
  bandLoad_.assign(bandCount, 0);
  for (std::uint32_t chunk = 0; chunk < chunkCount; ++chunk) {
    for (std::size_t band = 0; band < bandCount; ++band) {
      bandLoad_[band] += static_cast<std::uint32_t>(bins_[chunk * bandCount + band].size());
    }
  }
  for (std::size_t band = 0; band < bandCount; ++band) {
    bandOrder_[band] = static_cast<std::uint32_t>(band);
  }
  std::stable_sort(bandOrder_.begin(), bandOrder_.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return bandLoad_[a] > bandLoad_[b]; });
  // Loads fall along bandOrder_, so the first empty band ends the count and bands without
  // triangles are not handed out.
  std::size_t busyBands = 0;
  while (busyBands < bandCount && bandLoad_[bandOrder_[busyBands]] > 0) ++busyBands;

  RunParallel(static_cast<int>(busyBands), threads, [&](int order) {
    const std::uint32_t band = bandOrder_[static_cast<std::size_t>(order)];
    // Bands do not overlap, so no two threads write the same pixel. The last one may be shorter
    // and is cut at the clip limit.
    const int y = top + static_cast<int>(band) * bandRows;
    const int bottom = std::min(y + bandRows, st.clipBottom);
    // Lower chunks hold earlier triangles and each bin lists its own in the order they were added,
    // so this loop keeps submission order. Blending and equal depths depend on it.
    for (std::uint32_t chunk = 0; chunk < chunkCount; ++chunk) {
      const PreparedChunk& in = chunks_[chunk];
      for (const std::uint32_t index : bins_[chunk * bandCount + band]) {
        raster_.Draw(in.triangles[index], left, y, st.clipRight, bottom);
      }
    }
  });
}

// Clips by narrowing the interval t0..t1 along the line instead of building new corners plane by
// plane.
void SoftwareDevice::DrawLine(std::uint32_t i0, std::uint32_t i1, std::uint32_t flatIndex) {
  const std::uint32_t c0 = codes_[i0], c1 = codes_[i1];
  if (c0 & c1) return;
  RasterVertex flat;
  // Read from clip_ because screen_ is not valid for a vertex that needs clipping.
  std::memcpy(flat.color, clip_[flatIndex].color, sizeof(flat.color));
  std::memcpy(flat.specular, clip_[flatIndex].specular, sizeof(flat.specular));
  if ((c0 | c1) == 0) {
    raster_.Line(screen_[i0], screen_[i1], flat);
    return;
  }
  float t0 = 0.0f, t1 = 1.0f;
  const ClipVertex& a = clip_[i0];
  const ClipVertex& b = clip_[i1];
  for (int k = 0; k < kMaxPlanes; ++k) {
    if (!((c0 | c1) & (1u << k))) continue;
    const float da = planes_[k].Distance(a), db = planes_[k].Distance(b);
    if (da < 0.0f && db < 0.0f) return;
    // da = -1 and db = 3 put the crossing at -1 / -4 = 0.25, so t0 rises to it; da = 3 and db = -1
    // put it at 0.75, so t1 falls to it. Once t0 passes t1, no part of the line is inside all the
    // planes.
    if (da < 0.0f) t0 = std::max(t0, da / (da - db));
    if (db < 0.0f) t1 = std::min(t1, da / (da - db));
    if (t0 > t1) return;
  }
  raster_.Line(Project(Lerp(a, b, t0)), Project(Lerp(a, b, t1)), flat);
}

void SoftwareDevice::DrawPoint(std::uint32_t i) {
  if (codes_[i] == 0) raster_.Point(screen_[i]);
}

// Checks the call, sets up mapping, planes and rasterizer, processes every vertex once and then
// draws the primitives from the results.
HRESULT SoftwareDevice::Draw(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                             std::uint32_t vertexCount, const std::uint16_t* indices,
                             std::uint32_t indexCount) {
  if (!inScene()) return D3DERR_SCENE_NOT_IN_SCENE;
  FvfLayout layout;
  if (!DecodeFvf(fvf, &layout)) return D3DERR_INVALIDVERTEXTYPE;
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDPRIMITIVETYPE;
  if (vertexCount > 0 && !vertices) return E_INVALIDARG;
  SoftwareSurface* target = this->target();
  if (target->busy() || (target->depth() && target->depth()->busy())) return DDERR_SURFACEBUSY;
  if (SoftwareSurface* tex = stage(0).texture.get(); tex && tex->busy()) return DDERR_SURFACEBUSY;
  // Placed after the checks, so that an empty call still reports bad arguments, and before the
  // set-up, so that it leaves the surfaces alone.
  if (indexCount == 0 || vertexCount == 0) return S_OK;

  pretransformed_ = layout.pretransformed;
  if (pretransformed_) {
    mapping_ = ScreenMapping{};
  } else {
    const float w = static_cast<float>(viewport().width), h = static_cast<float>(viewport().height);
    // For a 640 × 480 viewport at 0, x / w from -1 to 1 maps to 0..640, and y / w = 1 maps to 240
    // - 240 = 0. The y scale is negative because clip space points up while rows count down.
    mapping_.offsetX = static_cast<float>(viewport().x) + w * 0.5f;
    mapping_.scaleX = w * 0.5f;
    mapping_.offsetY = static_cast<float>(viewport().y) + h * 0.5f;
    mapping_.scaleY = -h * 0.5f;
    mapping_.offsetZ = viewport().minZ;
    mapping_.scaleZ = viewport().maxZ - viewport().minZ;
  }
  // Planes: w > 0 first (the others assume it), then near and far (not for pre-transformed
  // vertices), then the guard band in pixels.
  const float g = kGuardBand;
  // For pre-transformed vertices this turns the near and far planes into zeros; their distance is
  // then 0, which counts as inside, and the loops over the planes need no special case.
  const float off = pretransformed_ ? 1.0f : 0.0f;
  planes_[0] = {0, 0, 0, 1, -kMinW};
  planes_[1] = {0, 0, 1 - off, 0, 0};
  planes_[2] = {0, 0, -1 + off, 1 - off, 0};
  // Left limit: offsetX + scaleX · x / w >= -g, multiplied by w to avoid a divide, which is right
  // only for w > 0. The next three do the same for the right, top and bottom.
  planes_[3] = {mapping_.scaleX, 0, 0, mapping_.offsetX + g, 0};
  planes_[4] = {-mapping_.scaleX, 0, 0, g - mapping_.offsetX, 0};
  planes_[5] = {0, mapping_.scaleY, 0, mapping_.offsetY + g, 0};
  planes_[6] = {0, -mapping_.scaleY, 0, g - mapping_.offsetY, 0};

  // Must come before any drawing; the threaded path also reads its clip limits back from
  // raster_.state().
  raster_.Begin(BuildPixelState());
  const int threads = RasterThreadCount();
  ProcessVertices(layout, static_cast<const std::uint8_t*>(vertices), vertexCount, threads);
  const std::uint32_t fill = Rs(D3DRENDERSTATE_FILLMODE);
  wireframe_ = fill == D3DFILL_WIREFRAME;
  pointFill_ = fill == D3DFILL_POINT;

  auto index = [&](std::uint32_t i) -> std::uint32_t { return indices ? indices[i] : i; };
  std::uint32_t triangleCount = 0;
  TriangleCorners corners;
  // In every other case triangleCount stays 0 and the switch below does the drawing.
  if (threads > 1 && !wireframe_ && !pointFill_) {
    if (type == D3DPT_TRIANGLELIST) {
      // Indices left over after the last whole triangle are dropped: 8 make 2 triangles.
      triangleCount = indexCount / 3;
      corners = [&](std::uint32_t t, std::uint32_t* i0, std::uint32_t* i1, std::uint32_t* i2) {
        *i0 = index(3 * t);
        *i1 = index(3 * t + 1);
        *i2 = index(3 * t + 2);
      };
    } else if (type == D3DPT_TRIANGLESTRIP && indexCount >= 3) {
      triangleCount = indexCount - 2;
      // Odd triangles exchange their last two corners to keep the winding: strip 0, 1, 2, 3 gives
      // (0, 1, 2) and (1, 3, 2). The first corner keeps its place because it supplies the flat
      // colour. The strip case in the switch must use the same order.
      corners = [&](std::uint32_t t, std::uint32_t* i0, std::uint32_t* i1, std::uint32_t* i2) {
        *i0 = index(t);
        *i1 = index(t % 2 == 0 ? t + 1 : t + 2);
        *i2 = index(t % 2 == 0 ? t + 2 : t + 1);
      };
    } else if (type == D3DPT_TRIANGLEFAN && indexCount >= 3) {
      triangleCount = indexCount - 2;
      // The shared corner goes last, so the flat colour comes from corner t + 1 and can change
      // along the fan. Five indices give (1, 2, 0), (2, 3, 0) and (3, 4, 0).
      corners = [&](std::uint32_t t, std::uint32_t* i0, std::uint32_t* i1, std::uint32_t* i2) {
        *i0 = index(t + 1);
        *i1 = index(t + 2);
        *i2 = index(0);
      };
    }
  }
  const bool threaded = triangleCount >= kMinThreadedTriangles;
  if (threaded) DrawTrianglesThreaded(triangleCount, corners, threads);
  // 0 is not a primitive type, so a batch the threads have drawn falls to the default case and is
  // not drawn twice.
  switch (threaded ? 0u : type) {
    case D3DPT_POINTLIST:
      for (std::uint32_t i = 0; i < indexCount; ++i) DrawPoint(index(i));
      break;
    case D3DPT_LINELIST:
      // An odd last index has no partner and is ignored.
      for (std::uint32_t i = 0; i + 1 < indexCount; i += 2)
        DrawLine(index(i), index(i + 1), index(i));
      break;
    case D3DPT_LINESTRIP:
      for (std::uint32_t i = 0; i + 1 < indexCount; ++i) DrawLine(index(i), index(i + 1), index(i));
      break;
    case D3DPT_TRIANGLELIST:
      for (std::uint32_t i = 0; i + 2 < indexCount; i += 3) {
        DrawTriangle(index(i), index(i + 1), index(i + 2));
      }
      break;
    case D3DPT_TRIANGLESTRIP:
      // Every second triangle swaps its first two corners so that all keep the strip's winding;
      // the flat colour stays that of the triangle's first vertex in strip order.
      for (std::uint32_t i = 0; i + 2 < indexCount; ++i) {
        if (i % 2 == 0) {
          DrawTriangle(index(i), index(i + 1), index(i + 2));
        } else {
          DrawTriangle(index(i), index(i + 2), index(i + 1));
        }
      }
      break;
    case D3DPT_TRIANGLEFAN:
      for (std::uint32_t i = 1; i + 1 < indexCount; ++i) {
        DrawTriangle(index(i), index(i + 1), index(0));
      }
      break;
    default:
      break;
  }
  target->Touch();
  if (target->depth()) target->depth()->Touch();
  return S_OK;
}

}  // namespace

// Refuses null arguments, a surface that is not a software surface and one that cannot be rendered
// into, each with its own error. *out is set only on success.
HRESULT CreateSoftwareDevice(const D3DDEVICEDESC7& desc, std::vector<DDPIXELFORMAT> textureFormats,
                             IDirectDrawSurface7* target, Ref<IDirect3DDevice7>* out) {
  if (!target || !out) return E_INVALIDARG;
  SoftwareSurface* s = ToSoftwareSurface(target);
  if (!s) return DDERR_INVALIDPARAMS;
  if (!SoftwareDevice::CanRenderInto(s)) return DDERR_INVALIDCAPS;
  *out = Ref<IDirect3DDevice7>::Adopt(new SoftwareDevice(desc, std::move(textureFormats), s));
  return S_OK;
}

}  // namespace tervalo::gfx
