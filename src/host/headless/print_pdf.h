// Headless printing: each printed page becomes a PDF file, so that what a
// program prints can be looked at and tested without a printer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace arbor {

// An A4 portrait page at 300 dots per inch, in device pixels.
inline constexpr int kHeadlessPageWidth = 2480;
inline constexpr int kHeadlessPageHeight = 3508;

// Writes the page to `path`; false when the file cannot be written.
bool WritePrintedPage(const PrintRequest& request, const std::string& path);

// Writes 0x00RRGGBB pixels, `width` a row, as a PNG file; false with the
// reason when it cannot.
bool WriteScreenPng(const std::vector<std::uint32_t>& pixels, int width, int height, const std::string& path,
                    std::string& error);

}  // namespace arbor
