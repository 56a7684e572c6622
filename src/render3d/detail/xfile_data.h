// The model loader's insides: the token reader of text and binary models,
// the flat list of data objects the parser makes, and the decompression of
// compressed models. Every count and index in a model is untrusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render3d/mesh.h"

namespace arbor::xfile {

// The template names the parser knows, in this order; kTemplateKeyword is
// the "template" keyword, kUnknown every other word.
enum Type : int {
  kHeader, kVector, kCoords2d, kQuaternion, kMatrix4x4, kColorRGBA, kColorRGB, kIndexedColor, kBoolean,
  kBoolean2d, kMaterial, kTextureFilename, kMeshFace, kMeshFaceWraps, kMeshTextureCoords, kMeshNormals,
  kMeshVertexColors, kMeshMaterialList, kMesh, kFrameTransformMatrix, kFrame, kFloatKeys, kTimedFloatKeys,
  kAnimationKey, kAnimationOptions, kAnimation, kAnimationSet, kPatch, kPatchMesh, kVertexDuplicationIndices,
  kXSkinMeshHeader, kSkinWeights, kTemplateKeyword, kUnknown
};
// Case does not matter.
Type TypeOfWord(std::string_view word);

struct VertexColour {
  std::uint32_t vertex = 0;
  float r = 1, g = 1, b = 1, a = 1;
};

// One data object of the model, in parse order; its nested objects follow
// it with a greater depth.
struct DataObject {
  Type type = kUnknown;
  int depth = 0;
  std::string name;
  std::string texture;    // TextureFilename
  std::string reference;  // Animation: the frame it animates
  // The simple templates' values as read: Vector 3, Coords2d 2, Quaternion 4,
  // the matrices 16, colours 4 or 3, IndexedColor 5, Header 3, booleans 1 or
  // 2; Material: face colour (4), power, specular (3), emissive (3).
  std::vector<float> values;
  // Mesh: vertices and triangles; MeshNormals: normals and normal triangles.
  std::vector<Vec3f> vertices;
  std::vector<Face> faces;
  std::vector<std::uint32_t> face_triangles;  // triangles made of each input face
  std::vector<Vec2f> tex_coords;
  std::vector<VertexColour> colours;
  // MeshMaterialList: the material of each face; MeshFace, MeshFaceWraps:
  // their integers.
  std::vector<std::uint32_t> indices;
  std::uint32_t material_count = 0;

  // What a copy costs, in values.
  std::size_t Cost() const;
};

using DataList = std::vector<DataObject>;

enum class Encoding { Text, Binary };

// The header: "xof", version, format word, float size. Without "xof" the
// whole input is text with 4-byte floats.
struct Header {
  Encoding encoding = Encoding::Text;
  bool compressed = false;
  int float_bytes = 4;
  std::size_t body = 0;  // where the tokens start
};
Header ReadHeader(std::span<const std::uint8_t> input);

// The body of a compressed model (MSZIP blocks after the header); false when
// it is damaged. `out` never grows past what the input could inflate to.
bool InflateBody(std::span<const std::uint8_t> input, std::size_t body, std::vector<std::uint8_t>& out);

enum class Token { End, Name, String, Number, Open, Close, Separator, Guid, Other };

// Tokens of either encoding. Numbers come one at a time, whether they
// stand alone or in the lists of the binary form.
class Lexer {
 public:
  Lexer(std::span<const std::uint8_t> bytes, Encoding encoding, int float_bytes);

  Token Peek();
  void Skip();  // the peeked token
  // Consume the next token when it is of that kind.
  bool Name(std::string& out);
  bool String(std::string& out);  // a quoted string (or a bare name in text)
  bool Open();
  bool Close();
  // The next number, separators before it skipped; false (nothing consumed
  // but separators) when something else comes.
  bool Int(std::uint32_t& out);
  bool Float(float& out);
  // Bytes not read yet: no count may promise more items than this.
  std::size_t Remaining() const { return bytes_.size() - pos_; }

 private:
  Token PeekText();
  Token PeekBinary();
  bool ReadU16(std::uint16_t& v);
  bool ReadU32(std::uint32_t& v);
  // A 32-bit count and that many bytes (a binary name or string); at a
  // count past the end the input ends.
  bool CountedBytes(std::string& out);
  bool ReadBinaryNumber(double& out);
  std::string_view TextRun(std::size_t start) const;
  bool TextNumber(bool integer, double& out);
  void SkipSeparators();

  std::span<const std::uint8_t> bytes_;
  Encoding encoding_;
  int float_bytes_;
  std::size_t pos_ = 0;
  // The binary list being read: values left and whether they are floats.
  std::size_t list_left_ = 0;
  bool list_floats_ = false;
};

inline constexpr int kMaxDepth = 256;

// The whole model as a flat list. Copies made by references are bounded by
// the input's size.
DataList ParseModel(std::span<const std::uint8_t> input);

// For the scene: where each object's nested objects end.
std::vector<std::size_t> SubtreeEnds(const DataList& list);

// A mesh object's arrays and its material, made from a Mesh and the objects
// nested in it.
struct MeshMaterial {
  std::uint32_t diffuse = 0xFFFFFF, specular = 0, emissive = 0;  // ColourNumbers
  double power = 0;
};
struct ConvertedMesh {
  MeshData data;
  bool has_material = false;  // one material for all faces
  MeshMaterial material;
  std::string texture;  // the file name of the (first) material's texture
};
// False when the mesh has no geometry.
bool ConvertMesh(const DataList& list, const std::vector<std::size_t>& ends, std::size_t mesh, ConvertedMesh& out);

}  // namespace arbor::xfile
