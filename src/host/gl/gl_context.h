// A desktop-GL compatibility context from EGL with no window (Mesa's
// surfaceless or device platform), drawing into a framebuffer object of
// the 3D area's size whose pixels are read back for the host to show.
#pragma once

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/gl/gl_profile.h"

namespace arbor {

// The calls beyond GL 1.1, looked up by name; null when the context lacks
// them. (The multitexture types are the ARB ones: gl.h declares 1.3 itself.)
struct GlExtensions {
  PFNGLACTIVETEXTUREARBPROC ActiveTexture = nullptr;
  PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
  PFNGLMULTITEXCOORD2FARBPROC MultiTexCoord2f = nullptr;
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
  // Buffer objects (1.5 or ARB_vertex_buffer_object).
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  // Stencil operations per face (2.0).
  PFNGLSTENCILOPSEPARATEPROC StencilOpSeparate = nullptr;
  // Read-back rows from the top (MESA_pack_invert).
  bool pack_invert = false;
  bool HasFramebuffers() const {
    return GenFramebuffers && DeleteFramebuffers && BindFramebuffer && FramebufferRenderbuffer &&
           CheckFramebufferStatus && GenRenderbuffers && DeleteRenderbuffers && BindRenderbuffer && RenderbufferStorage;
  }
  bool HasMultitexture() const { return ActiveTexture && ClientActiveTexture && MultiTexCoord2f; }
  bool HasBuffers() const { return GenBuffers && DeleteBuffers && BindBuffer && BufferData; }
};

class GlContext {
 public:
  GlContext() = default;
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;
  ~GlContext() { Destroy(); }

  // Makes the context current, trying the framebuffer formats in order;
  // false with the reason.
  bool Create(std::string& error);
  void Destroy();
  bool MakeCurrent();
  // The offscreen target, made again when the size changes. False when it
  // cannot be made (too large, out of memory).
  bool SetSize(int width, int height, std::string& error);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The frame as RGBA rows from the top.
  void ReadFrame(std::vector<std::uint8_t>& rgba);

  const GlCapabilities& Capabilities() const { return caps_; }
  const GlExtensions& Ext() const { return ext_; }

 private:
  bool TryFormat(EGLDisplay display, int colour_bits, int depth, int stencil);
  void ReadCapabilities();
  void DropTarget();

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;  // a 1 x 1 pbuffer where surfaceless is missing
  int depth_bits_ = 0, stencil_bits_ = 0;
  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
  GlCapabilities caps_;
  GlExtensions ext_;
  std::vector<std::uint8_t> rows_;
};

}  // namespace arbor
