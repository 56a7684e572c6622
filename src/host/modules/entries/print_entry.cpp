// arbor-print.so: printed pages (PDF) and screenshots (PNG) through cairo.
#include "host/modules/module_entries.h"
#include "host/print/pdf_page.h"

// Exported for dlsym; forwards to the cairo PDF writer and returns whether the page was written.
extern "C" __attribute__((visibility("default"))) bool arbor_print_page(const arbor::PrintRequest& request,
                                                                        const std::string& path) {
  return arbor::pdf::WritePrintedPage(request, path);
}

// Forwards to the cairo PNG writer, which reports failure through its result and leaves a reason
// in `error`.
extern "C" __attribute__((visibility("default"))) bool arbor_print_png(const std::vector<std::uint32_t>& pixels,
                                                                       int width, int height,
                                                                       const std::string& path, std::string& error) {
  return arbor::pdf::WriteScreenPng(pixels, width, height, path, error);
}
