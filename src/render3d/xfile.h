// 3D models in the .x format (text, binary or compressed): every frame
// becomes an object with its transform, every mesh an object with its
// vertices, triangles, normals, texture coordinates, colours, material and
// texture. The input is untrusted: damaged data loads as far as it goes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "values/text.h"

namespace arbor {

// Builds the objects of a model under a new root object, which becomes the
// current object; its index, or -1 when no object can be made. Texture
// file names without a directory are taken from `directory` (a Windows
// path in the program's code page; empty: the current directory).
std::int32_t LoadModel(std::span<const std::uint8_t> bytes, std::string_view directory);

// The same from a file named by a Windows path. A file that cannot be read
// whole, or of 10 bytes or fewer, gives a new empty object (current) and
// sets the file error flag.
std::int32_t LoadModelFile(const Text& name);

}  // namespace arbor
