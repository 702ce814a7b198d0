// The comparison: the benchmark torus through Mesa's software OpenGL (llvmpipe) with legacy
// fixed-function GL on an EGL pbuffer, as many rasterizer threads (LP_NUM_THREADS) as the
// software device gets, the same mesh, texture, light and states. glFinish ends every frame so
// the time includes the pixels.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "torus_scene.h"

namespace tervalo::bench {
namespace {

// Renders the torus offscreen through EGL and fixed-function GL, and times it as a benchmark. The
// constructor brings up display, pbuffer and context in turn, then SetupState loads all the GL
// state once, so that Frame only clears, draws and waits. If a step fails, the constructor stops
// with error_ set and ok_ false, and the benchmark skips the run before any drawing. The context
// is current on the constructing thread, so drawing, Coverage and destruction belong on that
// thread too.
class LlvmpipeScene {
 public:
  explicit LlvmpipeScene(TorusSize size) : size_(size), mesh_(MakeTorus(size.triangles)) {
    // Mesa reads these when the display is initialised.
    setenv("LP_NUM_THREADS", std::to_string(size.threads).c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
      error_ = "no EGL display";
      return;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    24,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    // The call can succeed with no matching config, which leaves config unset, so the count is
    // tested as well.
    if (!eglChooseConfig(display_, configAttribs, &config, 1, &count) || count < 1) {
      error_ = "no pbuffer config";
      return;
    }
    const EGLint pbufferAttribs[] = {EGL_WIDTH, size_.width, EGL_HEIGHT, size_.height, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, pbufferAttribs);
    // EGL's default API is OpenGL ES; desktop OpenGL has to be bound before eglCreateContext for
    // the legacy calls to work.
    if (surface_ == EGL_NO_SURFACE || !eglBindAPI(EGL_OPENGL_API)) {
      error_ = "no pbuffer";
      return;
    }
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, surface_, surface_, context_)) {
      error_ = "no OpenGL context";
      return;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = renderer ? renderer : "?";
    SetupState();
    ok_ = true;
  }

  ~LlvmpipeScene() {
    if (display_ != EGL_NO_DISPLAY) {
      // Deleting the texture needs the context still current, so it comes before the unbinding.
      // texture_ is nonzero only once SetupState has run.
      if (texture_) glDeleteTextures(1, &texture_);
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
      if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
      eglTerminate(display_);
    }
  }

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const std::string& renderer() const { return renderer_; }
  // The mesh's real count, which can miss the requested one: for 1000, minor is 16 and major 31,
  // giving 992 triangles.
  std::size_t triangles() const { return mesh_.indices.size() / 3; }

  void Frame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The 16-bit indices suffice for the largest benchmark mesh: 100000 triangles give 316 × 158
    // segments, so 317 × 159 = 50403 vertices, below 65536.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh_.indices.size()), GL_UNSIGNED_SHORT,
                   mesh_.indices.data());
    glFinish();
  }

  // The share of the target the torus covers (on a magenta background no pixel of it has).
  double Coverage() {
    // Magenta is a sure marker because the texture's blue is at most 128 and lighting, clamped to
    // 1, can't raise it to 255.
    glClearColor(1, 0, 1, 1);
    Frame();
    // Affects only later clears, so the magenta picture stays readable while following frames get
    // white again.
    glClearColor(1, 1, 1, 1);
    std::vector<unsigned char> rgba(static_cast<std::size_t>(size_.width) * size_.height * 4);
    glReadPixels(0, 0, size_.width, size_.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::size_t covered = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      covered += !(rgba[i] == 255 && rgba[i + 1] == 0 && rgba[i + 2] == 255);
    }
    return static_cast<double>(covered) / (static_cast<double>(rgba.size()) / 4);
  }

 private:
  void SetupState() {
    glViewport(0, 0, size_.width, size_.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Half the near plane's height: tan 30° × 1 is about 0.577, and at 640 × 480 right becomes
    // about 0.770.
    const double top = kNear * std::tan(kFieldOfView / 2);
    const double right = top * size_.width / size_.height;
    glFrustum(-right, right, -top, top, kNear, kFar);
    // The scene is given with z forward; GL looks down -z, so the eye space flips z.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(1, 1, -1);
    const GLfloat lightPos[4] = {kLight[0], kLight[1], kLight[2], 1};
    const GLfloat white[4] = {1, 1, 1, 1}, half[4] = {0.5f, 0.5f, 0.5f, 1}, black[4] = {0, 0, 0, 1};
    // GL transforms the position by the modelview current at this call. Set after the flip but
    // before the world matrix, the light stays fixed to the camera; (2, 3, -1) is stored as (2, 3,
    // 1).
    glLightfv(GL_LIGHT0, GL_POSITION, lightPos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, half);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0f);
    // Replaces GL's default global ambient of 0.2, which would otherwise brighten the picture
    // beyond the light's own half ambient.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    float worldView[16];
    TorusWorldView(worldView);
    glMultMatrixf(worldView);  // row vectors, row-major = GL's column-major layout

    std::vector<std::uint16_t> texels565;
    for (std::uint32_t c : MakeTorusTexture()) {
      // Packs 8-bit channels into 5-6-5 and drops alpha: (240, 200, 64) becomes 30, 50, 8, or
      // 0xF648.
      texels565.push_back(static_cast<std::uint16_t>(
          (((c >> 16) & 0xFF) >> 3) << 11 | (((c >> 8) & 0xFF) >> 2) << 5 | ((c & 0xFF) >> 3)));
    }
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kTextureSize, kTextureSize, 0, GL_RGB,
                 GL_UNSIGNED_SHORT_5_6_5, texels565.data());
    // The default minifying filter wants mipmaps; with only level 0 loaded the texture would be
    // incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Front faces run clockwise on the y-down screen, counter-clockwise on GL's y-up window.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glShadeModel(GL_SMOOTH);
    glClearColor(1, 1, 1, 1);
    glClearDepth(1.0);

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // GL keeps these addresses and reads the vertices at each draw, so mesh_.vertices must not be
    // resized or freed while frames are drawn.
    const TorusVertex* v = mesh_.vertices.data();
    glVertexPointer(3, GL_FLOAT, sizeof(TorusVertex), &v->x);
    // The modelview only rotates, moves and mirrors, so the unit normals keep their length and
    // GL_NORMALIZE isn't needed.
    glNormalPointer(GL_FLOAT, sizeof(TorusVertex), &v->nx);
    glTexCoordPointer(2, GL_FLOAT, sizeof(TorusVertex), &v->u);
  }

  // The empty handles let the destructor release just what a partly failed constructor created.
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint texture_ = 0;
  TorusSize size_;
  TorusMesh mesh_;
  bool ok_ = false;
  std::string error_;
  std::string renderer_;
};

void BM_LlvmpipeTorus(benchmark::State& state) {
  LlvmpipeScene s(SizeOf(state.range(0), state.range(1), state.range(2), state.range(3)));
  if (!s.ok()) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  for (auto _ : state) s.Frame();
  // The count per frame is multiplied by the iterations and divided by the time: 992 triangles at
  // 2 ms a frame give 496000 a second.
  state.counters["triangles_per_s"] = benchmark::Counter(
      static_cast<double>(s.triangles()), benchmark::Counter::kIsIterationInvariantRate);
  // Draws one more frame, after the loop so that neither it nor the readback is timed.
  state.counters["coverage"] = s.Coverage();
  state.SetLabel(s.renderer() + ", LP_NUM_THREADS=" + std::to_string(state.range(3)));
}
// Wall time is used because rasterizing runs on llvmpipe's own threads, which the calling thread's
// CPU time leaves out.
BENCHMARK(BM_LlvmpipeTorus)
    ->Apply(ApplyTorusSizes<benchmark::internal::Benchmark>)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tervalo::bench
