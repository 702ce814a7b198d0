// An OpenGL 3.3 core context for the hardware device, made either through Qt (a window system
// with a GL driver: needs a QGuiApplication) or through EGL on Mesa's surfaceless platform (no
// window system at all). The device renders into framebuffer objects, so neither needs a window.
#pragma once

#include <memory>
#include <string>

namespace tervalo::gfx {

enum class GlContextSource {
  kWindowSystem,  // QOpenGLContext on a QOffscreenSurface of the running QGuiApplication
  kSurfaceless,   // EGL_PLATFORM_SURFACELESS_MESA
};

class GlContext {
 public:
  virtual ~GlContext() = default;
  // Makes the context current on this thread; false when that fails.
  virtual bool MakeCurrent() = 0;
  // GL_RENDERER and GL_VERSION as the driver reports them.
  const std::string& renderer() const { return renderer_; }
  const std::string& version() const { return version_; }

 protected:
  // Reads the strings of the current context.
  void ReadStrings();

 private:
  std::string renderer_;
  std::string version_;
};

// A current context of at least GL 3.3 core, or null with *why saying what failed (no display,
// no driver, a version too old). Never throws.
std::unique_ptr<GlContext> CreateGlContext(GlContextSource source, std::string* why);

}  // namespace tervalo::gfx
