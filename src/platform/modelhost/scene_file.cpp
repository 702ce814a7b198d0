/*
 * Turns a JSON scene text into a MemoryScene, or into a null result with a reason. LoadSceneFile
 * reads the bytes and hands them to ParseSceneText, which builds a DOM through CollectingSax and
 * then runs a SceneReader over it once. The reader fills the scene while it checks, so its order
 * matters: tick settings come before times, materials before nodes, and the nodes before their
 * modifier stacks. A failed check returns false up through the callers, and the half-built scene
 * is dropped.
 */
#include "platform/modelhost/scene_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace tervalo::modelhost {
namespace {

using Json = nlohmann::json;

constexpr float kPi = 3.14159265358979f;
// The message for a wrong version spells this number out, so the two must change together.
constexpr int kFormatVersion = 1;

// Builds the DOM like nlohmann's own parser but keeps the parse error's text instead of
// throwing it.
class CollectingSax {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // The false stops the DOM builder from throwing on errors. It fills root through a reference, so
  // root must outlive this object.
  explicit CollectingSax(Json& root) : dom_(root, false) {}
  // Json::sax_parse calls these event methods by name, so their names and signatures must match
  // the library's SAX interface. The value events go to dom_ unchanged, and its return value
  // decides whether parsing goes on.
  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return dom_.start_object(n); }
  bool key(string_t& v) { return dom_.key(v); }
  bool end_object() { return dom_.end_object(); }
  bool start_array(std::size_t n) { return dom_.start_array(n); }
  bool end_array() { return dom_.end_array(); }
  // Returning false ends the parse. The parameter is the library's base exception type, so a
  // number too large for a double is reported here as well as a syntax error.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    message = e.what();
    return false;
  }
  // Stays empty until parse_error runs; ParseSceneText takes any text here as a failed parse.
  std::string message;

 private:
  // This class lives in the library's detail namespace, which is not public interface, so check it
  // when the library version changes.
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
};

// Reads one scene; every check failure records the first reason and makes the read fail.
class SceneReader {
 public:
  // Both pointers are borrowed and must outlive the reader. The error text must be empty at the
  // start, because Fail keeps whatever is already there.
  SceneReader(MemoryScene* scene, std::string* error) : scene_(scene), error_(error) {}

  bool Read(const Json& root) {
    if (!root.is_object()) return Fail("", "the scene must be a JSON object");
    const Json* format = Find(root, "format");
    if (format == nullptr || !format->is_string() || *format != "tervalo-scene") {
      return Fail("", "\"format\" must be \"tervalo-scene\"");
    }
    const Json* version = Find(root, "version");
    // is_number_integer accepts signed and unsigned integers but not floats, so 1 passes while 1.0
    // and "1" are refused.
    if (version == nullptr || !version->is_number_integer() || *version != kFormatVersion) {
      return Fail("", "\"version\" must be 1");
    }
    // These defaults hold when the keys are absent: 30 frames of 160 ticks make 4800 ticks per
    // second.
    int frameRate = 30;
    int ticksPerFrame = 160;
    if (!OptionalInt(root, "frameRate", "", 1, 1000, &frameRate)) return false;
    if (!OptionalInt(root, "ticksPerFrame", "", 1, 1000000, &ticksPerFrame)) return false;
    scene_->frameRate = frameRate;
    // Must be stored before anything below reads a time, because FrameToTick multiplies by it: at
    // 160 ticks per frame, frame 10 is tick 1600.
    scene_->ticksPerFrame = ticksPerFrame;
    if (const Json* range = Find(root, "animationRange")) {
      float frames[2] = {0, 0};
      if (!Floats(*range, "animationRange", 2, frames)) return false;
      scene_->animRange.start = FrameToTick(frames[0]);
      scene_->animRange.end = FrameToTick(frames[1]);
      // The comparison is made on ticks, after rounding. An equal start and end is accepted.
      if (scene_->animRange.end < scene_->animRange.start) {
        return Fail("animationRange", "the end comes before the start");
      }
    }
    if (const Json* materials = Find(root, "materials")) {
      if (!materials->is_array()) return Fail("materials", "must be an array");
      for (std::size_t i = 0; i < materials->size(); ++i) {
        if (!ReadMaterial((*materials)[i], "materials[" + std::to_string(i) + "]")) return false;
      }
    }
    // A scene without "nodes" is valid and ends the read early. A null value is not the same as a
    // missing key and is refused, since it is not an array.
    const Json* nodes = Find(root, "nodes");
    if (nodes != nullptr && !nodes->is_array()) return Fail("nodes", "must be an array");
    if (nodes == nullptr) return true;
    for (std::size_t i = 0; i < nodes->size(); ++i) {
      if (!ReadNode((*nodes)[i], i)) return false;
    }
    // Physique names bones that may come later in the list, so stacks are read last.
    for (std::size_t i = 0; i < nodes->size(); ++i) {
      // Pairing entry i with Nodes()[i] relies on ReadNode adding exactly one node per entry, in
      // list order.
      if (!ReadModifiers((*nodes)[i], scene_->Nodes()[i].get(), NodeWhere(i))) return false;
    }
    return true;
  }

 private:
  // Returns false so that a check can end with "return Fail(...)". The first reason wins, so an
  // outer caller cannot replace the more exact text of an inner one. A typical result is
  // "materials[2]: must be an object".
  bool Fail(const std::string& where, const std::string& what) {
    if (error_->empty()) *error_ = where.empty() ? what : where + ": " + what;
    return false;
  }

  // Gives null both for a missing key and for a value that is not an object, so callers can look
  // up a key before checking the type. A key whose value is JSON null still gives a pointer, to
  // that null. The pointer leads into the DOM and is valid while the DOM lives unchanged.
  static const Json* Find(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  // Needs node i to be in the scene already, because the name comes from there and not from the
  // JSON. The result looks like nodes[3] "Arm".
  std::string NodeWhere(std::size_t i) const {
    return "nodes[" + std::to_string(i) + "] \"" + scene_->Nodes()[i]->name + "\"";
  }

  // Works in double so that the product is not rounded to float precision, then goes to the
  // nearest tick, with halves away from zero. At 160 ticks per frame, frame 0.01 is 1.6 ticks and
  // becomes tick 2.
  TimeValue FrameToTick(float frame) const {
    return static_cast<TimeValue>(std::lround(static_cast<double>(frame) * scene_->ticksPerFrame));
  }

  bool Number(const Json& j, const std::string& where, float* out) {
    if (!j.is_number()) return Fail(where, "must be a number");
    const double v = j.get<double>();
    // Checked while still a double: 1e30 is well below the largest float, about 3.4e38, so the
    // narrowing that follows cannot overflow.
    if (!std::isfinite(v) || std::fabs(v) > 1e30) return Fail(where, "number out of range");
    *out = static_cast<float>(v);
    return true;
  }

  // The array must have exactly n entries, and out must have room for n. When an entry fails,
  // those before it have already been written to out.
  bool Floats(const Json& j, const std::string& where, std::size_t n, float* out) {
    if (!j.is_array() || j.size() != n) {
      return Fail(where, "must be an array of " + std::to_string(n) + " numbers");
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!Number(j[i], where + "[" + std::to_string(i) + "]", &out[i])) return false;
    }
    return true;
  }

  // Reads into a local array first, so *out keeps its old value unless the three numbers pass.
  bool Vector(const Json& j, const std::string& where, Point3* out) {
    float v[3];
    if (!Floats(j, where, 3, v)) return false;
    *out = Point3(v[0], v[1], v[2]);
    return true;
  }

  // A missing key succeeds and leaves *out alone, so the value the caller put there is the
  // default. A null counts as present and fails. With an empty where, the message names just the
  // key.
  bool OptionalInt(const Json& object, const char* key, const std::string& where, long long low,
                   long long high, int* out) {
    const Json* j = Find(object, key);
    if (j == nullptr) return true;
    const std::string at = where.empty() ? key : where + "." + key;
    if (!j->is_number_integer()) return Fail(at, "must be an integer");
    // An unsigned value beyond the range of long long turns negative here. The callers pass 1 as
    // low, so such a value is refused by the range check.
    const long long v = j->get<long long>();
    if (v < low || v > high) {
      return Fail(at, "must be from " + std::to_string(low) + " to " + std::to_string(high));
    }
    *out = static_cast<int>(v);
    return true;
  }

  // Follows the same rule as OptionalInt: a missing key leaves *out as the caller set it. The path
  // is built with a dot, so where must not be empty.
  bool OptionalBool(const Json& object, const char* key, const std::string& where, bool* out) {
    const Json* j = Find(object, key);
    if (j == nullptr) return true;
    if (!j->is_boolean()) return Fail(where + "." + key, "must be true or false");
    *out = j->get<bool>();
    return true;
  }

  // limit is a count, so the largest valid index is limit - 1, and a limit of 0 refuses every
  // index. Integers too large for long long turn negative in the conversion and fail the first
  // check.
  bool Index(const Json& j, const std::string& where, std::size_t limit, DWORD* out) {
    if (!j.is_number_integer() || j.get<long long>() < 0) {
      return Fail(where, "must be an index (an integer of 0 or more)");
    }
    const long long v = j.get<long long>();
    if (static_cast<unsigned long long>(v) >= limit) {
      return Fail(where, "index " + std::to_string(v) + " is not below " + std::to_string(limit));
    }
    *out = static_cast<DWORD>(v);
    return true;
  }

  // The rows are stored as given, with no check that they form a rotation or can be inverted. *out
  // is assigned after the four rows have passed.
  bool Matrix(const Json& j, const std::string& where, Matrix3* out) {
    if (!j.is_array() || j.size() != 4) return Fail(where, "must be 4 rows of 3 numbers");
    Matrix3 m;
    for (int r = 0; r < 4; ++r) {
      Point3 row;
      if (!Vector(j[r], where + "[" + std::to_string(r) + "]", &row)) return false;
      m.SetRow(r, row);
    }
    *out = m;
    return true;
  }

  // The angle is in degrees and follows the right-hand rule through RightHandRotation. The axis
  // may have any length but zero. Other keys in j are ignored, which lets Keys pass a whole key
  // object here.
  bool Rotation(const Json& j, const std::string& where, Quat* out) {
    if (!j.is_object()) return Fail(where, "must be {\"axis\": [x, y, z], \"angle\": degrees}");
    const Json* axis = Find(j, "axis");
    const Json* angle = Find(j, "angle");
    if (axis == nullptr || angle == nullptr) {
      return Fail(where, "must be {\"axis\": [x, y, z], \"angle\": degrees}");
    }
    Point3 a;
    float degrees = 0;
    if (!Vector(*axis, where + ".axis", &a) || !Number(*angle, where + ".angle", &degrees)) {
      return false;
    }
    // Without this check QFromAngAxis would turn a zero axis into the identity, and the mistake in
    // the scene would go unnoticed.
    if (a.Length() == 0.0f) return Fail(where + ".axis", "must not be zero");
    *out = RightHandRotation(a, degrees);
    return true;
  }

  // position / rotation / scale, or matrix, into t.
  bool Transform(const Json& j, const std::string& where, KeyedTransform* t) {
    if (const Json* m = Find(j, "matrix")) {
      // "keys" is read elsewhere, by ReadNode, but is refused here so that one transform cannot be
      // given both a fixed matrix and key tracks.
      if (Find(j, "position") || Find(j, "rotation") || Find(j, "scale") || Find(j, "keys")) {
        return Fail(where, "\"matrix\" cannot be combined with position, rotation, scale or keys");
      }
      t->fixedMatrix = true;
      return Matrix(*m, where + ".matrix", &t->matrix);
    }
    // Position, rotation and scale are independent of each other; a missing one keeps the value
    // that t already holds.
    if (const Json* p = Find(j, "position")) {
      if (!Vector(*p, where + ".position", &t->position)) return false;
    }
    if (const Json* r = Find(j, "rotation")) {
      if (!Rotation(*r, where + ".rotation", &t->rotation)) return false;
    }
    if (const Json* s = Find(j, "scale")) {
      if (!Vector(*s, where + ".scale", &t->scale)) return false;
    }
    return true;
  }

  // previous is compared only when first is false, so a track may start at any time, including a
  // negative one.
  bool KeyTime(const Json& key, const std::string& where, TimeValue previous, bool first,
               TimeValue* out) {
    const Json* frame = Find(key, "frame");
    const Json* tick = Find(key, "tick");
    // The two null tests are equal when both keys are missing and also when both are given, so one
    // comparison refuses both cases.
    if ((frame == nullptr) == (tick == nullptr)) {
      return Fail(where, "a key needs exactly one of \"frame\" and \"tick\"");
    }
    if (frame != nullptr) {
      float f = 0;
      if (!Number(*frame, where + ".frame", &f)) return false;
      // 2.0e9 is below 2147483647, so the rounded tick fits a signed 32-bit integer. At 160 ticks
      // per frame the limit is frame 12500000 in either direction.
      if (std::fabs(static_cast<double>(f) * scene_->ticksPerFrame) > 2.0e9) {
        return Fail(where + ".frame", "is too far from 0");
      }
      *out = FrameToTick(f);
    } else {
      if (!tick->is_number_integer()) return Fail(where + ".tick", "must be an integer");
      const long long v = tick->get<long long>();
      if (v < std::numeric_limits<TimeValue>::min() || v > std::numeric_limits<TimeValue>::max()) {
        return Fail(where + ".tick", "is out of range");
      }
      *out = static_cast<TimeValue>(v);
    }
    // Compares ticks and not frames, so two keys that round to the same tick are refused: at 160
    // ticks per frame, frames 1 and 1.001 both become tick 160.
    if (!first && *out <= previous) return Fail(where, "key times must increase");
    return true;
  }

  // Appends the keys of up to three tracks to t, in file order, which KeyTime forces to be rising
  // time order. A missing track or an empty list adds nothing.
  bool Keys(const Json& keys, const std::string& where, KeyedTransform* t) {
    if (!keys.is_object()) return Fail(where, "must be an object of key lists");
    // The position in this list is the track number used below, so 1 must stay the rotation track,
    // whose keys hold an axis and an angle in place of "value".
    static const char* const kTracks[] = {"position", "rotation", "scale"};
    for (const auto& item : keys.items()) {
      bool known = false;
      // Track names are checked before reading, so a misspelt track fails here; the lookups by
      // name below would just skip it.
      for (const char* name : kTracks) known = known || item.key() == name;
      if (!known) return Fail(where, "unknown key track \"" + item.key() + "\"");
    }
    for (int track = 0; track < 3; ++track) {
      const Json* list = Find(keys, kTracks[track]);
      if (list == nullptr) continue;
      const std::string at = where + "." + kTracks[track];
      if (!list->is_array()) return Fail(at, "must be an array of keys");
      // Starts afresh for each track, since the tracks are timed independently and may share or
      // interleave key times.
      TimeValue previous = 0;
      for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& key = (*list)[i];
        const std::string k = at + "[" + std::to_string(i) + "]";
        if (!key.is_object()) return Fail(k, "must be an object");
        TimeValue time = 0;
        if (!KeyTime(key, k, previous, i == 0, &time)) return false;
        previous = time;
        if (track == 1) {
          Quat q;
          // The whole key is passed because "axis" and "angle" sit beside "frame" or "tick" in the
          // same object.
          if (!Rotation(key, k, &q)) return false;
          t->rotationKeys.push_back({time, q});
          continue;
        }
        const Json* value = Find(key, "value");
        if (value == nullptr) return Fail(k, "needs \"value\": [x, y, z]");
        Point3 v;
        if (!Vector(*value, k + ".value", &v)) return false;
        if (track == 0) {
          t->positionKeys.push_back({time, v});
        } else {
          t->scaleKeys.push_back({time, v});
        }
      }
    }
    return true;
  }

  // A null entry succeeds with a null map, which stands for an empty slot. Otherwise *out is set
  // at the end, once the map has passed its checks.
  bool ReadMap(const Json& j, const std::string& where, Texmap** out) {
    if (j.is_null()) {
      *out = nullptr;
      return true;
    }
    if (!j.is_object()) return Fail(where, "must be a map object or null");
    const Json* bitmap = Find(j, "bitmap");
    const Json* procedural = Find(j, "procedural");
    // Equal null tests mean neither or both were given, and both cases are refused.
    if ((bitmap == nullptr) == (procedural == nullptr)) {
      return Fail(where, "a map needs exactly one of \"bitmap\" and \"procedural\"");
    }
    // The flag tells the scene whether this is a bitmap. For a procedural map the name must be a
    // text but is not stored. A failure further down leaves the map in scene_, which
    // ParseSceneText then discards.
    MemoryTexmap* map = scene_->AddTexmap(bitmap != nullptr);
    if (bitmap != nullptr) {
      if (!bitmap->is_string()) return Fail(where + ".bitmap", "must be a path text");
      map->mapName = bitmap->get<std::string>();
    } else if (!procedural->is_string()) {
      return Fail(where + ".procedural", "must be a name text");
    }
    const Json* uv = Find(j, "uvTransform");
    // Any one of the three keys is enough to build the transform from parts; those left out keep
    // the neutral values below. With no part and no "uvTransform", the map keeps its initial
    // transform.
    const bool parts = Find(j, "offset") || Find(j, "tiling") || Find(j, "angle");
    if (uv != nullptr && parts) {
      return Fail(where, "\"uvTransform\" cannot be combined with offset, tiling or angle");
    }
    if (uv != nullptr && !Matrix(*uv, where + ".uvTransform", &map->uvTransform)) return false;
    if (parts) {
      float offset[2] = {0, 0};
      float tiling[2] = {1, 1};
      float degrees = 0;
      if (const Json* o = Find(j, "offset")) {
        if (!Floats(*o, where + ".offset", 2, offset)) return false;
      }
      if (const Json* t = Find(j, "tiling")) {
        if (!Floats(*t, where + ".tiling", 2, tiling)) return false;
      }
      if (const Json* a = Find(j, "angle")) {
        if (!Number(*a, where + ".angle", &degrees)) return false;
      }
      // Tiling and rotation about the map's centre (0.5, 0.5), then the offset.
      const Matrix3 centre = TransMatrix(Point3(-0.5f, -0.5f, 0));
      const Matrix3 back = TransMatrix(Point3(0.5f, 0.5f, 0));
      const Matrix3 rotate = RotAngleAxisMatrix(Point3(0, 0, 1), degrees * kPi / 180.0f);
      const Matrix3 tile = ScaleMatrix(Point3(tiling[0], tiling[1], 1));
      // The factors apply from left to right. With tiling [2, 2], no angle and no offset, (1, 0.5)
      // moves to (0.5, 0), scales to (1, 0) and moves back to (1.5, 0.5), while the centre stays
      // where it is.
      map->uvTransform =
          centre * tile * rotate * back * TransMatrix(Point3(offset[0], offset[1], 0));
    }
    // Goes with either kind of transform. The four numbers are stored in file order without a
    // range check beyond that of Number.
    if (const Json* crop = Find(j, "crop")) {
      if (!Floats(*crop, where + ".crop", 4, map->crop.values)) return false;
    }
    *out = map;
    return true;
  }

  bool ReadMaterial(const Json& j, const std::string& where) {
    if (!j.is_object()) return Fail(where, "must be an object");
    const Json* name = Find(j, "name");
    if (name == nullptr || !name->is_string()) return Fail(where, "needs a \"name\" text");
    const std::string text = name->get<std::string>();
    // Nodes refer to materials by name, so a second material of the same name would make that
    // reference ambiguous.
    if (scene_->FindMaterial(text) != nullptr) {
      return Fail(where, "a material named \"" + text + "\" already exists");
    }
    MemoryMtl* material = scene_->AddMaterial(text);
    if (const Json* maps = Find(j, "maps")) {
      if (!maps->is_array()) return Fail(where + ".maps", "must be an array of maps or nulls");
      for (std::size_t i = 0; i < maps->size(); ++i) {
        Texmap* map = nullptr;
        if (!ReadMap((*maps)[i], where + ".maps[" + std::to_string(i) + "]", &map)) return false;
        // Null maps are pushed too, so that a map's slot equals its position in the file: [null,
        // {...}] puts the map in slot 1.
        material->subMaps.push_back(map);
      }
    }
    return true;
  }

  // Accepts either a bare [a, b, c] or an object with "v" and an optional "smoothing". The
  // smoothing argument is the mesh's mask, which applies unless the face brings its own.
  bool ReadFace(const Json& j, const std::string& where, std::size_t vertexCount, DWORD smoothing,
                modelhost::Face* out) {
    const Json* corners = &j;
    out->smGroup = smoothing;
    if (j.is_object()) {
      corners = Find(j, "v");
      if (corners == nullptr) return Fail(where, "needs \"v\": [a, b, c]");
      if (const Json* s = Find(j, "smoothing")) {
        // The parser stores non-negative integers as unsigned, so this test refuses negative
        // numbers and fractions, and the upper bound keeps the cast to DWORD from dropping bits. A
        // mask of 5 sets bits 0 and 2, and 0 sets none.
        if (!s->is_number_unsigned() || s->get<unsigned long long>() > 0xFFFFFFFFull) {
          return Fail(where + ".smoothing", "must be a 32-bit group mask");
        }
        out->smGroup = static_cast<DWORD>(s->get<unsigned long long>());
      }
    }
    if (!corners->is_array() || corners->size() != 3) {
      return Fail(where, "must be three vertex indices");
    }
    for (int k = 0; k < 3; ++k) {
      if (!Index((*corners)[k], where + "[" + std::to_string(k) + "]", vertexCount, &out->v[k])) {
        return false;
      }
    }
    return true;
  }

  // Vertices are read first because faces and normals are checked against their count, and faces
  // come before texture faces for the same reason. Each part may be missing, so an object with
  // none of them gives an empty mesh.
  bool ReadMesh(const Json& j, const std::string& where, Mesh* mesh) {
    if (const Json* verts = Find(j, "vertices")) {
      if (!verts->is_array()) return Fail(where + ".vertices", "must be an array of [x, y, z]");
      mesh->verts.resize(verts->size());
      for (std::size_t i = 0; i < verts->size(); ++i) {
        if (!Vector((*verts)[i], where + ".vertices[" + std::to_string(i) + "]", &mesh->verts[i])) {
          return false;
        }
      }
    }
    // Bit 0 alone, so a mesh that says nothing about smoothing has its faces in one shared group.
    DWORD smoothing = 1;
    if (const Json* s = Find(j, "smoothing")) {
      if (!s->is_number_unsigned() || s->get<unsigned long long>() > 0xFFFFFFFFull) {
        return Fail(where + ".smoothing", "must be a 32-bit group mask");
      }
      smoothing = static_cast<DWORD>(s->get<unsigned long long>());
    }
    if (const Json* faces = Find(j, "faces")) {
      if (!faces->is_array()) return Fail(where + ".faces", "must be an array of faces");
      mesh->faces.resize(faces->size());
      for (std::size_t i = 0; i < faces->size(); ++i) {
        if (!ReadFace((*faces)[i], where + ".faces[" + std::to_string(i) + "]", mesh->verts.size(),
                      smoothing, &mesh->faces[i])) {
          return false;
        }
      }
    }
    const Json* tverts = Find(j, "textureVertices");
    const Json* tfaces = Find(j, "textureFaces");
    // Unequal null tests mean that one list was given without the other. Texture faces index into
    // the texture vertices, so one is no use alone.
    if ((tverts == nullptr) != (tfaces == nullptr)) {
      return Fail(where, "\"textureVertices\" and \"textureFaces\" come together");
    }
    if (tverts != nullptr) {
      if (!tverts->is_array()) return Fail(where + ".textureVertices", "must be an array");
      mesh->tVerts.resize(tverts->size());
      for (std::size_t i = 0; i < tverts->size(); ++i) {
        const Json& t = (*tverts)[i];
        const std::string at = where + ".textureVertices[" + std::to_string(i) + "]";
        // Starts at zero so that a two-number entry gets w = 0.
        float uvw[3] = {0, 0, 0};
        if (!t.is_array() || (t.size() != 2 && t.size() != 3)) {
          return Fail(at, "must be [u, v] or [u, v, w]");
        }
        if (!Floats(t, at, t.size(), uvw)) return false;
        mesh->tVerts[i] = Point3(uvw[0], uvw[1], uvw[2]);
      }
      // tvFace runs parallel to faces: entry i holds the texture corners of face i. The counts
      // must therefore match, also when both are 0.
      if (!tfaces->is_array() || tfaces->size() != mesh->faces.size()) {
        return Fail(where + ".textureFaces", "must hold one entry per face");
      }
      mesh->tvFace.resize(tfaces->size());
      for (std::size_t i = 0; i < tfaces->size(); ++i) {
        const Json& t = (*tfaces)[i];
        const std::string at = where + ".textureFaces[" + std::to_string(i) + "]";
        if (!t.is_array() || t.size() != 3) return Fail(at, "must be three texture vertex indices");
        for (int k = 0; k < 3; ++k) {
          if (!Index(t[k], at + "[" + std::to_string(k) + "]", mesh->tVerts.size(),
                     &mesh->tvFace[i].t[k])) {
            return false;
          }
        }
      }
    }
    if (const Json* normals = Find(j, "normals")) {
      if (!normals->is_array()) return Fail(where + ".normals", "must be an array");
      for (std::size_t i = 0; i < normals->size(); ++i) {
        const Json& n = (*normals)[i];
        const std::string at = where + ".normals[" + std::to_string(i) + "]";
        // Find gives null for an entry that is not an object, so the check below covers a wrong
        // type as well as a missing key.
        const Json* vertex = Find(n, "vertex");
        const Json* normal = Find(n, "normal");
        if (vertex == nullptr || normal == nullptr) {
          return Fail(at, "must be {\"vertex\": index, \"normal\": [x, y, z]}");
        }
        DWORD v = 0;
        Point3 value;
        if (!Index(*vertex, at + ".vertex", mesh->verts.size(), &v)) return false;
        if (!Vector(*normal, at + ".normal", &value)) return false;
        // The vector is passed on as written, neither normalised nor checked for zero length.
        // Entries for the same vertex are passed on one after another, in file order.
        mesh->setSpecifiedNormal(static_cast<int>(v), value);
      }
    }
    return true;
  }

  // A box of the given size centred on the origin, one smoothing group per side.
  static Mesh BoxMesh(const Point3& size) {
    Mesh mesh;
    const Point3 h = size * 0.5f;
    // Bits 0, 1 and 2 of i choose the sign of x, y and z: corner 5 is binary 101, which gives
    // (+h.x, -h.y, +h.z). The face table below depends on this numbering.
    for (int i = 0; i < 8; ++i) {
      mesh.verts.emplace_back((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    }
    // Two triangles per side, in the order -z, +z, -y, +y, -x, +x. For a positive size the corners
    // run counter-clockwise seen from outside, so CrossProd of the edges points outward; keep that
    // order when editing.
    static const DWORD kFaces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                        {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                        {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (int f = 0; f < 12; ++f) {
      // f / 2 is the side number, so triangles 0 and 1 get mask 1 and triangles 10 and 11 get mask
      // 32. Sides share corners but no group bit, which marks the box's edges as sharp.
      mesh.faces.push_back({{kFaces[f][0], kFaces[f][1], kFaces[f][2]}, 1u << (f / 2)});
    }
    return mesh;
  }

  // Accepts a bare type text as well as an object, so "dummy" means the same as {"type": "dummy"}.
  // The node gets its object once the checks have passed.
  bool ReadObject(const Json& j, const std::string& where, MemoryNode* node) {
    const Json* type = &j;
    if (j.is_object()) type = Find(j, "type");
    if (type == nullptr || !type->is_string()) {
      return Fail(where, "needs a type: \"mesh\", \"biped\", \"dummy\", \"target\" or \"solid\"");
    }
    const std::string kind = type->get<std::string>();
    // Stays empty for the dummy, target and solid kinds, whose other keys are not looked at.
    Mesh mesh;
    ObjectKind objectKind = ObjectKind::kMesh;
    if (kind == "mesh" || kind == "biped") {
      objectKind = kind == "mesh" ? ObjectKind::kMesh : ObjectKind::kBiped;
      if (!j.is_object()) {
        // With just the type text there is nothing to read, so a biped gets a unit box and a mesh
        // has no geometry.
        mesh = kind == "biped" ? BoxMesh(Point3(1, 1, 1)) : Mesh();
      } else if (kind == "biped" && Find(j, "vertices") == nullptr) {
        // A biped object without "vertices" is drawn from "size" alone, and its other mesh keys
        // are ignored. With "vertices" it is read like a mesh, and "size" is ignored.
        Point3 size(1, 1, 1);
        if (const Json* s = Find(j, "size")) {
          if (!Vector(*s, where + ".size", &size)) return false;
        }
        mesh = BoxMesh(size);
      } else if (!ReadMesh(j, where, &mesh)) {
        return false;
      }
    } else if (kind == "dummy") {
      objectKind = ObjectKind::kDummy;
    } else if (kind == "target") {
      objectKind = ObjectKind::kTarget;
    } else if (kind == "solid") {
      objectKind = ObjectKind::kSolid;
    } else {
      return Fail(where, "unknown object type \"" + kind + "\"");
    }
    node->object = scene_->AddObject(objectKind, std::move(mesh));
    return true;
  }

  // Adds one node and fills in everything except its modifiers, which Read handles in a second
  // pass. A duplicate name is refused because parents and bones are found by name.
  bool ReadNode(const Json& j, std::size_t index) {
    const std::string where = "nodes[" + std::to_string(index) + "]";
    if (!j.is_object()) return Fail(where, "must be an object");
    const Json* name = Find(j, "name");
    if (name == nullptr || !name->is_string()) return Fail(where, "needs a \"name\" text");
    const std::string text = name->get<std::string>();
    if (scene_->FindNode(text) != nullptr) {
      return Fail(where, "a node named \"" + text + "\" already exists");
    }
    MemoryNode* parent = nullptr;
    if (const Json* p = Find(j, "parent")) {
      if (!p->is_null()) {
        if (!p->is_string()) return Fail(where + ".parent", "must be a node name or null");
        // The node itself is added further down, so this search sees just the nodes before it. A
        // node therefore cannot be its own parent, and parent links cannot form a loop.
        parent = scene_->FindNode(p->get<std::string>());
        if (parent == nullptr) {
          return Fail(where + ".parent",
                      "no earlier node is named \"" + p->get<std::string>() + "\"");
        }
      }
    }
    // From here on the node is in the scene, and later messages carry its name as well as its
    // index.
    MemoryNode* node = scene_->AddNode(text, parent);
    const std::string at = where + " \"" + text + "\"";
    if (!OptionalBool(j, "selected", at, &node->selected)) return false;
    if (!Transform(j, at, &node->transform)) return false;
    if (const Json* keys = Find(j, "keys")) {
      if (!Keys(*keys, at + ".keys", &node->transform)) return false;
    }
    if (const Json* offset = Find(j, "objectOffset")) {
      if (!offset->is_object()) return Fail(at + ".objectOffset", "must be an object");
      KeyedTransform t;
      // Transform refuses "keys" only beside "matrix", so an offset made of position, rotation or
      // scale needs this check of its own.
      if (Find(*offset, "keys")) return Fail(at + ".objectOffset", "cannot have keys");
      if (!Transform(*offset, at + ".objectOffset", &t)) return false;
      // The offset has no keys, so it is the same at any time and 0 serves as well as another
      // tick.
      node->objectOffset = t.MatrixAt(0);
    }
    if (const Json* object = Find(j, "object")) {
      if (!ReadObject(*object, at + ".object", node)) return false;
    }
    if (const Json* material = Find(j, "material")) {
      // A null material means the same as leaving the key out.
      if (!material->is_null()) {
        if (!material->is_string()) return Fail(at + ".material", "must be a material name");
        node->material = scene_->FindMaterial(material->get<std::string>());
        if (node->material == nullptr) {
          return Fail(at + ".material",
                      "no material is named \"" + material->get<std::string>() + "\"");
        }
      }
    }
    return true;
  }

  // Any node of the scene may serve as a bone, wherever it stands in the list, because Read calls
  // this after the nodes have been added.
  bool Bone(const Json& j, const std::string& where, INode** out) {
    if (!j.is_string()) return Fail(where, "must be a bone's node name");
    MemoryNode* bone = scene_->FindNode(j.get<std::string>());
    if (bone == nullptr) return Fail(where, "no node is named \"" + j.get<std::string>() + "\"");
    *out = bone;
    return true;
  }

  // Sorts an entry into one of four kinds: null is missing, an object with neither key is
  // unassigned, "rigid" names one bone, and "blended" lists bones with weights. Giving both keys
  // is refused.
  bool ReadPhysiqueVertex(const Json& j, const std::string& where, PhysiqueVertex* out) {
    if (j.is_null()) {
      out->kind = PhysiqueVertex::Kind::kMissing;
      return true;
    }
    if (!j.is_object()) return Fail(where, "must be an object or null");
    const Json* rigid = Find(j, "rigid");
    const Json* blended = Find(j, "blended");
    if (rigid != nullptr && blended != nullptr) {
      return Fail(where, "a vertex is either \"rigid\" or \"blended\"");
    }
    if (rigid != nullptr) {
      out->kind = PhysiqueVertex::Kind::kRigid;
      // The rigid form has no weight, so the link keeps the one PhysiqueLink starts with.
      PhysiqueLink link;
      if (!Bone(*rigid, where + ".rigid", &link.bone)) return false;
      out->links.push_back(link);
      return true;
    }
    if (blended == nullptr) {
      out->kind = PhysiqueVertex::Kind::kUnassigned;
      return true;
    }
    out->kind = PhysiqueVertex::Kind::kBlended;
    if (!blended->is_array()) return Fail(where + ".blended", "must be an array of links");
    // Weights are stored as given; their sum is not checked or scaled to 1. An empty list is
    // accepted and gives a blended vertex with no links.
    for (std::size_t i = 0; i < blended->size(); ++i) {
      const Json& l = (*blended)[i];
      const std::string at = where + ".blended[" + std::to_string(i) + "]";
      const Json* bone = Find(l, "bone");
      const Json* weight = Find(l, "weight");
      if (bone == nullptr || weight == nullptr) {
        return Fail(at, "must be {\"bone\": name, \"weight\": number}");
      }
      PhysiqueLink link;
      if (!Bone(*bone, at + ".bone", &link.bone)) return false;
      if (!Number(*weight, at + ".weight", &link.weight)) return false;
      out->links.push_back(link);
    }
    return true;
  }

  // Adds the stack in file order, top modifier first. A node without "modifiers" is left as it is.
  // where is the text from NodeWhere, so messages name the node.
  bool ReadModifiers(const Json& j, MemoryNode* node, const std::string& where) {
    const Json* stack = Find(j, "modifiers");
    if (stack == nullptr) return true;
    if (!stack->is_array()) return Fail(where + ".modifiers", "must be an array, top first");
    for (std::size_t i = 0; i < stack->size(); ++i) {
      const Json& m = (*stack)[i];
      const std::string at = where + ".modifiers[" + std::to_string(i) + "]";
      const Json* type = Find(m, "type");
      if (type == nullptr || !type->is_string()) {
        return Fail(at, "needs a type: \"physique\" or \"other\"");
      }
      // Only the presence of such a modifier is kept, which preserves the positions of the others
      // in the stack; its other keys are not read.
      if (*type == "other") {
        node->AddModifier(scene_->AddModifier(kOtherModifierClassId));
        continue;
      }
      if (*type != "physique") return Fail(at, "unknown modifier type");
      MemoryModifier* physique = scene_->AddModifier(kPhysiqueClassId);
      // A missing flag leaves the value that AddModifier gave the new modifier.
      if (!OptionalBool(m, "exportInterface", at, &physique->hasExportInterface)) return false;
      if (!OptionalBool(m, "context", at, &physique->hasContext)) return false;
      if (const Json* vertices = Find(m, "vertices")) {
        if (!vertices->is_array()) return Fail(at + ".vertices", "must be an array");
        physique->vertices.resize(vertices->size());
        for (std::size_t v = 0; v < vertices->size(); ++v) {
          if (!ReadPhysiqueVertex((*vertices)[v], at + ".vertices[" + std::to_string(v) + "]",
                                  &physique->vertices[v])) {
            return false;
          }
        }
      }
      node->AddModifier(physique);
    }
    return true;
  }

  MemoryScene* scene_;
  std::string* error_;
};

}  // namespace

// The caller owns the returned scene, and error must not be null. On success error is left empty.
// Clearing it first is needed, since Fail would otherwise keep an old text and lose the new
// reason.
std::unique_ptr<MemoryScene> ParseSceneText(std::string_view text, std::string* error) {
  error->clear();
  Json root;
  CollectingSax sax(root);
  // sax_parse is strict by default, so text after the closing brace is an error, as is an empty
  // input. The second test catches a message even if the parse reported success.
  if (!Json::sax_parse(text.begin(), text.end(), &sax) || !sax.message.empty()) {
    *error = sax.message.empty() ? "not a JSON text" : sax.message;
    return nullptr;
  }
  auto scene = std::make_unique<MemoryScene>();
  SceneReader reader(scene.get(), error);
  // Returning here destroys the scene with whatever the reader had added, so callers do not see a
  // half-filled one.
  if (!reader.Read(root)) return nullptr;
  return scene;
}

// Reads the whole file into memory before parsing. Failures from opening, reading, parsing and
// checking come back as null with a text that begins with the path.
std::unique_ptr<MemoryScene> LoadSceneFile(const std::string& path, std::string* error) {
  // Binary mode keeps the bytes as they are on disk, with no newline translation on Windows.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = path + ": cannot open the file (" + std::strerror(errno) + ")";
    return nullptr;
  }
  std::string text;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // fread returns 0 both at the end of the file and on an error, so ferror tells them apart. It
  // must be asked before fclose, after which the stream can no longer be used.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *error = path + ": cannot read the file";
    return nullptr;
  }
  std::unique_ptr<MemoryScene> scene = ParseSceneText(text, error);
  // The inner text gives the place within the scene and this adds the file, as in: a.json:
  // nodes[0]: needs a "name" text.
  if (!scene) *error = path + ": " + *error;
  return scene;
}

}  // namespace tervalo::modelhost
