// A printed page as a PDF file and a screenshot as a PNG file through
// cairo: what arbor-print.so provides behind WritePrintedPage and
// WriteScreenPng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace arbor::pdf {

bool WritePrintedPage(const PrintRequest& request, const std::string& path);
bool WriteScreenPng(const std::vector<std::uint32_t>& pixels, int width, int height, const std::string& path,
                    std::string& error);

}  // namespace arbor::pdf
