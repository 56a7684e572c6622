// The model's data objects, parsed recursively into one flat list in which
// nested objects follow their parent one level deeper. Nothing is an error:
// unknown words and templates are skipped, missing values end an array
// early, invalid indices become 0, and parsing stops at the end of input.
#include <algorithm>
#include <unordered_map>

#include "render3d/detail/xfile_data.h"

namespace arbor::xfile {

std::size_t DataObject::Cost() const {
  // A fixed share for the object itself, so that copying empty ones is not free.
  return 16 + values.size() + 3 * vertices.size() + 3 * faces.size() + face_triangles.size() +
         2 * tex_coords.size() + 5 * colours.size() + indices.size() + name.size() + texture.size();
}

namespace {

class Parser {
 public:
  Parser(Lexer& lex, std::size_t input_size)
      : lex_(lex), copy_budget_(16 * input_size + (std::size_t{1} << 16)) {}

  DataList Parse() {
    Level(0, -1);
    return std::move(list_);
  }

 private:
  // The objects inside one level, up to its closing brace (or the end).
  void Level(int depth, std::ptrdiff_t owner) {
    for (;;) {
      switch (lex_.Peek()) {
        case Token::End: return;
        case Token::Close:
          lex_.Skip();
          if (depth > 0) return;
          break;  // a stray brace at the top
        case Token::Open:
          lex_.Skip();
          Reference(depth, owner);
          break;
        case Token::Name: {
          std::string word;
          lex_.Name(word);
          Word(TypeOfWord(word), depth);
          break;
        }
        default: lex_.Skip();
      }
    }
  }

  void Word(Type type, int depth) {
    std::string name;
    lex_.Name(name);
    if (type == kTemplateKeyword) {
      if (lex_.Open()) SkipToClose();
      return;
    }
    if (!lex_.Open()) return;
    if (type == kUnknown || depth >= kMaxDepth) {
      SkipToClose();
      return;
    }
    if (lex_.Peek() == Token::Guid) lex_.Skip();
    const std::size_t index = list_.size();
    list_.push_back(DataObject{});
    list_[index].type = type;
    list_[index].depth = depth;
    if (!name.empty()) first_named_.try_emplace(name, index);
    list_[index].name = std::move(name);
    Values(list_[index]);
    Added(list_[index]);
    Level(depth + 1, static_cast<std::ptrdiff_t>(index));
    ends_[index] = list_.size();
  }

  // Bookkeeping for references: the running sum of costs, and where each
  // object's nested objects end (open objects: the end of the list).
  void Added(const DataObject& o) {
    prefix_.push_back(prefix_.back() + o.Cost());
    ends_.push_back(kOpen);
  }

  // Past the closing brace that matches one already read, without recursion.
  void SkipToClose() {
    std::size_t open = 1;
    while (open > 0) {
      const Token t = lex_.Peek();
      if (t == Token::End) return;
      if (t == Token::Open) ++open;
      if (t == Token::Close) --open;
      lex_.Skip();
    }
  }

  // "{ name }": a copy of the named object with everything nested in it,
  // one level below `depth - 1`. Inside an Animation it names the animated
  // frame instead.
  void Reference(int depth, std::ptrdiff_t owner) {
    std::string name;
    lex_.Name(name);
    if (lex_.Peek() == Token::Guid) lex_.Skip();
    if (!lex_.Close()) {
      SkipToClose();
      return;
    }
    if (owner >= 0 && list_[static_cast<std::size_t>(owner)].type == kAnimation) {
      list_[static_cast<std::size_t>(owner)].reference = name;
      return;
    }
    const auto found = first_named_.find(name);
    if (found == first_named_.end()) return;
    const std::size_t first = found->second;
    const std::size_t end = ends_[first] == kOpen ? list_.size() : ends_[first];
    // Copies of copies could grow without end: all of them together stay
    // within a multiple of the input's size.
    const std::size_t cost = prefix_[end] - prefix_[first];
    if (cost > copy_budget_) return;
    copy_budget_ -= cost;
    const int shift = depth - list_[first].depth;
    for (std::size_t i = first; i < end; ++i) {
      DataObject copy = list_[i];
      copy.depth += shift;
      list_.push_back(std::move(copy));
      Added(list_.back());
      ends_.back() = 0;  // never looked up: names lead to the first object of that name
    }
  }

  // A count of items of `per_item` values: no more than the rest of the
  // input could hold, for reserving.
  std::size_t Reservable(std::uint32_t count, std::size_t per_item) const {
    return std::min<std::size_t>(count, lex_.Remaining() / per_item);
  }

  void Floats(DataObject& o, int n) {
    for (int i = 0; i < n; ++i) {
      float f = 0;
      if (!lex_.Float(f)) return;
      o.values.push_back(f);
    }
  }

  void Ints(DataObject& o, int n) {
    for (int i = 0; i < n; ++i) {
      std::uint32_t v = 0;
      if (!lex_.Int(v)) return;
      o.values.push_back(static_cast<float>(v));
    }
  }

  bool Vec3(Vec3f& v) { return lex_.Float(v.x) && lex_.Float(v.y) && lex_.Float(v.z); }

  void Vectors(std::vector<Vec3f>& out) {
    std::uint32_t count = 0;
    if (!lex_.Int(count)) return;
    out.reserve(Reservable(count, 3));
    for (std::uint32_t i = 0; i < count; ++i) {
      Vec3f v;
      if (!Vec3(v)) return;
      out.push_back(v);
    }
  }

  // Faces of n indices each, as fans of triangles (first, previous, next).
  // Indices past `limit` become 0. With `short_faces` a face of fewer than
  // three indices still gives one triangle of the ones it has.
  void Faces(DataObject& o, std::size_t limit, bool short_faces) {
    std::uint32_t count = 0;
    if (!lex_.Int(count)) return;
    o.face_triangles.reserve(Reservable(count, 2));
    for (std::uint32_t f = 0; f < count; ++f) {
      std::uint32_t n = 0;
      if (!lex_.Int(n)) return;
      std::uint32_t first = 0, previous = 0, made = 0;
      bool complete = true;
      for (std::uint32_t k = 0; k < n; ++k) {
        std::uint32_t index = 0;
        if (!lex_.Int(index)) {
          complete = false;
          break;
        }
        if (index >= limit) index = 0;
        if (k == 0) first = index;
        if (k >= 2) {
          o.faces.push_back({first, previous, index});
          ++made;
        }
        previous = index;
      }
      if (short_faces && n < 3 && complete) {
        o.faces.push_back({first, n > 1 ? previous : 0, 0});
        made = 1;
      }
      o.face_triangles.push_back(made);
      if (!complete) return;
    }
  }

  void Indices(DataObject& o, std::size_t per_item) {
    std::uint32_t count = 0;
    if (!lex_.Int(count)) return;
    const std::size_t values = std::size_t{count} * per_item;
    o.indices.reserve(std::min<std::size_t>(values, lex_.Remaining()));
    for (std::size_t i = 0; i < values; ++i) {
      std::uint32_t v = 0;
      if (!lex_.Int(v)) return;
      o.indices.push_back(v);
    }
  }

  void TexCoords(DataObject& o) {
    std::uint32_t count = 0;
    if (!lex_.Int(count)) return;
    o.tex_coords.reserve(Reservable(count, 2));
    for (std::uint32_t i = 0; i < count; ++i) {
      Vec2f uv;
      if (!lex_.Float(uv.x) || !lex_.Float(uv.y)) return;
      o.tex_coords.push_back(uv);
    }
  }

  void VertexColours(DataObject& o) {
    std::uint32_t count = 0;
    if (!lex_.Int(count)) return;
    o.colours.reserve(Reservable(count, 5));
    for (std::uint32_t i = 0; i < count; ++i) {
      VertexColour c;
      if (!lex_.Int(c.vertex) || !lex_.Float(c.r) || !lex_.Float(c.g) || !lex_.Float(c.b) || !lex_.Float(c.a)) return;
      o.colours.push_back(c);
    }
  }

  void Values(DataObject& o) {
    switch (o.type) {
      case kHeader: Ints(o, 3); break;
      case kVector: Floats(o, 3); break;
      case kCoords2d: Floats(o, 2); break;
      case kQuaternion: Floats(o, 4); break;
      case kMatrix4x4:
      case kFrameTransformMatrix: Floats(o, 16); break;
      case kColorRGBA: Floats(o, 4); break;
      case kColorRGB: Floats(o, 3); break;
      case kIndexedColor: Ints(o, 1), Floats(o, 4); break;
      case kBoolean: Ints(o, 1); break;
      case kBoolean2d: Ints(o, 2); break;
      case kMaterial: Floats(o, 11); break;
      case kTextureFilename: lex_.String(o.texture); break;
      case kMeshFace: Indices(o, 1); break;  // its count, then the indices
      case kMeshFaceWraps: Indices(o, 2); break;
      case kMeshTextureCoords: TexCoords(o); break;
      case kMeshVertexColors: VertexColours(o); break;
      case kMeshMaterialList:
        if (lex_.Int(o.material_count)) Indices(o, 1);
        break;
      case kMesh:
      case kMeshNormals:
        Vectors(o.vertices);
        Faces(o, o.vertices.size(), o.type == kMeshNormals);
        break;
      default: break;  // animation, patches and skins: nested objects only
    }
  }

  static constexpr std::size_t kOpen = ~std::size_t{0};

  Lexer& lex_;
  DataList list_;
  std::size_t copy_budget_;
  std::unordered_map<std::string, std::size_t> first_named_;
  std::vector<std::size_t> prefix_{0};
  std::vector<std::size_t> ends_;
};

}  // namespace

DataList ParseModel(std::span<const std::uint8_t> input) {
  const Header header = ReadHeader(input);
  std::vector<std::uint8_t> inflated;
  std::span<const std::uint8_t> body = input.subspan(header.body);
  if (header.compressed) {
    if (!InflateBody(input, header.body, inflated)) inflated.clear();
    body = inflated;
  }
  Lexer lex(body, header.encoding, header.float_bytes);
  return Parser(lex, body.size()).Parse();
}

std::vector<std::size_t> SubtreeEnds(const DataList& list) {
  std::vector<std::size_t> ends(list.size(), list.size());
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < list.size(); ++i) {
    while (!open.empty() && list[open.back()].depth >= list[i].depth) {
      ends[open.back()] = i;
      open.pop_back();
    }
    open.push_back(i);
  }
  return ends;
}

}  // namespace arbor::xfile
