/*
 * Creates a windowless desktop-GL compatibility context through EGL, gives it an offscreen
 * framebuffer to draw into and reads finished frames back. Create opens the process-wide display,
 * binds desktop GL and tries colour formats, then depth and stencil pairs, until TryFormat makes a
 * context current. ReadCapabilities then resolves the calls beyond GL 1.1 and fills the capability
 * record, and a context without framebuffer objects is dropped. SetSize must follow a successful
 * Create, since it uses the resolved framebuffer calls; ReadFrame reads the target that SetSize
 * built. Destroy removes the target while the context is current, then the context and any
 * pbuffer.
 */
#include "host/gl/gl_context.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/gl/pixel_format_tries.h"

namespace arbor {
namespace {

// Mesa's platforms that need no window system, then whatever is default.
EGLDisplay OpenDisplay() {
  auto get_platform = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // The client extension string is queried without a display; a null result becomes an empty
  // string, so both platform checks fail and only the default display is tried.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  const std::string ext = client ? client : "";
  // The surfaceless platform comes first; if it cannot be initialised, the device platform and
  // then the default display are tried.
  if (get_platform && ext.find("EGL_MESA_platform_surfaceless") != std::string::npos) {
    EGLDisplay d = get_platform(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
  }
  auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  if (get_platform && query_devices && ext.find("EGL_EXT_platform_device") != std::string::npos) {
    // At most four devices are asked for, and the first one whose display initialises is used.
    EGLDeviceEXT devices[4];
    EGLint count = 0;
    if (query_devices(4, devices, &count))
      for (EGLint i = 0; i < count; ++i) {
        EGLDisplay d = get_platform(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
      }
  }
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
  return EGL_NO_DISPLAY;
}

// One display for the process, opened on the first start and kept (as a
// loaded library would be): opening it again costs more than keeping it.
EGLDisplay SharedDisplay(std::string& error) {
  static bool tried = false;
  static EGLDisplay display = EGL_NO_DISPLAY;
  // A failed open is remembered too: later calls do not try again and only report the error.
  if (!tried) {
    tried = true;
    display = OpenDisplay();
  }
  if (display == EGL_NO_DISPLAY) error = "no EGL display could be opened";
  return display;
}

struct ColourSizes {
  int red, green, blue, alpha;
};

// Bits per channel for a colour depth: 16 gives 5, 6 and 5 with no alpha, and any depth not
// listed, such as 32, asks for 8 bits of each channel including alpha.
ColourSizes SizesFor(int bits) {
  switch (bits) {
    case 8: return {3, 3, 2, 0};
    case 16: return {5, 6, 5, 0};
    case 24: return {8, 8, 8, 0};
    default: return {8, 8, 8, 8};
  }
}

template <class F>
void Load(F& f, const char* name) {
  f = reinterpret_cast<F>(eglGetProcAddress(name));
}

// Matches whole names in the space-separated list. Searching "GL_EXT_texture" in
// "GL_EXT_texture_lod_bias GL_EXT_texture" rejects the first hit because '_' follows it, then
// searches again from p + 1 and accepts the second.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

}  // namespace

bool GlContext::TryFormat(EGLDisplay display, int colour_bits, int depth, int stencil) {
  const ColourSizes c = SizesFor(colour_bits);
  const EGLint attributes[] = {EGL_RED_SIZE, c.red, EGL_GREEN_SIZE, c.green, EGL_BLUE_SIZE, c.blue,
                               EGL_ALPHA_SIZE, c.alpha, EGL_DEPTH_SIZE, depth, EGL_STENCIL_SIZE, stencil,
                               EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  // EGL treats the sizes as minimums, so the chosen config may have more bits than were asked for.
  if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) return false;
  const EGLint context_attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                       EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT) return false;
  EGLSurface surface = EGL_NO_SURFACE;
  // The context is first made current with no surface; only if that fails is a 1 x 1 pbuffer made
  // for it. On failure everything made here is released, so the caller can try the next format.
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    const EGLint one[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, one);
    if (surface == EGL_NO_SURFACE || !eglMakeCurrent(display, surface, surface, context)) {
      if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
      eglDestroyContext(display, context);
      return false;
    }
  }
  // The config's actual depth and stencil sizes are kept, because SetSize picks its buffer formats
  // from them.
  EGLint got_depth = 0, got_stencil = 0;
  eglGetConfigAttrib(display, config, EGL_DEPTH_SIZE, &got_depth);
  eglGetConfigAttrib(display, config, EGL_STENCIL_SIZE, &got_stencil);
  // Members are set only on success, so a failed try leaves the object without a context.
  display_ = display;
  context_ = context;
  surface_ = surface;
  depth_bits_ = got_depth;
  stencil_bits_ = got_stencil;
  return true;
}

bool GlContext::Create(std::string& error) {
  // Create may be called again; any earlier context is released first.
  Destroy();
  // Any non-empty value other than "0" turns GL off.
  if (const char* off = std::getenv("ARBOR_NO_GL"); off && *off && std::strcmp(off, "0") != 0) {
    error = "ARBOR_NO_GL is set";
    return false;
  }
  EGLDisplay display = SharedDisplay(error);
  if (display == EGL_NO_DISPLAY) return false;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL has no desktop OpenGL";
    return false;
  }
  bool made = false;
  // The first format that TryFormat accepts ends both loops.
  for (int colour : ColourDepthOrder(kDisplayColourBits)) {
    for (const DepthStencil& ds : DepthStencilOrder(colour))
      if ((made = TryFormat(display, colour, ds.depth, ds.stencil))) break;
    if (made) break;
  }
  if (!made) {
    error = "no OpenGL context of any format";
    return false;
  }
  ReadCapabilities();
  // Drawing only goes to SetSize's framebuffer, so a context without framebuffer objects is
  // destroyed again.
  if (!ext_.HasFramebuffers()) {
    error = "OpenGL without framebuffer objects";
    Destroy();
    return false;
  }
  return true;
}

void GlContext::ReadCapabilities() {
  GlExtensions& e = ext_;
  Load(e.ActiveTexture, "glActiveTexture");
  Load(e.ClientActiveTexture, "glClientActiveTexture");
  Load(e.MultiTexCoord2f, "glMultiTexCoord2f");
  Load(e.GenFramebuffers, "glGenFramebuffers");
  Load(e.DeleteFramebuffers, "glDeleteFramebuffers");
  Load(e.BindFramebuffer, "glBindFramebuffer");
  Load(e.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
  Load(e.CheckFramebufferStatus, "glCheckFramebufferStatus");
  Load(e.GenRenderbuffers, "glGenRenderbuffers");
  Load(e.DeleteRenderbuffers, "glDeleteRenderbuffers");
  Load(e.BindRenderbuffer, "glBindRenderbuffer");
  Load(e.RenderbufferStorage, "glRenderbufferStorage");
  GlCapabilities& c = caps_;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  c.major = 1;
  c.minor = 0;
  // An unreadable version stays 1.0; "2.1 Mesa" gives major 2 and minor 1. The minor-number tests
  // below only matter while major is 1, so 1.2 has vertex arrays but not 1.3.
  if (version) std::sscanf(version, "%d.%d", &c.major, &c.minor);
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  const bool v13 = c.major > 1 || c.minor >= 3;
  c.vertex_arrays = c.major > 1 || c.minor >= 1;
  // Combining needs the multitexture calls to have resolved and either GL 1.3 or both ARB
  // extensions.
  c.combine = e.HasMultitexture() &&
              (v13 || (HasExtension(extensions, "GL_ARB_multitexture") &&
                       HasExtension(extensions, "GL_ARB_texture_env_combine")));
  c.lod_bias = c.major > 1 || c.minor >= 4 || HasExtension(extensions, "GL_EXT_texture_lod_bias");
  // The names resolve whether or not the context has them, so the version
  // or the extension decides.
  if (c.major > 1 || c.minor >= 5) {
    Load(e.GenBuffers, "glGenBuffers");
    Load(e.DeleteBuffers, "glDeleteBuffers");
    Load(e.BindBuffer, "glBindBuffer");
    Load(e.BufferData, "glBufferData");
  } else if (HasExtension(extensions, "GL_ARB_vertex_buffer_object")) {
    Load(e.GenBuffers, "glGenBuffersARB");
    Load(e.DeleteBuffers, "glDeleteBuffersARB");
    Load(e.BindBuffer, "glBindBufferARB");
    Load(e.BufferData, "glBufferDataARB");
  }
  // Below GL 2.0 this stays null, and the shadow volumes are then drawn in two culled passes.
  if (c.major >= 2) Load(e.StencilOpSeparate, "glStencilOpSeparate");
  e.pack_invert = HasExtension(extensions, "GL_MESA_pack_invert");
  GLint units = 1;
  // The unit count is queried only when stages can combine; otherwise it is 1, and any result is
  // clamped to 1 through 8.
  if (c.combine) glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  c.texture_units = std::clamp<int>(units, 1, 8);
  GLint size = 64;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  c.max_texture_size = size;
  // The framebuffer object takes the format's depth and stencil.
  c.stencil_bits = stencil_bits_ > 0 ? 8 : 0;
}

// Needs the context current. Names that are 0 are skipped, and the size is reset so that the next
// SetSize builds the target again.
void GlContext::DropTarget() {
  if (framebuffer_) ext_.DeleteFramebuffers(1, &framebuffer_);
  if (colour_) ext_.DeleteRenderbuffers(1, &colour_);
  if (depth_) ext_.DeleteRenderbuffers(1, &depth_);
  framebuffer_ = colour_ = depth_ = 0;
  width_ = height_ = 0;
}

bool GlContext::SetSize(int width, int height, std::string& error) {
  // A zero or negative size still gets a 1 x 1 target.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (framebuffer_ && width == width_ && height == height_) return true;
  DropTarget();
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_size);
  if (width > max_size || height > max_size) {
    error = "the 3D area is larger than OpenGL can draw";
    return false;
  }
  // Up to 16 pending errors are cleared, so that the check after setup only sees errors raised
  // while building this target.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  ext_.GenFramebuffers(1, &framebuffer_);
  ext_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  ext_.GenRenderbuffers(1, &colour_);
  ext_.BindRenderbuffer(GL_RENDERBUFFER, colour_);
  ext_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  ext_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  ext_.GenRenderbuffers(1, &depth_);
  ext_.BindRenderbuffer(GL_RENDERBUFFER, depth_);
  // With any stencil in the format, one combined depth-stencil buffer is used; otherwise depth is
  // 24 bits when the format had more than 16, and 16 bits when it did not.
  if (stencil_bits_ > 0) {
    ext_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    ext_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  } else {
    ext_.RenderbufferStorage(GL_RENDERBUFFER, depth_bits_ > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, width,
                             height);
    ext_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  // An error or an incomplete framebuffer drops the partly built target.
  if (glGetError() != GL_NO_ERROR || ext_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    DropTarget();
    error = "no framebuffer of the 3D area's size";
    return false;
  }
  width_ = width;
  height_ = height;
  glViewport(0, 0, width, height);
  return true;
}

void GlContext::ReadFrame(std::vector<std::uint8_t>& rgba) {
  // The buffer is width × 4 × height bytes, so 640 × 480 needs 1,228,800. With no target the width
  // is 0, and the call returns an empty buffer.
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  rgba.resize(row * static_cast<std::size_t>(height_));
  if (rgba.empty()) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL counts rows from the bottom: Mesa can hand them over from the top
  // itself, which spares a copy of the frame.
  if (ext_.pack_invert) {
    glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The flag is reset so that later reads return rows in GL's own order.
    glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
    return;
  }
  // rows_ is kept between frames so that its memory is reused. Output row y takes GL row height −
  // 1 − y, so with a height of 480, row 0 comes from row 479.
  rows_.resize(rgba.size());
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows_.data());
  for (int y = 0; y < height_; ++y)
    std::memcpy(rgba.data() + static_cast<std::size_t>(y) * row,
                rows_.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row);
}

bool GlContext::MakeCurrent() {
  return context_ != EGL_NO_CONTEXT && eglMakeCurrent(display_, surface_, surface_, context_);
}

void GlContext::Destroy() {
  if (context_ == EGL_NO_CONTEXT) return;
  // GL names can only be deleted while their context is current.
  if (MakeCurrent()) DropTarget();
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
  if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
  context_ = EGL_NO_CONTEXT;
  surface_ = EGL_NO_SURFACE;
  // The resolved calls are cleared, so the checks such as HasFramebuffers report nothing until the
  // next Create.
  ext_ = GlExtensions{};
}

}  // namespace arbor
