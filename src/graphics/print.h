// Printing a picture on one page, scaled by quarters of a device pixel and
// centred across the page.
#pragma once

#include "host/host.h"

namespace arbor {

// The printed rectangle of a width x height picture on a page of the given
// device size: the largest scale k (in quarters) that fits 95 % of the page.
PrintRect PlacePrint(int page_width, int page_height, int width, int height);

void PrintPictureCommand();
std::uint8_t PrintPictureFunction();

}  // namespace arbor
