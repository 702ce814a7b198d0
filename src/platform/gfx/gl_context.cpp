/*
 * Opens an OpenGL 3.3 core context in one of two ways behind the same GlContext interface.
 * CreateGlContext picks EglContext or QtContext and calls its Open, which acquires what it needs
 * step by step, makes the context current, checks the version it got and only then reads the
 * driver's strings. A step that fails stores its reason and returns false, and the half-opened
 * object is destroyed, so each destructor has to cope with whatever point Open had reached.
 */
#include "platform/gfx/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace tervalo::gfx {

// glGetString returns null when it fails, and a std::string must not be assigned from null, hence
// the fall-back to empty text. Open calls this after MakeCurrent.
void GlContext::ReadStrings() {
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  renderer_ = r ? r : "";
  version_ = v ? v : "";
}

namespace {

// Asks the current context, so one must be current. The minor number counts only when major is 3:
// 3.2 fails, 3.3 and 4.0 pass.
bool AtLeast33() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major > 3 || (major == 3 && minor >= 3);
}

class EglContext final : public GlContext {
 public:
  ~EglContext() override {
    if (display_ != EGL_NO_DISPLAY) {
      // Released first, because EGL puts off destroying a context while it is still current on a
      // thread.
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
      // The display stays initialised: EGL displays are shared per process, and terminating
      // one under another user's context would pull it away.
    }
  }

  bool Open(std::string* why) {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return Fail(why, "EGL has no platform displays");
    display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY) return Fail(why, "no surfaceless EGL display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display_, &major, &minor)) {
      // Forgets the display, so that the destructor makes no calls on one that was not
      // initialised.
      display_ = EGL_NO_DISPLAY;
      return Fail(why, "the surfaceless EGL display cannot be initialised");
    }
    // EGL starts out bound to OpenGL ES, so this has to come before eglCreateContext for the
    // attributes to ask for desktop GL.
    if (!eglBindAPI(EGL_OPENGL_API)) return Fail(why, "EGL offers no desktop OpenGL");
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    // No config is chosen because there is no EGL surface for it to match; MakeCurrent binds the
    // context with EGL_NO_SURFACE.
    context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context_ == EGL_NO_CONTEXT) return Fail(why, "no OpenGL 3.3 core context through EGL");
    if (!MakeCurrent()) return Fail(why, "the EGL context cannot be made current");
    if (!AtLeast33()) return Fail(why, "the EGL context is older than OpenGL 3.3");
    ReadStrings();
    return true;
  }

  bool MakeCurrent() override {
    if (eglGetCurrentContext() == context_) return true;
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
  }

 private:
  static bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

class QtContext final : public GlContext {
 public:
  ~QtContext() override {
    // Runs before the members are destroyed: surface_ is declared last and so goes first, and the
    // context must no longer be current on it.
    if (context_.isValid()) context_.doneCurrent();
  }

  bool Open(std::string* why) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      return Fail(why, "no window system (no QGuiApplication)");
    }
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    context_.setFormat(format);
    if (!context_.create()) return Fail(why, "the window system gives no OpenGL context");
    // Takes the format the context really got, which may differ from the requested one, so that
    // the surface suits the context.
    surface_.setFormat(context_.format());
    surface_.create();
    if (!surface_.isValid()) return Fail(why, "the window system gives no offscreen surface");
    if (!MakeCurrent()) return Fail(why, "the OpenGL context cannot be made current");
    // create() can succeed with a lower version than the format asks for.
    if (!AtLeast33()) return Fail(why, "the window system's OpenGL is older than 3.3");
    ReadStrings();
    return true;
  }

  bool MakeCurrent() override {
    if (QOpenGLContext::currentContext() == &context_) return true;
    return context_.makeCurrent(&surface_);
  }

 private:
  static bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
  }

  QOpenGLContext context_;
  QOffscreenSurface surface_;
};

}  // namespace

std::unique_ptr<GlContext> CreateGlContext(GlContextSource source, std::string* why) {
  if (source == GlContextSource::kSurfaceless) {
    auto c = std::make_unique<EglContext>();
    if (!c->Open(why)) return nullptr;
    return c;
  }
  auto c = std::make_unique<QtContext>();
  if (!c->Open(why)) return nullptr;
  return c;
}

}  // namespace tervalo::gfx
