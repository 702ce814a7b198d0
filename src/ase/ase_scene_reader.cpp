#include "ase/ase_scene_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ase/ase_names.h"
#include "ase/ase_stream.h"
#include "ase/ase_token.h"
#include "charfile/file_io.h"
#include "math/quaternion.h"

namespace tervalo {
namespace {

using Status = AseStream::NumberStatus;

// FindAseObject over the objects read so far: the lowest index whose current name is equal.
// Only the object being read (always the highest index) is ever renamed, so dropping its old
// entry when it was that name's first holder keeps the map exact.
class ObjectNames {
 public:
  void Add(std::int32_t index, std::string_view name) {
    first_.try_emplace(std::string(name), index);
  }
  void Rename(std::int32_t index, std::string_view oldName, std::string_view newName) {
    const auto it = first_.find(oldName);
    if (it != first_.end() && it->second == index) first_.erase(it);
    Add(index, newName);
  }
  std::int32_t FindAseObject(std::string_view name) const {
    const auto it = first_.find(name);
    return it == first_.end() ? -1 : it->second;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::int32_t, Hash, std::equal_to<>> first_;
};

class SceneReader {
 public:
  SceneReader(std::string_view text, AseDocument* document, std::string* reason)
      : stream_(text),
        doc_(*document),
        reason_(*reason),
        // Arrays are made at the sizes the counts ask for. A consistent file spends at least
        // one keyword line per entry, so the text's length bounds what it can fill; the slack
        // lets small files declare more entries than they list.
        budget_(static_cast<std::int64_t>(text.size()) + (std::int64_t{1} << 20)) {}

  HRESULT Run();

 private:
  HRESULT ReadSceneBlock();
  HRESULT ReadMaterial();
  HRESULT ReadGeomObject();
  HRESULT ReadFaceList(AseObject& object);
  HRESULT ReadNormals(AseObject& object);
  // The hot lists' lines in the exact form the exporters write them, read without the keyword
  // table or a handler. Each stops at the first line in any other form, or one the general
  // reader would refuse, and leaves it whole: the position goes back to where that line began,
  // so the values, messages and their line numbers are the general reader's.
  void ReadFaceLines(AseObject& object, std::int64_t* current);
  void ReadNormalLines(AseObject& object, std::vector<std::uint8_t>& zeroed);
  void ReadPhysiqueLines(AseObject& object);
  // The vertex, texture vertex and texture face lists, the same way: lines that begin with
  // keyword, whose values readValues reads and stores, returning false, with nothing stored,
  // for any other form. With afterValues, the words a line holds after the ones read (the
  // texture vertex's third value) are passed over first, as the general reader passes them.
  template <std::size_t N, typename ReadValues>
  [[gnu::always_inline]] void ReadListLines(const char (&keyword)[N], bool afterValues,
                                            ReadValues readValues) {
    const char* line = stream_.Here();
    for (;; line = stream_.Here()) {
      if (afterValues) stream_.SkipUnmarkedWords();
      if (!stream_.ReadKeywordIf(keyword) || !readValues()) break;
    }
    stream_.ReturnTo(line);
  }
  void ReadVertexLines(AseObject& object);
  void ReadTextureVertexLines(AseObject& object);
  void ReadTextureFaceLines(AseObject& object);
  void ReadPositionSampleLines(AseObject& object);
  void ReadRotationSampleLines(AseObject& object);
  // A sample line's K numbers after its keyword, each finite; false, the position somewhere in
  // the line, for any other form.
  template <int K>
  [[gnu::always_inline]] bool SampleValues(float (&values)[K]);
  // The bone a physique line's name text gives, as the general reader finds it (and remembers
  // it); false where that reader would refuse the name.
  bool PhysiqueBone(std::string_view line, std::uint16_t* bone);
  HRESULT ReadAnimation(AseObject& object);
  HRESULT ReadBlendedAssignment(AseObject& object, std::int32_t vertex);
  // Reads a block through the brace that closes it, nested braces counted, and hands every
  // other token to handle; the first result other than S_OK ends the block with it. A block
  // whose first token is no brace ends after that token.
  template <typename Handle>
  HRESULT ReadBlock(Handle handle) {
    int depth = 0;
    do {
      AseToken token;
      // The first token decides whether there is a block at all, so it is never passed over.
      if (HRESULT hr = NextToken(&token, depth != 0); hr != S_OK) return hr;
      if (token == AseToken::kOpenBrace) {
        ++depth;
      } else if (token == AseToken::kCloseBrace) {
        --depth;
      } else {
        const std::string_view word = keyword_;
        if (HRESULT hr = handle(token); hr != S_OK) return hr;
        // The records of a list repeat one keyword: while the next word is that keyword again it
        // goes to the same handler without being looked up. A handler may have read further
        // words of its own, so the keyword is the one it was called for.
        if (token != AseToken::kUnknown && depth != 0) {
          while (stream_.ReadWordIfSame(word, &keyword_)) {
            keywordAt_ = keyword_.data();
            if (HRESULT hr = handle(token); hr != S_OK) return hr;
          }
        }
      }
    } while (depth != 0);
    return S_OK;
  }

  // Reads the next word and classifies it; E_FAIL at the end of the text. With onlyMarked, words
  // that cannot be keywords, braces or comment marks are passed over: for readers to which
  // such a word (kUnknown) means nothing.
  HRESULT NextToken(AseToken* token, bool onlyMarked = true);
  // The line of the last word NextToken read (1 before any).
  int KeywordLine() const { return keywordAt_ == nullptr ? 1 : stream_.LineAt(keywordAt_); }
  HRESULT Word(std::string_view* word);
  // Inlined into every record's reader, so that each call site's branches are predicted apart.
  [[gnu::always_inline]] HRESULT Int(std::int32_t* value);
  [[gnu::always_inline]] HRESULT Float(float* value);
  [[gnu::always_inline]] HRESULT Vector(Vector3* v);
  // Values that are read and not used: one that is not a number is left for the word reader.
  HRESULT SkipFloats(int n);
  // A count: not negative, at most maximum, and within what the text can fill.
  HRESULT Count(std::int32_t* value, std::int64_t maximum);
  HRESULT Charge(std::int64_t entries);
  HRESULT CheckIndex(std::int64_t index, std::size_t count, const char* what);
  HRESULT Name(std::string_view line, std::string* name);
  HRESULT Bone(const std::string& name, std::uint16_t* bone);
  // Physique lines name the same few bones over and over: the last few name texts, as they
  // stand in the file, with the bone each gave. Forgotten whenever an object is (re)named, as
  // that can change what a name finds.
  struct BoneMemo {
    std::string line;
    std::uint16_t bone = kNoBone;
  };
  const BoneMemo* RememberedBone(std::string_view line) const {
    for (int i = 0; i < boneMemoCount_; ++i) {
      if (boneMemo_[i].line == line) return &boneMemo_[i];
    }
    return nullptr;
  }
  void ForgetBones() { boneMemoCount_ = boneMemoNext_ = 0; }
  void RememberBone(std::string_view line, std::uint16_t bone) {
    BoneMemo& memo = boneMemo_[boneMemoNext_];
    memo.line.assign(line);
    memo.bone = bone;
    boneMemoNext_ = (boneMemoNext_ + 1) % kBoneMemos;
    if (boneMemoCount_ < kBoneMemos) ++boneMemoCount_;
  }
  HRESULT ReadColor(MaterialColor* color);
  HRESULT Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A text cut short: block (keyword and name) is still open at its end.
  HRESULT EndsInside(const std::string& block, int line);

  AseStream stream_;
  AseDocument& doc_;
  std::string& reason_;
  std::int64_t budget_;
  ObjectNames names_;
  std::string_view keyword_;
  const char* keywordAt_ = nullptr;  // where keyword_ begins in the text
  static constexpr int kBoneMemos = 4;
  BoneMemo boneMemo_[kBoneMemos];
  int boneMemoCount_ = 0;
  int boneMemoNext_ = 0;
};

HRESULT SceneReader::Refuse(const char* format, ...) {
  reason_ =
      FormatC("line %d, %.*s: ", KeywordLine(), static_cast<int>(keyword_.size()), keyword_.data());
  va_list args;
  va_start(args, format);
  AppendFormatCV(reason_, format, args);
  va_end(args);
  return E_INVALIDARG;
}

HRESULT SceneReader::NextToken(AseToken* token, bool onlyMarked) {
  std::string_view word;
  if (!(onlyMarked ? stream_.ReadMarkedWord(&word) : stream_.ReadWord(&word))) return E_FAIL;
  keyword_ = word;
  keywordAt_ = word.data();
  // Most words are numbers and labels: only a star, a brace or a slash can begin a keyword or
  // a comment mark, and the rest need no call.
  const char first = word.front();
  *token = first == '*' || first == '{' || first == '}' || first == '/'
               ? ClassifyAseToken(word, stream_)
               : AseToken::kUnknown;
  return S_OK;
}

HRESULT SceneReader::Word(std::string_view* word) { return stream_.ReadWord(word) ? S_OK : E_FAIL; }

inline HRESULT SceneReader::Int(std::int32_t* value) {
  switch (stream_.ReadInt(value)) {
    case Status::kOk:
      return S_OK;
    case Status::kEnd:
      return E_FAIL;
    case Status::kNotANumber:
      return Refuse("a whole number was expected");
    case Status::kOutOfRange:
      break;
  }
  return Refuse("the number is out of range");
}

inline HRESULT SceneReader::Float(float* value) {
  switch (stream_.ReadFloat(value)) {
    case Status::kOk:
      // Matrices, vertices, weights and keys: nothing that is not finite can be drawn.
      if (!std::isfinite(*value)) return Refuse("the number is not finite");
      return S_OK;
    case Status::kEnd:
      return E_FAIL;
    default:
      break;
  }
  return Refuse("a number was expected");
}

inline HRESULT SceneReader::Vector(Vector3* v) {
  Vector3 read;
  if (HRESULT hr = Float(&read.x); hr != S_OK) return hr;
  if (HRESULT hr = Float(&read.y); hr != S_OK) return hr;
  if (HRESULT hr = Float(&read.z); hr != S_OK) return hr;
  *v = read;
  return S_OK;
}

HRESULT SceneReader::SkipFloats(int n) {
  for (int i = 0; i < n; ++i) {
    float ignored = 0.0f;
    const Status status = stream_.ReadFloat(&ignored);
    if (status == Status::kEnd) return E_FAIL;
    if (status != Status::kOk) return S_OK;
  }
  return S_OK;
}

HRESULT SceneReader::Charge(std::int64_t entries) {
  if (entries > budget_) {
    return Refuse("the count %lld is larger than the file can hold",
                  static_cast<long long>(entries));
  }
  budget_ -= entries;
  return S_OK;
}

HRESULT SceneReader::Count(std::int32_t* value, std::int64_t maximum) {
  std::int32_t n = 0;
  if (HRESULT hr = Int(&n); hr != S_OK) return hr;
  if (n < 0) return Refuse("the count %d is negative", n);
  if (n > maximum)
    return Refuse("the count %d is above the limit of %lld", n, static_cast<long long>(maximum));
  if (HRESULT hr = Charge(n); hr != S_OK) return hr;
  *value = n;
  return S_OK;
}

HRESULT SceneReader::CheckIndex(std::int64_t index, std::size_t count, const char* what) {
  if (index >= 0 && static_cast<std::uint64_t>(index) < count) return S_OK;
  return Refuse("index %lld is beyond the %zu %s", static_cast<long long>(index), count, what);
}

HRESULT SceneReader::Name(std::string_view line, std::string* name) {
  *name = CleanAseName(line);
  if (name->size() >= static_cast<std::size_t>(kNameSize)) {
    return Refuse("the name is longer than %d bytes", kNameSize - 1);
  }
  return S_OK;
}

HRESULT SceneReader::Bone(const std::string& name, std::uint16_t* bone) {
  const std::int32_t index = names_.FindAseObject(name);
  if (index < 0) {
    *bone = kNoBone;
    return S_OK;
  }
  if (index >= kNoBone) {
    return Refuse("bone \"%s\" is object %d; bone ids end at %d", name.c_str(), index, kNoBone - 1);
  }
  *bone = static_cast<std::uint16_t>(index);
  return S_OK;
}

HRESULT SceneReader::ReadColor(MaterialColor* color) {
  Vector3 rgb;
  if (HRESULT hr = Vector(&rgb); hr != S_OK) return hr;
  color->r = rgb.x;
  color->g = rgb.y;
  color->b = rgb.z;
  return S_OK;
}

HRESULT SceneReader::Run() {
  // Whether the text holds anything of an ASE export: its header line or a block read here.
  bool aseContent = false;
  // Blocks read by no reader here (helpers, cameras, lights, the material list) are passed over
  // word by word; their braces are counted so that a text cut inside one is noticed too.
  int otherDepth = 0;
  std::string_view lastKeyword;
  const char* lastKeywordAt = nullptr;
  std::string openKeyword;
  const char* openAt = nullptr;
  for (;;) {
    AseToken token;
    if (NextToken(&token) != S_OK) break;
    const std::string_view word = keyword_;
    // Lines are counted only for a message.
    const char* at = keywordAt_;
    HRESULT hr = S_OK;
    switch (token) {
      case AseToken::kScene:
        aseContent = true;
        hr = ReadSceneBlock();
        if (hr == E_FAIL) return EndsInside("*SCENE", stream_.LineAt(at));
        break;
      case AseToken::kMaterial:
        aseContent = true;
        hr = ReadMaterial();
        if (hr == E_FAIL) {
          return EndsInside(FormatC("*MATERIAL %d", doc_.materials.back().number),
                            stream_.LineAt(at));
        }
        break;
      case AseToken::kGeomObject:
        aseContent = true;
        hr = ReadGeomObject();
        if (hr == E_FAIL) {
          const char* name = doc_.objects.back().name;
          return EndsInside(
              name[0] != '\0' ? FormatC("*GEOMOBJECT \"%s\"", name) : std::string("*GEOMOBJECT"),
              stream_.LineAt(at));
        }
        break;
      case AseToken::kOpenBrace:
        if (otherDepth++ == 0) {
          openKeyword = lastKeyword.empty() ? std::string("{") : std::string(lastKeyword);
          openAt = lastKeyword.empty() ? at : lastKeywordAt;
        }
        break;
      case AseToken::kCloseBrace:
        if (otherDepth > 0) --otherDepth;
        break;
      default:
        if (word == "*3DSMAX_ASCIIEXPORT") aseContent = true;
        if (word.front() == '*') {
          lastKeyword = word;
          lastKeywordAt = at;
        }
        break;
    }
    if (hr == E_INVALIDARG) return hr;
  }
  if (otherDepth > 0) return EndsInside(openKeyword, stream_.LineAt(openAt));
  if (!aseContent) {
    reason_ =
        "not an ASE file: no *3DSMAX_ASCIIEXPORT header and no *SCENE, *MATERIAL or *GEOMOBJECT "
        "block";
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT SceneReader::EndsInside(const std::string& block, int line) {
  reason_ = FormatC("the file ends inside %s opened at line %d", block.c_str(), line);
  return E_INVALIDARG;
}

HRESULT SceneReader::ReadSceneBlock() {
  for (;;) {
    AseToken token;
    if (HRESULT hr = NextToken(&token); hr != S_OK) return hr;
    HRESULT hr = S_OK;
    switch (token) {
      case AseToken::kCloseBrace:
        return S_OK;
      case AseToken::kSceneFirstFrame: {
        std::string_view word;
        hr = Word(&word);
        if (hr == S_OK) doc_.firstFrame = AseWordToFloat(word);
        break;
      }
      case AseToken::kSceneLastFrame:
        hr = Float(&doc_.lastFrame);
        break;
      case AseToken::kSceneFrameSpeed:
        hr = Float(&doc_.frameSpeed);
        break;
      case AseToken::kSceneTicksPerFrame:
        hr = Float(&doc_.ticksPerFrame);
        break;
      default:
        break;
    }
    if (hr != S_OK) return hr;
  }
}

HRESULT SceneReader::ReadMaterial() {
  AseMaterial& material = doc_.materials.emplace_back();
  // The number is not used further: a word that is not one is left for the block.
  std::int32_t number = 0;
  const Status status = stream_.ReadInt(&number);
  if (status == Status::kEnd) return E_FAIL;
  if (status == Status::kOk) material.number = number;

  return ReadBlock([&](AseToken token) -> HRESULT {
    HRESULT hr = S_OK;
    switch (token) {
      case AseToken::kMaterialName: {
        std::string_view word;
        hr = Word(&word);
        if (hr == S_OK) CopyName(material.name, word);
        break;
      }
      case AseToken::kMaterialAmbient:
        hr = ReadColor(&material.material.ambient);
        break;
      case AseToken::kMaterialDiffuse:
        hr = ReadColor(&material.material.diffuse);
        break;
      case AseToken::kMaterialSpecular:
        hr = ReadColor(&material.material.specular);
        break;
      case AseToken::kBitmap: {
        for (MaterialColor* c : {&material.material.ambient, &material.material.diffuse,
                                 &material.material.specular}) {
          c->r = c->g = c->b = 1.0f;
        }
        const std::string fileName = AseFileName(stream_.ReadLine());
        if (fileName.size() >= static_cast<std::size_t>(kNameSize)) {
          return Refuse("the file name is longer than %d bytes", kNameSize - 1);
        }
        CopyName(material.bitmap, fileName);
        break;
      }
      case AseToken::kUvwUOffset:
        hr = Float(&material.uOffset);
        break;
      case AseToken::kUvwVOffset:
        hr = Float(&material.vOffset);
        break;
      case AseToken::kUvwUTiling:
        hr = Float(&material.uTiling);
        break;
      case AseToken::kUvwVTiling:
        hr = Float(&material.vTiling);
        break;
      default:
        break;
    }
    return hr;
  });
}

HRESULT SceneReader::ReadGeomObject() {
  AseObject& object = doc_.objects.emplace_back();
  object.index = static_cast<std::int32_t>(doc_.objects.size() - 1);
  object.at = keywordAt_;
  names_.Add(object.index, "");
  ForgetBones();

  // File rows 0..3 go to stored rows 0, 2, 1, 3 (y and z exchanged on both indices).
  static constexpr int kStoredRow[4] = {0, 2, 1, 3};
  return ReadBlock([&](AseToken token) -> HRESULT {
    HRESULT hr = S_OK;
    switch (token) {
      case AseToken::kNodeName: {
        std::string name;
        hr = Name(stream_.ReadLine(), &name);
        if (hr != S_OK) return hr;
        names_.Rename(object.index, object.name, name);
        ForgetBones();
        CopyName(object.name, name);
        break;
      }
      case AseToken::kNodeParent: {
        std::string name;
        hr = Name(stream_.ReadLine(), &name);
        if (hr != S_OK) return hr;
        CopyName(object.parentName, name);
        object.parentIndex = names_.FindAseObject(name);
        break;
      }
      case AseToken::kTmRow0:
      case AseToken::kTmRow1:
      case AseToken::kTmRow2:
      case AseToken::kTmRow3: {
        Vector3 v;
        hr = Vector(&v);
        if (hr != S_OK) return hr;
        const int row = kStoredRow[static_cast<int>(token) - static_cast<int>(AseToken::kTmRow0)];
        object.nodeMatrix.At(row, 0) = v.x;
        object.nodeMatrix.At(row, 1) = v.z;
        object.nodeMatrix.At(row, 2) = v.y;
        break;
      }
      case AseToken::kTmPos:
      case AseToken::kTmRotAxis:
      case AseToken::kTmScale:
        hr = SkipFloats(3);
        break;
      case AseToken::kTmRotAngle:
      case AseToken::kTmScaleAxisAng:
        hr = SkipFloats(1);
        break;
      case AseToken::kMeshNumVertex:
        hr = Count(&object.vertexCount, kMaxAseVertices);
        if (hr == S_OK) object.vertices.assign(static_cast<std::size_t>(object.vertexCount), {});
        break;
      case AseToken::kMeshNumFaces: {
        std::int32_t n = 0;
        hr = Int(&n);
        if (hr != S_OK) return hr;
        if (n < 0) return Refuse("the count %d is negative", n);
        object.faceCount = n;
        break;
      }
      case AseToken::kMeshVertex: {
        std::int32_t i = 0;
        Vector3 v;
        if ((hr = Int(&i)) != S_OK || (hr = Vector(&v)) != S_OK) return hr;
        if ((hr = CheckIndex(i, object.vertices.size(), "vertices")) != S_OK) return hr;
        object.vertices[static_cast<std::size_t>(i)] = {v.x, v.z, v.y};
        ReadVertexLines(object);
        break;
      }
      case AseToken::kMeshFaceList:
        hr = ReadFaceList(object);
        break;
      case AseToken::kMeshNumTVertex:
        hr = Count(&object.textureVertexCount, INT32_MAX);
        if (hr == S_OK) {
          object.textureVertices.assign(static_cast<std::size_t>(object.textureVertexCount), {});
        }
        break;
      case AseToken::kMeshTVert: {
        std::int32_t i = 0;
        AseTextureVertex t;
        if ((hr = Int(&i)) != S_OK || (hr = Float(&t.u)) != S_OK || (hr = Float(&t.v)) != S_OK) {
          return hr;
        }
        if ((hr = CheckIndex(i, object.textureVertices.size(), "texture vertices")) != S_OK) {
          return hr;
        }
        object.textureVertices[static_cast<std::size_t>(i)] = t;
        ReadTextureVertexLines(object);
        break;
      }
      case AseToken::kMeshNumTVFaces:
        hr = Count(&object.textureFaceCount, INT32_MAX);
        if (hr == S_OK) {
          object.textureFaces.assign(static_cast<std::size_t>(object.textureFaceCount), {});
        }
        break;
      case AseToken::kMeshTFace: {
        std::int32_t i = 0, a = 0, b = 0, c = 0;
        if ((hr = Int(&i)) != S_OK || (hr = Int(&a)) != S_OK || (hr = Int(&b)) != S_OK ||
            (hr = Int(&c)) != S_OK) {
          return hr;
        }
        if ((hr = CheckIndex(i, object.textureFaces.size(), "texture faces")) != S_OK) return hr;
        for (const std::int32_t corner : {a, b, c}) {
          if (corner < 0 || static_cast<std::size_t>(corner) >= object.textureVertices.size()) {
            return Refuse("corner %d is beyond the %zu texture vertices", corner,
                          object.textureVertices.size());
          }
        }
        object.textureFaces[static_cast<std::size_t>(i)] = {a, c, b};
        ReadTextureFaceLines(object);
        break;
      }
      case AseToken::kMeshNormals:
        hr = ReadNormals(object);
        break;
      case AseToken::kTmAnimation:
        hr = ReadAnimation(object);
        break;
      case AseToken::kMaterialRef:
        hr = Int(&object.materialIndex);
        object.materialRefAt = keywordAt_;
        break;
      case AseToken::kPhysiqueNumAssignment: {
        std::int32_t n = 0;
        hr = Count(&n, INT32_MAX);
        if (hr == S_OK) object.physique.assign(static_cast<std::size_t>(n), {});
        break;
      }
      case AseToken::kPhysiqueRigid: {
        std::int32_t v = 0;
        std::string name;
        std::uint16_t bone = kNoBone;
        if ((hr = Int(&v)) != S_OK) return hr;
        const std::string_view line = stream_.ReadLine();
        const BoneMemo* memo = RememberedBone(line);
        if (memo == nullptr && (hr = Name(line, &name)) != S_OK) return hr;
        if ((hr = CheckIndex(v, object.physique.size(), "vertex assignments")) != S_OK) return hr;
        if (memo != nullptr) {
          bone = memo->bone;
        } else {
          if ((hr = Bone(name, &bone)) != S_OK) return hr;
          RememberBone(line, bone);
        }
        object.physique[static_cast<std::size_t>(v)].links.assign(1, BoneWeight{1.0f, bone, 0});
        ReadPhysiqueLines(object);
        break;
      }
      case AseToken::kPhysiqueBlended: {
        std::int32_t v = 0;
        if ((hr = Int(&v)) != S_OK) return hr;
        if ((hr = CheckIndex(v, object.physique.size(), "vertex assignments")) != S_OK) return hr;
        hr = ReadBlendedAssignment(object, v);
        if (hr == S_OK) ReadPhysiqueLines(object);
        break;
      }
      default:
        break;
    }
    return hr;
  });
}

HRESULT SceneReader::ReadFaceList(AseObject& object) {
  if (HRESULT hr = Charge(object.faceCount); hr != S_OK) return hr;
  object.faces.assign(static_cast<std::size_t>(object.faceCount), {});
  std::int64_t current = -1;
  return ReadBlock([&](AseToken token) -> HRESULT {
    switch (token) {
      case AseToken::kMeshFace: {
        ++current;
        // "*MESH_FACE 12: A: 0 B: 1 C: 2": the face number and each label are words.
        std::string_view faceNumber, label;
        std::int32_t corners[3] = {};
        if (HRESULT hr = Word(&faceNumber); hr != S_OK) return hr;
        for (std::int32_t& corner : corners) {
          HRESULT hr = Word(&label);
          if (hr == S_OK) hr = Int(&corner);
          if (hr != S_OK) return hr;
        }
        if (static_cast<std::uint64_t>(current) >= object.faces.size()) {
          return Refuse("more faces than the %zu of *MESH_NUMFACES", object.faces.size());
        }
        for (const std::int32_t corner : corners) {
          if (corner < 0 || static_cast<std::size_t>(corner) >= object.vertices.size()) {
            return Refuse("corner %d is beyond the %zu vertices", corner, object.vertices.size());
          }
        }
        object.faces[static_cast<std::size_t>(current)] = {
            static_cast<std::uint16_t>(corners[0]), static_cast<std::uint16_t>(corners[1]),
            static_cast<std::uint16_t>(corners[2]), 0};
        break;
      }
      case AseToken::kMeshMtlId: {
        // Not used further: a value that is not a number, or one before any face, is dropped.
        std::int32_t id = 0;
        const Status status = stream_.ReadInt(&id);
        if (status == Status::kEnd) return E_FAIL;
        if (status == Status::kOk && current >= 0 &&
            static_cast<std::uint64_t>(current) < object.faces.size()) {
          object.faces[static_cast<std::size_t>(current)].materialId = id;
        }
        // A face line ends with its material id: the lines after it are most likely faces.
        ReadFaceLines(object, &current);
        break;
      }
      default:
        break;
    }
    return S_OK;
  });
}

#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
namespace {

// The exporters' face line from its keyword through the blank after "*MESH_SMOOTHING", every
// number printed as "%4d" (blanks, then one to four digits) in a field marked '#'.
constexpr char kFaceForm[] =
    "*MESH_FACE ####:    A: #### B: #### C: #### AB: #### BC: #### CA: ####\t *MESH_SMOOTHING ";
constexpr std::size_t kFaceFormSize = sizeof kFaceForm - 1;  // 88
constexpr std::size_t kFaceFormBlocks = 6;                   // of 16 bytes, read from the line
static_assert(kFaceFormSize <= 16 * kFaceFormBlocks && kFaceFormSize > 64);

// Bit i of a mask stands for byte i of the form: bytes 0 to 63 in the first word, 64 on in the
// second.
struct FaceFormMasks {
  std::uint64_t fixed[2] = {};       // bytes that must be the form's own
  std::uint64_t field[2] = {};       // the number fields' bytes
  std::uint64_t fieldFirst[2] = {};  // each field's first byte
  std::uint64_t fieldLast[2] = {};   // each field's last byte
  char bytes[16 * kFaceFormBlocks] = {};
};

constexpr FaceFormMasks MakeFaceFormMasks() {
  FaceFormMasks m;
  for (std::size_t i = 0; i < kFaceFormSize; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    const std::size_t w = i / 64;
    m.bytes[i] = kFaceForm[i];
    if (kFaceForm[i] != '#') {
      m.fixed[w] |= bit;
      continue;
    }
    m.field[w] |= bit;
    if (kFaceForm[i - 1] != '#') m.fieldFirst[w] |= bit;
    if (kFaceForm[i + 1] != '#') m.fieldLast[w] |= bit;
  }
  return m;
}

constexpr FaceFormMasks kFaceFormMasks = MakeFaceFormMasks();

// The value of a "%4d" field at p: its blanks' low bits are zero, leading zeros.
std::int32_t FaceFieldValue(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  v &= 0x0F0F0F0Fu;
  v = (v * 10 + (v >> 8)) & 0x00FF00FFu;
  return static_cast<std::int32_t>((v & 0xFFu) * 100 + (v >> 16));
}

// Whether the face line whose keyword begins at k, with at least 16 * kFaceFormBlocks bytes
// readable from there, stands in the form kFaceForm; then its corners A, B and C.
[[gnu::always_inline]] inline bool ReadFaceForm(const char* k, std::int32_t corners[3]) {
  std::uint64_t same[2] = {}, blank[2] = {}, digit[2] = {};
  for (std::size_t b = 0; b < kFaceFormBlocks; ++b) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 16 * b));
    const __m128i form =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFaceFormMasks.bytes + 16 * b));
    const __m128i values = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const auto bits = [](__m128i m) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
    };
    const unsigned shift = static_cast<unsigned>(16 * (b % 4));
    same[b / 4] |= bits(_mm_cmpeq_epi8(v, form)) << shift;
    blank[b / 4] |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))) << shift;
    digit[b / 4] |= bits(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values)) << shift;
  }
  std::uint64_t wrong = 0;
  for (int w = 0; w < 2; ++w) {
    const FaceFormMasks& m = kFaceFormMasks;
    // Fixed bytes as the form has them; fields of blanks and digits, ending in a digit, with no
    // blank after a digit.
    wrong |= (m.fixed[w] & ~same[w]) | (m.field[w] & ~(blank[w] | digit[w])) |
             (m.fieldLast[w] & ~digit[w]) |
             ((digit[w] << 1) & blank[w] & m.field[w] & ~m.fieldFirst[w]);
  }
  if (wrong != 0) return false;
  corners[0] = FaceFieldValue(k + 23);
  corners[1] = FaceFieldValue(k + 31);
  corners[2] = FaceFieldValue(k + 39);
  return true;
}

}  // namespace
#endif

// From just after a face line's material id: "*MESH_FACE 12:    A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 0
// \t *MESH_SMOOTHING 1 \t*MESH_MTLID 0" read word for word as the face list's reader reads it
// (the face number and the labels are words, the words between the marked ones are passed over),
// with the marked words compared in place instead of looked up.
void SceneReader::ReadFaceLines(AseObject& object, std::int64_t* current) {
  const char* line = stream_.Here();
  for (;; line = stream_.Here()) {
    std::string_view word, faceNumber, label;
    std::int32_t corners[3] = {};
#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The usual line up to its smoothing group in one step: its words are those read below.
    static constexpr char kFace[] = "*MESH_FACE";
    const char* keyword = nullptr;
    if (stream_.ReadKeywordIf(kFace) &&
        static_cast<std::size_t>(stream_.End() - (keyword = stream_.Here() - (sizeof kFace - 1))) >=
            16 * kFaceFormBlocks &&
        ReadFaceForm(keyword, corners)) {
      stream_.ReturnTo(keyword + kFaceFormSize - 1);
    } else
#endif
    {
      stream_.ReturnTo(line);
      if (!stream_.ReadMarkedWord(&word) || !AseStream::IsWord(word, kFace)) break;
      if (!stream_.ReadWord(&faceNumber)) break;
      bool read = true;
      for (std::int32_t& corner : corners) {
        read = read && stream_.ReadWord(&label) && stream_.ReadInt(&corner) == Status::kOk;
      }
      if (!read || !stream_.ReadMarkedWord(&word) || !AseStream::IsWord(word, "*MESH_SMOOTHING"))
        break;
    }
    std::int32_t id = 0;
    if (!stream_.ReadMarkedWord(&word) || !AseStream::IsWord(word, "*MESH_MTLID") ||
        stream_.ReadInt(&id) != Status::kOk) {
      break;
    }
    const std::int64_t face = *current + 1;
    if (static_cast<std::uint64_t>(face) >= object.faces.size()) break;
    const std::size_t vertexCount = object.vertices.size();
    if (corners[0] < 0 || static_cast<std::size_t>(corners[0]) >= vertexCount || corners[1] < 0 ||
        static_cast<std::size_t>(corners[1]) >= vertexCount || corners[2] < 0 ||
        static_cast<std::size_t>(corners[2]) >= vertexCount) {
      break;
    }
    *current = face;
    object.faces[static_cast<std::size_t>(face)] = {static_cast<std::uint16_t>(corners[0]),
                                                    static_cast<std::uint16_t>(corners[1]),
                                                    static_cast<std::uint16_t>(corners[2]), 0};
    object.faces[static_cast<std::size_t>(face)].materialId = id;
  }
  stream_.ReturnTo(line);
}

namespace {

// A "*MESH_VERTEXNORMAL" line's values: index (a word read as a float, truncated toward zero,
// already checked against the vertices) and x, y, z as the file gives them.
void StoreNormal(AseObject& object, std::vector<std::uint8_t>& zeroed, std::size_t i,
                 const float values[4]) {
  object.normals[i] = {values[1], values[3], values[2]};
  // Degenerate faces in old exports have NaN normals: drawn as a zero normal.
  const Vector3& n = object.normals[i];
  if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) {
    object.normals[i] = {};
    zeroed[i] = 1;
  }
  object.normalGiven[i] = 1;
}

}  // namespace

// "*MESH_FACENORMAL 5\t0.0000\t-1.0000\t0.0000" and the "*MESH_VERTEXNORMAL" lines under it.
// A face normal's numbers are words the normals' reader passes over; a vertex normal's four
// values must each be a short decimal standing as a word of its own: the words that reader reads
// as floats, and a short decimal's float is the one it gives.
void SceneReader::ReadNormalLines(AseObject& object, std::vector<std::uint8_t>& zeroed) {
  const char* line = stream_.Here();
  for (;; line = stream_.Here()) {
    if (!stream_.ReadKeywordIf("*MESH_VERTEXNORMAL")) {
      if (!stream_.ReadKeywordIf("*MESH_FACENORMAL")) break;
      stream_.SkipUnmarkedWords();
      continue;
    }
    float values[4];
    if (!stream_.ReadWholeFirstDecimalWords<4>(values)) break;
    const double index = std::trunc(static_cast<double>(values[0]));
    if (!(index >= 0.0 && index < static_cast<double>(object.normals.size()))) break;
    StoreNormal(object, zeroed, static_cast<std::size_t>(index), values);
  }
  stream_.ReturnTo(line);
}

HRESULT SceneReader::ReadNormals(AseObject& object) {
  if (HRESULT hr = Charge(object.vertexCount); hr != S_OK) return hr;
  object.normals.assign(static_cast<std::size_t>(object.vertexCount), {});
  object.normalGiven.assign(static_cast<std::size_t>(object.vertexCount), 0);
  std::vector<std::uint8_t> zeroed(static_cast<std::size_t>(object.vertexCount), 0);
  for (;;) {
    ReadNormalLines(object, zeroed);
    AseToken token;
    if (HRESULT hr = NextToken(&token); hr != S_OK) return hr;
    if (token == AseToken::kCloseBrace) {
      object.zeroedNormals = static_cast<std::int32_t>(std::count(zeroed.begin(), zeroed.end(), 1));
      return S_OK;
    }
    if (token != AseToken::kMeshVertexNormal) continue;
    std::string_view words[4];
    float values[4];
    if (!stream_.ReadWordAsFloat(&words[0], &values[0]) ||
        !stream_.ReadWordAsFloat(&words[1], &values[1]) ||
        !stream_.ReadWordAsFloat(&words[2], &values[2]) ||
        !stream_.ReadWordAsFloat(&words[3], &values[3])) {
      return E_FAIL;
    }
    // The index is a word converted to float and truncated toward zero.
    const double index = std::trunc(static_cast<double>(values[0]));
    if (!(index >= 0.0 && index < static_cast<double>(object.normals.size()))) {
      return Refuse("vertex %.*s is beyond the %zu vertices", static_cast<int>(words[0].size()),
                    words[0].data(), object.normals.size());
    }
    StoreNormal(object, zeroed, static_cast<std::size_t>(index), values);
  }
}

// "*MESH_VERTEX    5\t0.0100\t0.0000\t0.0500": the values short decimals standing as words of
// their own, the floats the general reader's would give.
void SceneReader::ReadVertexLines(AseObject& object) {
  ReadListLines(
      "*MESH_VERTEX", false, [&]() __attribute__((always_inline)) {
        std::int32_t i = 0;
        float v[3];
        if (stream_.ReadInt(&i) != Status::kOk || !stream_.ReadShortDecimalWords<3>(v) || i < 0 ||
            static_cast<std::size_t>(i) >= object.vertices.size()) {
          return false;
        }
        object.vertices[static_cast<std::size_t>(i)] = {v[0], v[2], v[1]};
        return true;
      });
}

// "*MESH_TVERT 5\t0.0847\t0.0000\t0.0000": the third value is a word the general reader
// passes over on its way to the next keyword.
void SceneReader::ReadTextureVertexLines(AseObject& object) {
  ReadListLines(
      "*MESH_TVERT", true, [&]() __attribute__((always_inline)) {
        std::int32_t i = 0;
        float t[2];
        if (stream_.ReadInt(&i) != Status::kOk || !stream_.ReadShortDecimalWords<2>(t) || i < 0 ||
            static_cast<std::size_t>(i) >= object.textureVertices.size()) {
          return false;
        }
        object.textureVertices[static_cast<std::size_t>(i)] = {t[0], t[1]};
        return true;
      });
}

// "*MESH_TFACE 5\t61\t62\t2".
void SceneReader::ReadTextureFaceLines(AseObject& object) {
  ReadListLines(
      "*MESH_TFACE", false, [&]() __attribute__((always_inline)) {
        std::int32_t i = 0, a = 0, b = 0, c = 0;
        if (stream_.ReadInt(&i) != Status::kOk || stream_.ReadInt(&a) != Status::kOk ||
            stream_.ReadInt(&b) != Status::kOk || stream_.ReadInt(&c) != Status::kOk || i < 0 ||
            static_cast<std::size_t>(i) >= object.textureFaces.size()) {
          return false;
        }
        const std::size_t count = object.textureVertices.size();
        if (a < 0 || static_cast<std::size_t>(a) >= count || b < 0 ||
            static_cast<std::size_t>(b) >= count || c < 0 || static_cast<std::size_t>(c) >= count) {
          return false;
        }
        object.textureFaces[static_cast<std::size_t>(i)] = {a, c, b};
        return true;
      });
}

// "*CONTROL_POS_SAMPLE 160\t0.0100\t0.0000\t0.1000": the values read by the general reader's
// number reader, so every form of number it takes reads the same. Lines of short decimals
// standing as words are read in one step: the floats that reader gives, all finite.
template <int K>
inline bool SceneReader::SampleValues(float (&values)[K]) {
  const char* const start = stream_.Here();
  if (stream_.ReadWholeFirstDecimalWords<K>(values)) return true;
  stream_.ReturnTo(start);
  for (float& value : values) {
    if (stream_.ReadFloat(&value) != Status::kOk || !std::isfinite(value)) return false;
  }
  return true;
}

void SceneReader::ReadPositionSampleLines(AseObject& object) {
  ReadListLines(
      "*CONTROL_POS_SAMPLE", false, [&]() __attribute__((always_inline)) {
        float values[4];
        if (!SampleValues(values) || doc_.ticksPerFrame == 0.0f) return false;
        AnimKey& key = object.positionSamples.emplace_back();
        key.time = values[0] / doc_.ticksPerFrame;
        key.position = {values[1], values[3], values[2]};
        return true;
      });
}

// "*CONTROL_ROT_SAMPLE 160\t0.0000\t0.6000\t0.8000\t0.0200", as the position samples.
void SceneReader::ReadRotationSampleLines(AseObject& object) {
  ReadListLines(
      "*CONTROL_ROT_SAMPLE", false, [&]() __attribute__((always_inline)) {
        float values[5];
        if (!SampleValues(values) || doc_.ticksPerFrame == 0.0f) return false;
        AnimKey& key = object.rotationSamples.emplace_back();
        key.time = values[0] / doc_.ticksPerFrame;
        QuaternionFromAxisAngle(key.rotation, Vector3(values[1], values[3], values[2]), -values[4]);
        return true;
      });
}

bool SceneReader::PhysiqueBone(std::string_view line, std::uint16_t* bone) {
  if (const BoneMemo* memo = RememberedBone(line); memo != nullptr) {
    *bone = memo->bone;
    return true;
  }
  const std::string name = CleanAseName(line);
  if (name.size() >= static_cast<std::size_t>(kNameSize)) return false;
  const std::int32_t index = names_.FindAseObject(name);
  if (index >= kNoBone) return false;
  *bone = index < 0 ? kNoBone : static_cast<std::uint16_t>(index);
  RememberBone(line, *bone);
  return true;
}

// From just after a vertex assignment, the exporters' assignments that follow it:
//   *PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE 3 "Bip01 Spine"
//   *PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE 4 {
//     *PHYSIQUE_VERTEXASSIGNMENT_NUMNODE 2
//     *PHYSIQUE_VERTEXASSIGNMENT_NODELIST {
//       *PHYSIQUE_VERTEXASSIGNMENT_NODE 0 0.6000 "Bip01 Spine"
//       ...
//     }
//   }
// word for word as the object's and the blended block's readers read them, the marked words
// compared in place. A blended assignment is kept apart until its last brace, then charged and
// stored as that reader does.
void SceneReader::ReadPhysiqueLines(AseObject& object) {
  static constexpr char kRigid[] = "*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE";
  static constexpr char kBlended[] = "*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE";
  static constexpr char kNumNode[] = "*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE";
  static constexpr char kNodeList[] = "*PHYSIQUE_VERTEXASSIGNMENT_NODELIST";
  static constexpr char kNode[] = "*PHYSIQUE_VERTEXASSIGNMENT_NODE";
  const auto is = [](std::string_view w, const auto& keyword) {
    return AseStream::IsWord(w, keyword);
  };
  // Larger link counts are left to the general reader.
  static constexpr std::int32_t kMostLinks = 8;
  // The next marked word is keyword: compared in place where it comes first, read as a word
  // otherwise (the words before it passed over); *word holds what was read when it is not.
  const auto next = [&](const auto& keyword, std::string_view* word)
      __attribute__((always_inline)) {
    return stream_.ReadKeywordIf(keyword) ||
           (stream_.ReadMarkedWord(word) && AseStream::IsWord(*word, keyword));
  };
  const auto isBrace = [](std::string_view w, char brace) {
    return w.size() == 1 && w[0] == brace;
  };
  const char* line = stream_.Here();
  for (;; line = stream_.Here()) {
    std::string_view word;
    std::int32_t v = 0;
    bool rigid = stream_.ReadKeywordIf(kRigid);
    if (!rigid && !stream_.ReadKeywordIf(kBlended)) {
      if (!stream_.ReadMarkedWord(&word) || (!is(word, kRigid) && !is(word, kBlended))) break;
      rigid = is(word, kRigid);
    }
    if (stream_.ReadInt(&v) != Status::kOk || v < 0 ||
        static_cast<std::size_t>(v) >= object.physique.size()) {
      break;
    }
    std::vector<BoneWeight>& links = object.physique[static_cast<std::size_t>(v)].links;
    if (rigid) {
      std::uint16_t bone = kNoBone;
      if (!PhysiqueBone(stream_.ReadLine(), &bone)) break;
      links.assign(1, BoneWeight{1.0f, bone, 0});
      continue;
    }
    std::int32_t n = 0;
    if (!stream_.ReadWord(&word) || !isBrace(word, '{') || !next(kNumNode, &word) ||
        stream_.ReadInt(&n) != Status::kOk || n < 0 || n > kMostLinks || n > budget_ ||
        !next(kNodeList, &word) || !stream_.ReadMarkedWord(&word) || !isBrace(word, '{')) {
      break;
    }
    // The pairs no line gives stay empty.
    BoneWeight read[kMostLinks];
    std::fill_n(read, n, BoneWeight{});
    bool ok = true;
    while (ok && next(kNode, &word)) {
      std::int32_t k = 0;
      float weight = 0.0f;
      std::uint16_t bone = kNoBone;
      ok = stream_.ReadInt(&k) == Status::kOk && stream_.ReadFloat(&weight) == Status::kOk &&
           std::isfinite(weight) && PhysiqueBone(stream_.ReadLine(), &bone) && k >= 0 && k < n;
      if (ok) read[k] = {weight, bone, 0};
    }
    // The list's closing brace has been read; the assignment's must come next.
    if (!ok || !isBrace(word, '}') || !stream_.ReadMarkedWord(&word) || !isBrace(word, '}')) break;
    budget_ -= n;
    links.assign(read, read + n);
  }
  stream_.ReturnTo(line);
}

HRESULT SceneReader::ReadAnimation(AseObject& object) {
  object.positionSamples.clear();
  object.rotationSamples.clear();
  return ReadBlock([&](AseToken token) -> HRESULT {
    HRESULT hr = S_OK;
    switch (token) {
      case AseToken::kControlPosSample: {
        float time = 0.0f;
        Vector3 p;
        if ((hr = Float(&time)) != S_OK || (hr = Vector(&p)) != S_OK) return hr;
        if (doc_.ticksPerFrame == 0.0f) return Refuse("*SCENE_TICKSPERFRAME is 0 or not read yet");
        AnimKey& key = object.positionSamples.emplace_back();
        key.time = time / doc_.ticksPerFrame;
        key.position = {p.x, p.z, p.y};
        ReadPositionSampleLines(object);
        break;
      }
      case AseToken::kControlRotSample: {
        float time = 0.0f, angle = 0.0f;
        Vector3 axis;
        if ((hr = Float(&time)) != S_OK || (hr = Vector(&axis)) != S_OK ||
            (hr = Float(&angle)) != S_OK) {
          return hr;
        }
        if (doc_.ticksPerFrame == 0.0f) return Refuse("*SCENE_TICKSPERFRAME is 0 or not read yet");
        AnimKey& key = object.rotationSamples.emplace_back();
        key.time = time / doc_.ticksPerFrame;
        // The axis is taken as it stands, not normalised.
        QuaternionFromAxisAngle(key.rotation, Vector3(axis.x, axis.z, axis.y), -angle);
        ReadRotationSampleLines(object);
        break;
      }
      default:
        break;
    }
    return S_OK;
  });
}

HRESULT SceneReader::ReadBlendedAssignment(AseObject& object, std::int32_t vertex) {
  std::vector<BoneWeight>& links = object.physique[static_cast<std::size_t>(vertex)].links;
  return ReadBlock([&](AseToken token) -> HRESULT {
    HRESULT hr = S_OK;
    switch (token) {
      case AseToken::kPhysiqueNumNode: {
        std::int32_t n = 0;
        if ((hr = Count(&n, INT32_MAX)) != S_OK) return hr;
        links.assign(static_cast<std::size_t>(n), BoneWeight{});
        break;
      }
      case AseToken::kPhysiqueNode: {
        std::int32_t k = 0;
        float weight = 0.0f;
        std::string name;
        std::uint16_t bone = kNoBone;
        if ((hr = Int(&k)) != S_OK || (hr = Float(&weight)) != S_OK) return hr;
        const std::string_view line = stream_.ReadLine();
        const BoneMemo* memo = RememberedBone(line);
        if (memo == nullptr && (hr = Name(line, &name)) != S_OK) return hr;
        if (k < 0 || static_cast<std::size_t>(k) >= links.size()) {
          return Refuse("pair %d is beyond the %zu bones given for vertex %d", k, links.size(),
                        vertex);
        }
        if (memo != nullptr) {
          bone = memo->bone;
        } else {
          if ((hr = Bone(name, &bone)) != S_OK) return hr;
          RememberBone(line, bone);
        }
        links[static_cast<std::size_t>(k)] = {weight, bone, 0};
        break;
      }
      default:
        break;
    }
    return S_OK;
  });
}

}  // namespace

AseBlockCounts CountAseBlocks(std::string_view text) {
  // The same as classifying every word, faster: the only words that count, "*MATERIAL",
  // "*GEOMOBJECT" and the comment marks "/*" and "*/", all hold a star, so the scan jumps from
  // star to star and looks at whole words only there.
  AseBlockCounts counts;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const auto isSpace = [](char c) { return AseStream::IsWhitespace(c); };
  const auto startsWord = [&](const char* q) { return q == begin || isSpace(q[-1]); };
  const auto endsWord = [&](const char* q) { return q == end || isSpace(*q); };
  bool inComment = false;
  const char* p = begin;
  while (p < end) {
    const char* star =
        static_cast<const char*>(std::memchr(p, '*', static_cast<std::size_t>(end - p)));
    if (star == nullptr) break;
    p = star + 1;
    if (inComment) {
      if (startsWord(star) && p < end && *p == '/' && endsWord(p + 1)) {
        inComment = false;
        p = star + 2;
      }
      continue;
    }
    if (star > begin && star[-1] == '/' && startsWord(star - 1) && endsWord(p)) {
      inComment = true;
      continue;
    }
    if (!startsWord(star)) continue;
    const char* wordEnd = p;
    while (!endsWord(wordEnd)) ++wordEnd;
    const std::string_view word(star, static_cast<std::size_t>(wordEnd - star));
    if (word == "*MATERIAL") ++counts.materials;
    if (word == "*GEOMOBJECT") ++counts.geomObjects;
    p = wordEnd;
  }
  return counts;
}

void CountAseObjectLines(std::string_view text, AseObject* object) {
  const AseStream stream(text);
  if (object->at != nullptr) object->line = stream.LineAt(object->at);
  if (object->materialRefAt != nullptr) {
    object->materialRefLine = stream.LineAt(object->materialRefAt);
  }
}

HRESULT ReadAseDocument(std::string_view text, AseDocument* document, std::string* reason) {
  *document = AseDocument();
  std::string ignored;
  SceneReader reader(text, document, reason != nullptr ? reason : &ignored);
  return reader.Run();
}

}  // namespace tervalo
