// The model loader: text, binary and compressed models, fanned faces,
// references, materials, normals, colours, frame transforms, files, and
// damaged input that must stay bounded.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>

#include "graphics/image_files.h"
#include "render3d/scene.h"
#include "render3d/xfile.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "system/files.h"
#include "system/paths.h"

namespace arbor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies each character as one byte, so text literals can be passed where bytes are expected.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A triangle and a quad (the quad's last index equal to the vertex count).
constexpr std::string_view kFanMesh = R"(xof 0303txt 0032
// a comment
Mesh Fan {
  5;
  0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;, 2.0;2.0;0.0;;
  2;
  3;0,1,4;,
  4;0,1,2,5;;
  MeshTextureCoords { 5; 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;, 0.5;0.5;; }
}
)";

// A unit quad of two faces sharing vertices 0 and 2.
constexpr std::string_view kQuad = "4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;;";

// Each test starts from a reset scene. The helpers read objects by index, parse text with default
// options, list children in link order, and gather per-corner values.
class XFile : public ::testing::Test {
 protected:
  void SetUp() override { ResetScene(); }
  void TearDown() override { ShutDownScene(); }

  static SceneObject& At(std::int32_t i) { return g_scene.objects[static_cast<std::size_t>(i)]; }
  static std::int32_t Load(std::string_view text) { return LoadModel(B(text), {}); }
  static std::vector<std::int32_t> Children(std::int32_t parent) {
    std::vector<std::int32_t> out;
    for (std::int32_t c = At(parent).first_child; c >= 0; c = At(c).next_sibling) out.push_back(c);
    return out;
  }
  // Returns an empty list for an object without a mesh, so tests can compare faces without
  // dereferencing null.
  static std::vector<Face> Faces(std::int32_t i) { return At(i).mesh ? At(i).mesh->faces : std::vector<Face>{}; }
  // The value of each triangle corner through its vertex.
  template <class T>
  static std::vector<T> Corners(const std::vector<T>& values, const MeshData& m) {
    // Emits a, b and c for each face, three values per face in face order. values must have an
    // entry for every vertex index that is used.
    std::vector<T> out;
    for (const Face& f : m.faces)
      for (std::uint32_t v : {f.a, f.b, f.c}) out.push_back(values[v]);
    return out;
  }
};

// The quad 0,1,2,5 is fanned from its first corner into (0,1,2) and (0,2,5). Index 5 equals the
// vertex count of 5, so it becomes 0, giving (0,2,0). The radius √8 comes from vertex (2,2,0).
TEST_F(XFile, TextFacesAreFannedAndBadIndicesBecomeZero) {
  const std::int32_t root = Load(kFanMesh);
  ASSERT_GE(root, 0);
  EXPECT_EQ(g_scene.settings.current, root);
  // Without frames the first mesh is the root itself.
  EXPECT_EQ(At(root).kind, kKindMesh);
  EXPECT_EQ(Faces(root), (std::vector<Face>{{0, 1, 4}, {0, 1, 2}, {0, 2, 0}}));
  const MeshData& m = *At(root).mesh;
  EXPECT_EQ(m.positions[4], (Vec3f{2, 2, 0}));
  EXPECT_EQ(m.tex_coords[0][2], (Vec2f{1, 1}));
  EXPECT_EQ(m.normals.size(), 5u);
  // Vertex 1 lies only on faces in the z = 0 plane, so its computed normal is +Z.
  EXPECT_NEAR(m.normals[1].z, 1.0, 1e-6);  // computed from the faces
  EXPECT_NEAR(At(root).bounding_radius, std::sqrt(8.0), 1e-6);
}

TEST_F(XFile, WithoutHeaderTheInputIsTextAndCaseDoesNotMatter) {
  const std::int32_t root = Load("mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }");
  EXPECT_EQ(Faces(root), (std::vector<Face>{{0, 1, 2}}));
}

// Binary tokens: names, braces, and lists of integers and of floats.
struct BinaryModel {
  Bytes b;
  int float_bytes;
  explicit BinaryModel(int fb) : float_bytes(fb) {
    const std::string h = fb == 8 ? "xof 0303bin 0064" : "xof 0303bin 0032";
    b.assign(h.begin(), h.end());
  }
  // Little-endian: low byte first, and U32 writes its low half first.
  void U16(std::uint32_t v) { b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF); }
  void U32(std::uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  void Name(std::string_view s) {
    U16(1), U32(static_cast<std::uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  void Ints(std::initializer_list<std::uint32_t> v) {
    U16(6), U32(static_cast<std::uint32_t>(v.size()));
    for (std::uint32_t x : v) U32(x);
  }
  void Floats(std::initializer_list<double> v) {
    U16(7), U32(static_cast<std::uint32_t>(v.size()));
    for (double x : v) {
      std::uint8_t raw[8];
      const float f = static_cast<float>(x);
      // With 8-byte floats the double is stored as given; with 4-byte floats it is narrowed to
      // float first.
      if (float_bytes == 8) std::memcpy(raw, &x, 8); else std::memcpy(raw, &f, 4);
      b.insert(b.end(), raw, raw + float_bytes);
    }
  }
};

// Each pass builds a mesh named Tri with three vertices, a face (0,1,2) and one vertex colour for
// vertex 1. The scene is reset before the next float size.
TEST_F(XFile, BinaryModelsInBothFloatSizes) {
  for (int fb : {4, 8}) {
    SCOPED_TRACE(fb);
    BinaryModel x(fb);
    x.Name("Mesh"), x.Name("Tri"), x.U16(10);
    x.Ints({3});
    x.Floats({0, 0, 0, 1.5, 0, 0, 0, 2.25, -1});
    x.Ints({1, 3, 0, 1, 2});
    x.Name("MeshVertexColors"), x.U16(10), x.Ints({1, 1}), x.Floats({1, 0, 0, 1}), x.U16(11);
    x.U16(11);
    const std::int32_t root = LoadModel(x.b, {});
    ASSERT_EQ(Faces(root), (std::vector<Face>{{0, 1, 2}}));
    const MeshData& m = *At(root).mesh;
    EXPECT_EQ(m.positions[1], (Vec3f{1.5f, 0, 0}));
    EXPECT_EQ(m.positions[2], (Vec3f{0, 2.25f, -1}));
    // Colour channels pack as alpha, red, green, blue from the top byte down, so opaque red is
    // 0xFFFF0000. Vertices without a colour are white.
    EXPECT_EQ(m.colours, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFFFF0000, 0xFFFFFFFF}));
    ShutDownScene();
    ResetScene();
  }
}

// At the top level, a {Tri} reference adds a second object under the root with the same positions
// and faces. Inside frames, each frame carries the mesh, and the root that holds the definition
// has none.
TEST_F(XFile, ReferencesCopyTheNamedObject) {
  // At the top level without frames: a second, identical mesh.
  const std::string mesh = "Mesh Tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
  std::int32_t root = Load(mesh + "{ Tri }");
  ASSERT_EQ(Children(root).size(), 1u);
  const std::int32_t copy = Children(root)[0];
  EXPECT_EQ(At(copy).kind, kKindMesh);
  EXPECT_EQ(At(copy).mesh->positions, At(root).mesh->positions);
  EXPECT_EQ(Faces(copy), Faces(root));
  // In frames: each frame shows the mesh; the prototype itself is not shown.
  root = Load(mesh +
              "Frame A { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; } {Tri} }\n"
              "Frame B { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,7,0,1;; } { Tri } }\n");
  EXPECT_FALSE(At(root).mesh);
  const std::vector<std::int32_t> frames = Children(root);
  ASSERT_EQ(frames.size(), 2u);
  for (std::int32_t f : frames) EXPECT_EQ(Faces(f), (std::vector<Face>{{0, 1, 2}}));
  // Sums are used so the test does not depend on which frame is listed first; frame A translates x
  // by 5 and frame B translates y by 7.
  EXPECT_EQ(At(frames[0]).position_x + At(frames[1]).position_x, 5);
  EXPECT_EQ(At(frames[0]).position_y + At(frames[1]).position_y, 7);
}

// Top has no transform, so it becomes the root and takes its first mesh. Inner carries the scale 2
// and its first mesh, and Inner's second mesh becomes a separate child under it.
TEST_F(XFile, FramesNestAndTheFirstFrameWithoutTransformIsTheRoot) {
  const std::int32_t root = Load(
      "Frame Top { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n"
      "  Frame Inner { FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }\n"
      "    Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,2,1;; } } }");
  EXPECT_EQ(At(root).kind, kKindMesh);
  ASSERT_EQ(Children(root).size(), 1u);
  const std::int32_t inner = Children(root)[0];
  EXPECT_EQ(At(inner).scale_x, 2);
  EXPECT_EQ(Faces(inner), (std::vector<Face>{{0, 1, 2}}));
  ASSERT_EQ(Children(inner).size(), 1u);
  EXPECT_EQ(Faces(Children(inner)[0]), (std::vector<Face>{{0, 2, 1}}));
}

TEST_F(XFile, OneMaterialGivesTheObjectItsColours) {
  const std::int32_t root = Load(std::string("Mesh {") + std::string(kQuad) +
                                 "MeshMaterialList { 1; 2; 0, 0;;"
                                 "  Material { 1.0;0.0;0.0;0.5;; 10.0; 0.1;0.2;0.3;; 0.0;0.0;1.0;; } } }");
  const SceneObject& o = At(root);
  EXPECT_EQ(o.diffuse, 0x7F0000FFu);  // transparency 255 - round(0.5 x 255)
  // 0.1, 0.2 and 0.3 times 255, rounded, are 26, 51 and 77 (0x1A, 0x33, 0x4D), with the first
  // component in the lowest byte.
  EXPECT_EQ(o.specular, 0x004D331Au);
  EXPECT_EQ(o.emissive, 0x00FF0000u);
  EXPECT_EQ(o.power, 10);
  ASSERT_GE(o.material, 0);
  EXPECT_NE(o.material_mode, 2u);  // its own material, not its parent's
  EXPECT_FLOAT_EQ(g_scene.materials[static_cast<std::size_t>(o.material)].diffuse.r, 1.0f);
  // With a single material, the colour lives on the object, so there are no vertex colours and
  // vertices are not split.
  EXPECT_TRUE(o.mesh->colours.empty());
  EXPECT_EQ(o.mesh->positions.size(), 4u);
}

// Faces 0 and 1 use different materials but share vertices 0 and 2, so those two vertices are
// duplicated. Corners 3 and 4 are the copies, which keep the original positions.
TEST_F(XFile, SeveralMaterialsColourTheirVerticesAndSplitSharedOnes) {
  // The second material by reference to one defined at the top.
  const std::int32_t root = Load(std::string("Material Blue { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; }\nMesh {") +
                                 std::string(kQuad) +
                                 "MeshMaterialList { 2; 2; 0, 1;;"
                                 "  Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; } { Blue } } }");
  const MeshData& m = *At(root).mesh;
  EXPECT_EQ(m.positions.size(), 6u);  // vertices 0 and 2 twice
  const std::uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
  EXPECT_EQ(Corners(m.colours, m), (std::vector<std::uint32_t>{red, red, red, blue, blue, blue}));
  EXPECT_EQ(Corners(m.positions, m)[3], (Vec3f{0, 0, 0}));
  EXPECT_EQ(Corners(m.positions, m)[4], (Vec3f{1, 1, 0}));
  EXPECT_TRUE(m.IsUsable());
}

// Each face corner takes its normal through the matching normal face: face 0 gets +Z and face 1
// gets +Y. Vertices 0 and 2 need both normals, so they are split into 6 positions.
TEST_F(XFile, GivenNormalsGoToTheCornersThroughTheNormalFaces) {
  const std::int32_t root = Load(std::string("Mesh {") + std::string(kQuad) +
                                 "MeshNormals { 2; 0;0;1;, 0;1;0;; 2; 3;0,0,0;, 3;1,1,1;; } }");
  const MeshData& m = *At(root).mesh;
  EXPECT_EQ(m.positions.size(), 6u);
  const Vec3f z{0, 0, 1}, y{0, 1, 0};
  EXPECT_EQ(Corners(m.normals, m), (std::vector<Vec3f>{z, z, z, y, y, y}));
  // One normal for all: nothing to split.
  const std::int32_t same = Load(std::string("Mesh {") + std::string(kQuad) +
                                 "MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }");
  EXPECT_EQ(At(same).mesh->positions.size(), 4u);
  EXPECT_EQ(At(same).mesh->normals, std::vector<Vec3f>(4, z));
}

TEST_F(XFile, VertexColoursArePackedAndTheRestAreWhite) {
  const std::int32_t root = Load(std::string("Mesh {") + std::string(kQuad) +
                                 "MeshVertexColors { 3; 0;1.0;0.5;0.0;1.0;, 3;0;0;1;0.2;, 9;0;0;0;0;; } }");
  // Vertex 0 is 1.0, 0.5, 0.0 with alpha 1 → 0xFFFF8000, since 0.5 × 255 rounds to 0x80. Vertex 3
  // has alpha 0.2 → 0x33. Entry 9 is out of range, so vertices 1 and 2 stay white.
  EXPECT_EQ(At(root).mesh->colours, (std::vector<std::uint32_t>{0xFFFF8000, 0xFFFFFFFF, 0xFFFFFFFF, 0x330000FF}));
}

// Builds a rotation from the three angles, scales row r by s[r], and puts the translation (1, -2,
// 3) in row 3.
Matrix4 Transform(double sx, double sy, double sz, double x, double y, double z) {
  Matrix4 m = RotationXYZ(std::sin(x), std::cos(x), std::sin(y), std::cos(y), std::sin(z), std::cos(z));
  const double s[3] = {sx, sy, sz};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.At(r, c) = static_cast<float>(m.At(r, c) * s[r]);
  m.At(3, 0) = 1, m.At(3, 1) = -2, m.At(3, 2) = 3;
  return m;
}

std::string FrameText(const Matrix4& m) {
  std::string s = "Frame F { FrameTransformMatrix {";
  char number[32];
  for (int i = 0; i < 16; ++i) {
    // Nine significant digits are enough to write any float so that it reads back to the same
    // value.
    std::snprintf(number, sizeof number, "%.9g%s", static_cast<double>(m.m[static_cast<std::size_t>(i)]),
                  i < 15 ? "," : ";;");
    s += number;
  }
  return s + "} }";
}

TEST_F(XFile, AnIdentityFrameHasNoRotation) {
  const std::int32_t root = Load("Frame F { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } }");
  const SceneObject& f = At(Children(root).at(0));
  EXPECT_EQ(f.rotate_x, 0);
  EXPECT_EQ(f.rotate_y, 0);
  EXPECT_EQ(f.rotate_z, 0);
  EXPECT_EQ(f.scale_x, 1);
}

// Each matrix is loaded, rebuilt from the decoded scales and angles, and compared entry by entry
// within 1e-4. At a quarter turn of Y, X and Z cannot be told apart, so only the matrix is
// checked, never the angles themselves.
TEST_F(XFile, FrameTransformsRoundTrip) {
  const double pi = std::numbers::pi;
  // Without a Z rotation, about Z only, at a quarter turn of Y both ways, and in general.
  const double angles[][3] = {{0.3, 0.5, 0}, {0, -0.7, 0}, {0, 0, pi / 2}, {1.0, pi / 2, 0},
                              {1.0, 3 * pi / 2, 0}, {0.3, -0.7, 1.2}, {2.5, 1.1, -2.0}};
  for (const auto& a : angles) {
    SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2]);
    const Matrix4 wanted = Transform(2, 0.5, 3, a[0], a[1], a[2]);
    const std::int32_t root = Load(FrameText(wanted));
    const SceneObject& f = At(Children(root).at(0));
    for (double v : {f.rotate_x, f.rotate_y, f.rotate_z}) EXPECT_TRUE(std::isfinite(v));
    const Matrix4 got = Transform(f.scale_x, f.scale_y, f.scale_z, f.rotate_x, f.rotate_y, f.rotate_z);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[static_cast<std::size_t>(i)], wanted.m[static_cast<std::size_t>(i)], 1e-4) << i;
    EXPECT_EQ(f.position_z, 3);
  }
}

// A compressed text model in two blocks; the second refers back into the first.
Bytes Compressed(std::string_view body) {
  Bytes out = B("xof 0303tzip0032");
  // The total counts the 16-byte header, so a body of N bytes gives 16 + N.
  const std::uint32_t total = static_cast<std::uint32_t>(16 + body.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(total >> (8 * i)));
  const std::size_t half = body.size() / 2;
  const std::string_view blocks[2] = {body.substr(0, half), body.substr(half)};
  for (int k = 0; k < 2; ++k) {
    z_stream z{};
    // Negative window bits give raw deflate, without the zlib header or checksum.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The first block serves as the preset dictionary, so matches in the second block can reach
    // back into it.
    if (k == 1) deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(blocks[0].data()), static_cast<uInt>(half));
    // deflateBound is sized so that a single Z_FINISH call completes the block.
    Bytes packed(deflateBound(&z, static_cast<uLong>(blocks[k].size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(blocks[k].data()));
    z.avail_in = static_cast<uInt>(blocks[k].size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    const std::size_t size = blocks[k].size(), with_ck = packed.size() + 2;
    // Both sizes are written in 16 bits, so each block must stay under 65536 bytes.
    for (std::size_t v : {size, with_ck}) out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF);
    out.push_back('C'), out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

TEST_F(XFile, CompressedModelsInflateBlockByBlock) {
  // The body is the fan mesh without its 16-byte header, written twice. The first copy becomes the
  // root and the second becomes its child.
  const std::string body = std::string(kFanMesh.substr(16)) + std::string(kFanMesh.substr(16));
  const std::int32_t root = LoadModel(Compressed(body), {});
  EXPECT_EQ(Faces(root), (std::vector<Face>{{0, 1, 4}, {0, 1, 2}, {0, 2, 0}}));
  ASSERT_EQ(Children(root).size(), 1u);  // the second copy of the mesh, from the second block
  EXPECT_EQ(Faces(Children(root)[0]), Faces(root));
  // A damaged block: what came before it stays.
  Bytes damaged = Compressed(body);
  damaged.back() ^= 0xFF;
  damaged[damaged.size() / 2] ^= 0x55;
  LoadModel(damaged, {});
}

// Drive D: is mapped to the temporary directory. Paths are reset before and after each test so the
// mapping does not carry into other tests.
class XFileFiles : public XFile {
 protected:
  void SetUp() override {
    XFile::SetUp();
    g_paths.Reset();
    ConfigureDrives({{'D', dir_.Path()}});
  }
  void TearDown() override {
    g_paths.Reset();
    XFile::TearDown();
  }
  // D: is the temporary directory.
  static Text WindowsName(const std::string& host) {
    // Keeps the host path's last component from its final '/': ".../short.x" becomes "D:/short.x",
    // and "/" becomes "D:/".
    return Text(("D:" + host.substr(host.find_last_of('/'))).c_str());
  }
  test::TempDir dir_;
};

// The inputs are a truncated header, a missing file and a directory. Each still yields a current
// root object without a mesh and raises the file error flag.
TEST_F(XFileFiles, ShortOrMissingFilesGiveAnEmptyObjectAndTheFileError) {
  for (const std::string& host : {dir_.Write("short.x", B("xof 0303tx")), dir_.Path() + "/missing.x", std::string("/")}) {
    SCOPED_TRACE(host);
    // The flag is cleared before each load so that each case checks only its own result.
    g_files.ErrorFlag = false;
    const std::int32_t root = LoadModelFile(WindowsName(host));
    ASSERT_GE(root, 0);
    EXPECT_EQ(g_scene.settings.current, root);
    EXPECT_FALSE(At(root).mesh);
    EXPECT_TRUE(g_files.ErrorFlag);
  }
}

TEST_F(XFileFiles, TexturesAreFoundBesideTheModel) {
  Bytes bitmap;
  ASSERT_TRUE(WriteBitmapFile(std::vector<PaletteIndex>{20, 21, 22, 23, 24, 25}, 3, 2, bitmap));
  dir_.Write("wood.bmp", bitmap);
  const std::string host = dir_.Write(
      "model.x", B(std::string("xof 0303txt 0032 Mesh {") + std::string(kQuad) +
                   "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
                   "TextureFilename { \"WOOD.bmp\"; } } } }"));
  g_files.ErrorFlag = false;
  const std::int32_t root = LoadModelFile(WindowsName(host));
  EXPECT_FALSE(g_files.ErrorFlag);
  const std::int32_t texture = At(root).stages[0].texture;
  ASSERT_GE(texture, 0);
  EXPECT_EQ(g_scene.textures[static_cast<std::size_t>(texture)].picture->Width, 3);
  // A name with a directory of its own is taken as it is (backslashes doubled
  // as exporters write them).
  std::filesystem::create_directory(dir_.Path() + "/sub");
  dir_.Write("sub/bark.bmp", bitmap);
  const std::string other = dir_.Write(
      "other.x", B(std::string("xof 0303txt 0032 Mesh {") + std::string(kQuad) +
                   "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
                   "TextureFilename { \"D:\\\\SUB\\\\bark.bmp\"; } } } }"));
  EXPECT_GE(At(LoadModelFile(WindowsName(other))).stages[0].texture, 0);
}

// The two functions of the language: each returns a new root, also current.
TEST(XFileFunctions, ReturnTheNewRoot) {
  test::ProgramRun run(R"(global
  NumberVariable text = 0
  NumberVariable file = 0
  NumberVariable current = 0
function main
  do
    NumberVariable text
      ObjectFromXText3D
        "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"
    NumberVariable file
      ObjectFromXFile3D
        "no such model.x"
    NumberVariable current
      CurrentObject3D
)");
  ASSERT_TRUE(run.ok()) << run.error();
  // Indices 0 to 2 are reserved, so a loaded root is at least 3. A failed file load still creates
  // a newer root, and that root becomes current.
  EXPECT_GE(run.Number("text"), 3);
  EXPECT_GT(run.Number("file"), run.Number("text"));
  EXPECT_EQ(run.Number("current"), run.Number("file"));
}

// Damaged input: each finishes, and what it makes is bounded by its size.
TEST_F(XFile, LyingCountsDeepNestingAndReferenceChainsStayBounded) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "Frame{";
  std::string chain = "Mesh m0 { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
  for (int i = 1; i <= 40; ++i)
    chain += "Frame m" + std::to_string(i) + " { {m" + std::to_string(i - 1) + "} {m" + std::to_string(i - 1) + "} }\n";
  std::string self = "Frame a { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }";
  for (int i = 0; i < 2000; ++i) self += " {a}";
  BinaryModel lying(4);
  // The integer list claims 0xFFFFFFFF entries but holds one, and the float list claims 0x40000000
  // but holds a single zero.
  lying.Name("Mesh"), lying.U16(10), lying.U16(6), lying.U32(0xFFFFFFFF), lying.U32(3);
  lying.U16(7), lying.U32(0x40000000), lying.U32(0);
  const Bytes inputs[] = {B("Mesh { 4294967295; 1;2;3;; 4000000000; 3;0,1,2;; }"),
                          B("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 999999999;0,1,2,"),
                          B(deep), B(chain), B(self), lying.b, B("xof 0303bzip0064\xff\xff\xff\xff\x10\x00\x05\x00" "CK")};
  for (const Bytes& input : inputs) {
    SCOPED_TRACE(input.size());
    // The scene is reset for each input, so the object count and the usable-mesh check cover only
    // that input's load.
    ResetScene();
    const std::size_t before = ObjectsInUse();
    ASSERT_GE(LoadModel(input, {}), 0);
    EXPECT_LE(ObjectsInUse() - before, 2 * input.size() + 5000);
    for (const SceneObject& o : g_scene.objects)
      if (o.mesh) {
        EXPECT_TRUE(o.mesh->IsUsable());
      }
  }
}

}  // namespace
}  // namespace arbor
