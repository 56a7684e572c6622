// arbor-gl.so: the 3D scene's back-end on EGL and OpenGL.
#include "host/gl/gl_backend.h"
#include "host/modules/module_entries.h"

extern "C" __attribute__((visibility("default"))) arbor::RendererOps* arbor_gl_create(arbor::Host& host) {
  return new arbor::GlBackend(host);
}
