// The player's side of text drawing, printing, screenshots and 3D: each call goes to its
// module, loaded on first use; without it, nothing is drawn or printed.
#include "host/fonts/font_families.h"
#include "host/fonts/text_render.h"
#include "host/headless/print_pdf.h"
#include "host/modules/module_entries.h"
#include "host/modules/module_loader.h"
#include "host/modules/module_versions.h"
#include "host/modules/scene_backend.h"
#include "render3d/renderer_ops.h"

namespace arbor {

// The static lookup runs once, on the first call, and keeps a null result. On failure `out` is
// reset to an empty mask.
bool RenderTextLine(const FontRequest& font, const std::string& text_utf8, TextMask& out) {
  static auto* render = ModuleFunction<ArborTextRender>("text", "arbor_text_render", "text drawing");
  if (!render) {
    out = TextMask{};
    return false;
  }
  return render(font, text_utf8, out);
}

std::vector<std::string> InstalledFontFamilies() {
  static auto* families = ModuleFunction<ArborTextFamilies>("text", "arbor_text_families", "text drawing");
  return families ? families() : std::vector<std::string>{};
}

bool WritePrintedPage(const PrintRequest& request, const std::string& path) {
  static auto* print = ModuleFunction<ArborPrintPage>("print", "arbor_print_page", "printing");
  return print && print(request, path);
}

bool WriteScreenPng(const std::vector<std::uint32_t>& pixels, int width, int height, const std::string& path,
                    std::string& error) {
  // No feature is given, so nothing goes to standard error; the caller gets the loader's reason in
  // `error`, including "arbor-print.so has no arbor_print_png" when the entry is missing.
  static auto* png = ModuleFunction<ArborPrintPng>("print", "arbor_print_png");
  if (!png) {
    error = ModuleError("print");
    return false;
  }
  return png(pixels, width, height, path, error);
}

// The unique_ptr takes ownership of the back-end; it is null when the module or its entry is
// missing.
std::unique_ptr<RendererOps> CreateGlSceneBackend(Host& host) {
  static auto* create = ModuleFunction<ArborGlCreate>("gl", "arbor_gl_create", "3D");
  return std::unique_ptr<RendererOps>(create ? create(host) : nullptr);
}

// Looks up its entries on each call; modules already tried are reused. The parts are joined in the
// order desktop, text, synthesizer, and each missing one is replaced by its libraries' names with
// the loader's reason in parentheses.
std::string ModuleLibraryVersions() {
  std::string text;
  if (auto* desktop = ModuleFunction<ArborDesktopVersion>("desktop", "arbor_desktop_version"))
    text = desktop();
  else
    text = "GTK and SDL (" + ModuleError("desktop") + ")";
  if (auto* fonts = ModuleFunction<ArborTextVersion>("text", "arbor_text_version"))
    text += ", " + fonts();
  else
    text += ", cairo and Pango (" + ModuleError("text") + ")";
  return text + ", " + LazySynth::Version();
}

}  // namespace arbor
