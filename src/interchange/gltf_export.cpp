/*
 * Converts a loaded character, from either of two containers, to a glTF 2.0 asset, saved as one
 * .glb or as a .gltf with its .bin and PNG files. The two ExportGltf overloads reduce their
 * containers to a SourceCharacter, whose pointers borrow the container's vectors during the call.
 * ExportSource picks the format by extension and hands over to Exporter, which fills one tinygltf
 * model in a fixed order: nodes, skin, meshes, animations, then saving. Node numbers tie the steps
 * together: node 0 is the top node, object i is node i + 1, and mesh nodes follow.
 */
#include "interchange/gltf_export.h"

#include <stb_image_write.h>
#include <tiny_gltf.h>

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "anim/pose.h"
#include "anim/posture.h"
#include "charfile/file_io.h"

namespace tervalo {
namespace {

constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// The programs are y-up left-handed with row vectors; glTF is y-up right-handed with column
// vectors. Negating z (and scaling) maps one onto the other; a matrix X of the programs becomes
// C^-1 · X · C with C = diag(s, s, -s, 1), whose memory layout is already glTF's column-major
// form of the column-vector matrix.
struct Axes {
  float scale = 1.0f;
  // The diagonal of C. Index 3 is the homogeneous one and stays 1, which is what lets translations
  // take the scale while rotations do not.
  float Factor(int i) const { return i == 3 ? 1.0f : (i == 2 ? -scale : scale); }
  Vector3 Point(const Vector3& p) const { return {p.x * scale, p.y * scale, -p.z * scale}; }
  Matrix4 Convert(const Matrix4& x) const {
    Matrix4 y;
    // In the 3x3 part the scale cancels, and an entry changes sign only when exactly one of its
    // indices is 2. Row 3, the translation, is divided by 1 and keeps the whole factor: at scale
    // 0.01, (100, 50, 20) becomes (1, 0.5, -0.2).
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) y.At(r, c) = x.At(r, c) * Factor(c) / Factor(r);
    }
    return y;
  }
};

struct Trs {
  Vector3 translation;
  // The identity is also what remains when ToTrs finds no usable length to normalise by.
  double q[4] = {0, 0, 0, 1};  // x, y, z, w
};

// Rotation and translation of a converted local matrix (rows unit length). The 3x3 part is taken
// as a rotation; the quaternion is the nearest one the standard extraction gives.
Trs ToTrs(const Matrix4& y) {
  Trs out;
  out.translation = {y.m41, y.m42, y.m43};
  // Column-vector matrix G(r, c) = y(c, r).
  auto g = [&](int r, int c) { return static_cast<double>(y.At(c, r)); };
  // The trace is 4w² - 1 for a rotation, so a positive one means w is large enough to divide by.
  // Otherwise the branches below solve first for the component with the largest diagonal entry,
  // which keeps s away from zero. A half turn about y has the diagonal (-1, 1, -1): the trace is
  // -1, the g(1, 1) branch gives s = 4, and the result is y = 1 with w = 0.
  const double trace = g(0, 0) + g(1, 1) + g(2, 2);
  double x, yy, z, w;
  if (trace > 0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    w = 0.25 * s;
    x = (g(2, 1) - g(1, 2)) / s;
    yy = (g(0, 2) - g(2, 0)) / s;
    z = (g(1, 0) - g(0, 1)) / s;
  } else if (g(0, 0) > g(1, 1) && g(0, 0) > g(2, 2)) {
    const double s = std::sqrt(1.0 + g(0, 0) - g(1, 1) - g(2, 2)) * 2.0;
    w = (g(2, 1) - g(1, 2)) / s;
    x = 0.25 * s;
    yy = (g(0, 1) + g(1, 0)) / s;
    z = (g(0, 2) + g(2, 0)) / s;
  } else if (g(1, 1) > g(2, 2)) {
    const double s = std::sqrt(1.0 + g(1, 1) - g(0, 0) - g(2, 2)) * 2.0;
    w = (g(0, 2) - g(2, 0)) / s;
    x = (g(0, 1) + g(1, 0)) / s;
    yy = 0.25 * s;
    z = (g(1, 2) + g(2, 1)) / s;
  } else {
    const double s = std::sqrt(1.0 + g(2, 2) - g(0, 0) - g(1, 1)) * 2.0;
    w = (g(1, 0) - g(0, 1)) / s;
    x = (g(0, 2) + g(2, 0)) / s;
    yy = (g(1, 2) + g(2, 1)) / s;
    z = 0.25 * s;
  }
  // Rounding, or rows not quite of unit length, leave the quaternion slightly off unit length. A
  // NaN length fails the first test, so a broken matrix yields the identity instead of NaN in the
  // asset.
  const double n = std::sqrt(x * x + yy * yy + z * z + w * w);
  if (n > 0 && std::isfinite(n)) {
    out.q[0] = x / n;
    out.q[1] = yy / n;
    out.q[2] = z / n;
    out.q[3] = w / n;
  }
  return out;
}

// One object as the export sees it, whichever program's container it came from.
struct SourceObject {
  std::string name;
  std::int32_t parent = -1;  // in the glTF tree: -1 or an earlier object
  Matrix4 inverseBind;       // as the skinning uses it
  Matrix4 restLocal;         // the local matrix of a pose without tracks
  // Borrowed from the loaded character, which must outlive the export. All three stay null for an
  // object that serves only as a joint.
  const std::vector<MeshVertex>* vertices = nullptr;
  const std::vector<std::uint16_t>* indices = nullptr;
  const std::vector<VertexWeights>* weights = nullptr;
  std::string textureName;
  float diffuse[4] = {1, 1, 1, 1};
};

// A motion reduced to the frames to sample and a function that poses the whole character at one of
// them, so that the exporter needs no knowledge of either container's tracks.
struct SourceAnimation {
  std::string name;
  std::vector<float> frames;  // the played loop
  bool loops = true;          // false: the clock never comes back to the first frame
  // Both ExportGltf overloads raise this to at least 1, which keeps key times strictly increasing
  // and the divisions by time spans in AddAnimation away from zero.
  float msPerFrame = 1.0f;
  // Every object's local matrix at a frame.
  std::function<void(float frame, std::vector<Matrix4>* locals)> pose;
};

struct SourceCharacter {
  std::vector<SourceObject> objects;
  std::vector<SourceAnimation> animations;
  // Null for characters that come from a Scene; BuildLinks then leaves the vertices' weights
  // unmerged.
  const std::vector<WeldGroup>* weldGroups = nullptr;  // the motion tool averages these
};

// Passes messages to the caller's callback and drops them when the callback is empty. It keeps a
// reference, not a copy, so the std::function given to it must outlive it.
class Notices {
 public:
  explicit Notices(const std::function<void(const std::string&)>& sink) : sink_(sink) {}
  void Say(const std::string& text) const {
    if (sink_) sink_(text);
  }

 private:
  const std::function<void(const std::string&)>& sink_;
};

// The binary buffer and its views and accessors.
class Writer {
 public:
  explicit Writer(tinygltf::Model& model) : model_(model) {
    model_.buffers.resize(1);
  }
  std::vector<unsigned char>& data() { return model_.buffers[0].data; }

  // Appends the bytes to the single buffer and returns the new view's index. The start is padded
  // with zeros to a multiple of 4, since glTF accessors of floats need 4-byte alignment and a PNG
  // or index block may end anywhere: after 5 bytes the next view starts at 8. A target of 0 is
  // passed for data that is neither vertex attributes nor indices.
  int View(const void* bytes, std::size_t n, int target) {
    std::vector<unsigned char>& d = data();
    while (d.size() % 4 != 0) d.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = d.size();
    view.byteLength = n;
    view.target = target;
    const auto* b = static_cast<const unsigned char*>(bytes);
    d.insert(d.end(), b, b + n);
    model_.bufferViews.push_back(view);
    return static_cast<int>(model_.bufferViews.size() - 1);
  }

  // Describes a whole view as tightly packed elements from its first byte. The count is in
  // elements, not in components or bytes.
  int Accessor(int view, int componentType, std::size_t count, int type,
               std::vector<double> min = {}, std::vector<double> max = {}) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.byteOffset = 0;
    a.componentType = componentType;
    a.count = count;
    a.type = type;
    a.minValues = std::move(min);
    a.maxValues = std::move(max);
    model_.accessors.push_back(a);
    return static_cast<int>(model_.accessors.size() - 1);
  }

  // Floats with the component-wise bounds glTF asks for (positions, key times).
  int Floats(const std::vector<float>& values, int components, int type, int target,
             bool bounds) {
    // The component count must divide the number of values: six floats with three components make
    // two elements.
    const int view = View(values.data(), values.size() * sizeof(float), target);
    std::vector<double> lo, hi;
    if (bounds && !values.empty()) {
      // Starting from opposite infinities lets the first value of a component set both of its
      // bounds. Without values the bounds stay empty, so no infinity reaches the JSON, which
      // cannot hold one.
      lo.assign(components, std::numeric_limits<double>::infinity());
      hi.assign(components, -std::numeric_limits<double>::infinity());
      for (std::size_t i = 0; i < values.size(); ++i) {
        const int c = static_cast<int>(i % static_cast<std::size_t>(components));
        lo[c] = std::min(lo[c], static_cast<double>(values[i]));
        hi[c] = std::max(hi[c], static_cast<double>(values[i]));
      }
    }
    return Accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT,
                    values.size() / static_cast<std::size_t>(components), type, lo, hi);
  }

 private:
  tinygltf::Model& model_;
};

using Links = std::map<std::int32_t, double>;  // joint (object index) -> weight

// The skin links of every vertex of every object, as the joints of the glTF skin: the file's
// weights (links naming no object dropped, as the skinning ignores them), a vertex without
// weights bound to its own object, the motion tool's weld groups merged into one weight set per
// group (its seam averaging is skinning with the members' mean weights, the members sharing a
// bind position), then normalised.
std::vector<std::vector<Links>> BuildLinks(const SourceCharacter& c, const Notices& notices) {
  // Works in three passes: gather the links, average them across weld groups, then clean and
  // normalise. The order matters, because the averaging uses the weights as the file gives them
  // and only its result is brought to a sum of 1.
  const std::int32_t count = static_cast<std::int32_t>(c.objects.size());
  std::vector<std::vector<Links>> links(c.objects.size());
  int notOne = 0, dropped = 0, rigid = 0, total = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const SourceObject& o = c.objects[static_cast<std::size_t>(i)];
    // The object's list stays empty here, and the bounds check on weld members below then rejects
    // a member that points into it.
    if (!o.vertices) continue;
    std::vector<Links>& out = links[static_cast<std::size_t>(i)];
    out.resize(o.vertices->size());
    for (std::size_t v = 0; v < out.size(); ++v) {
      ++total;
      // A weight list shorter than the vertex list counts as no weights for the vertices past its
      // end.
      if (!o.weights || o.weights->empty() || v >= o.weights->size()) {
        out[v][i] = 1.0;
        continue;
      }
      double sum = 0;
      for (const BoneWeight& w : (*o.weights)[v].links) {
        if (w.bone >= count) {
          ++dropped;
          continue;
        }
        // Adding, not assigning, merges several links of one vertex to the same bone into one
        // joint entry.
        out[v][w.bone] += w.weight;
        sum += w.weight;
      }
      // The sum covers only the links that were kept, so a vertex that lost some of its weight to
      // dropped links is counted here as well.
      if (std::fabs(sum - 1.0) > 1e-4) ++notOne;
    }
  }
  if (c.weldGroups) {
    for (const WeldGroup& g : *c.weldGroups) {
      // Groups with an impossible member count are skipped before the members array is read.
      if (g.count < 1 || g.count > kWeldGroupMembers) continue;
      // Each member adds its weights divided by the group's size. With two members, {3: 1.0} and
      // {3: 0.5, 4: 0.5}, the mean is {3: 0.75, 4: 0.25}.
      Links mean;
      bool valid = true;
      for (int m = 0; m < g.count; ++m) {
        const auto& member = g.members[m];
        if (member.object < 0 || member.object >= count ||
            member.vertex < 0 ||
            static_cast<std::size_t>(member.vertex) >=
                links[static_cast<std::size_t>(member.object)].size()) {
          // One member out of range leaves the whole group as it was; nothing has been written
          // back yet at this point.
          valid = false;
          break;
        }
        for (const auto& [joint, w] :
             links[static_cast<std::size_t>(member.object)][static_cast<std::size_t>(member.vertex)]) {
          mean[joint] += w / g.count;
        }
      }
      if (!valid) continue;
      // Written back only after all members have been read, so none of them contributes an already
      // averaged set. Groups are handled in order, and a vertex listed in two groups brings the
      // first group's mean into the second.
      for (int m = 0; m < g.count; ++m) {
        links[static_cast<std::size_t>(g.members[m].object)]
             [static_cast<std::size_t>(g.members[m].vertex)] = mean;
      }
    }
  }
  for (std::int32_t i = 0; i < count; ++i) {
    for (Links& l : links[static_cast<std::size_t>(i)]) {
      double sum = 0;
      for (auto it = l.begin(); it != l.end();) {
        // The negated test also removes NaN, along with zero and negative weights. Dropping them
        // keeps useless joints from widening the vertex's JOINTS and WEIGHTS sets.
        if (!(it->second > 0)) {
          it = l.erase(it);
        } else {
          sum += it->second;
          ++it;
        }
      }
      // No vertex may leave without a joint, as the asset needs weights that sum to 1. The
      // fallback is the object's own joint, as for a vertex without weights.
      if (l.empty() || !(sum > 0)) {
        l.clear();
        l[i] = 1.0;
        ++rigid;
        continue;
      }
      // Weights of 0.6 and 0.6 become 0.5 each.
      for (auto& [joint, w] : l) w /= sum;
    }
  }
  if (notOne > 0) {
    notices.Say(FormatC("the weights of %d of %d vertices did not sum to 1: normalised", notOne,
                        total));
  }
  if (dropped > 0) {
    notices.Say(FormatC("%d weight links named no object: left out", dropped));
  }
  if (rigid > 0) {
    notices.Say(FormatC("%d skinned vertices had no weight left: bound to their own object",
                        rigid));
  }
  return links;
}

float Lerp(float a, float b, double t) { return static_cast<float>(a + (b - a) * t); }

// a and b unit, dot(a, b) >= 0.
void Slerp(const double* a, const double* b, double t, double* out) {
  double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // Rounding can lift the dot product of two unit quaternions just above 1, where acos would
  // return NaN.
  d = std::min(1.0, d);
  double wa = 1 - t, wb = t;
  // For nearly equal rotations sin(theta) approaches zero and the division would lose all
  // precision. The linear weights set above are then as good.
  if (d < 0.9999999) {
    const double theta = std::acos(d);
    const double s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  for (int k = 0; k < 4; ++k) out[k] = wa * a[k] + wb * b[k];
}

// Linear interpolation followed by normalising, the cheaper method some players use instead of
// slerp. AddAnimation checks its dropped keys against both.
void Nlerp(const double* a, const double* b, double t, double* out) {
  double n = 0;
  for (int k = 0; k < 4; ++k) {
    out[k] = a[k] + (b[k] - a[k]) * t;
    n += out[k] * out[k];
  }
  n = std::sqrt(n);
  for (int k = 0; k < 4; ++k) out[k] /= n;
}

// The keys to keep of a sampled channel: the ends, and every sample that the interpolation of
// its kept neighbours does not reproduce within tolerance.
std::vector<std::size_t> KeepKeys(std::size_t n,
                                  const std::function<bool(std::size_t, std::size_t)>& spanOk) {
  // Walks greedily: from the last kept key the span grows while spanOk accepts it, and its end
  // becomes the next key. For the values 0, 1, 2, 3, 0 the span from sample 0 reaches 3 and fails
  // at 4, so samples 0, 3 and 4 are kept. Sample 0 is kept unconditionally, so n must be at least
  // 1.
  std::vector<std::size_t> keep{0};
  std::size_t start = 0;
  while (start + 1 < n) {
    // Two neighbouring samples need no check, since nothing lies between them. This also
    // guarantees that each round moves forward.
    std::size_t end = start + 1;
    while (end + 1 < n && spanOk(start, end + 1)) ++end;
    keep.push_back(end);
    start = end;
  }
  return keep;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    // Only the second byte has a range that depends on the lead byte; later ones take the full 80
    // to BF. Raising the low end after E0 and F0 shuts out overlong forms, lowering the high end
    // after ED shuts out surrogates, and after F4 it shuts out values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c < 0x80) {
      n = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      // Reached by a stray continuation byte, by C0 and C1, which could only begin overlong forms,
      // and by F5 and above.
      return false;
    }
    // A sequence cut off by the end of the string is malformed. Since i is below the size here,
    // the subtraction cannot wrap.
    if (s.size() - i - 1 < n) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if (k == 1 ? (d < low || d > high) : (d < 0x80 || d > 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

// glTF's strings are UTF-8; the files' names are the modelling host's bytes, Korean ones in code
// page 949. Other bytes that are not UTF-8 become \xNN.
std::string Utf8Name(const std::string& name) {
  // Tested first, so plain ASCII and names that are already UTF-8 pass through untouched and are
  // not converted a second time.
  if (IsUtf8(name)) return name;
  // Opening fails where the host's iconv has no such converter; the name then takes the escaping
  // route below.
  if (iconv_t cd = iconv_open("UTF-8", "CP949"); cd != reinterpret_cast<iconv_t>(-1)) {
    std::string in = name;
    // Four output bytes per input byte is the most UTF-8 needs for one character, so the
    // conversion does not run out of room.
    std::string out(name.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // Only a complete conversion counts. A name with a single undecodable byte is escaped as a
    // whole, not half converted.
    if (done != static_cast<std::size_t>(-1) && inLeft == 0) {
      out.resize(out.size() - outLeft);
      if (IsUtf8(out)) return out;
    }
  }
  std::string out;
  // ASCII characters stay readable and each other byte becomes four characters: the byte FF is
  // written out as a backslash, an x and FF.
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out += c;
    } else {
      out += FormatC("\\x%02X", u);
    }
  }
  return out;
}

// A file name that is a valid relative URI as it stands.
std::string UriSafe(const std::string& name) {
  std::string out;
  for (const char c : name) {
    // Works on bytes, so a character of several bytes turns into several underscores, and "sword
    // (1)" becomes "sword__1_". Different names can end up equal; MaterialFor resolves that for
    // image files.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    out += plain ? c : '_';
  }
  return out;
}

std::string StemOf(const std::string& name) {
  const std::string bare = BareFileName(name);
  // Only the last extension goes: "a.b.tga" gives "a.b". A name without a dot is returned whole.
  const std::size_t dot = bare.find_last_of('.');
  return dot == std::string::npos ? bare : bare.substr(0, dot);
}

// Only the string is folded to lower case, and only its ASCII letters, so the suffix must be given
// in lower case.
bool EndsWithIgnoringCase(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

struct PngOut {
  std::vector<unsigned char>* bytes;
};

// The callback through which stb hands over encoded bytes. Appending makes it indifferent to
// whether they come in one piece or several.
void AppendPng(void* context, void* data, int size) {
  auto* out = static_cast<PngOut*>(context);
  const auto* b = static_cast<const unsigned char*>(data);
  out->bytes->insert(out->bytes->end(), b, b + size);
}

bool EncodePng(const GltfImage& image, std::vector<unsigned char>* png) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(image.width) * image.height * 4);
  // Reorders packed 0xAARRGGBB pixels into the R, G, B, A byte order PNG wants: 0x80FF4020 becomes
  // FF 40 20 80. The bound keeps a pixel list longer than width times height from overrunning the
  // output, and pixels missing from a shorter one stay zero, that is transparent black.
  for (std::size_t i = 0; i < image.argb.size() && i * 4 + 3 < rgba.size(); ++i) {
    const std::uint32_t p = image.argb[i];
    rgba[i * 4 + 0] = static_cast<unsigned char>(p >> 16);
    rgba[i * 4 + 1] = static_cast<unsigned char>(p >> 8);
    rgba[i * 4 + 2] = static_cast<unsigned char>(p);
    rgba[i * 4 + 3] = static_cast<unsigned char>(p >> 24);
  }
  PngOut out{png};
  return stbi_write_png_to_func(AppendPng, &out, image.width, image.height, 4, rgba.data(),
                                image.width * 4) != 0;
}

// Builds and saves one asset. It is meant for a single Run, since the model, the material table
// and the image list only grow. It refers to the source and the options without copying them, so
// both must outlive it.
class Exporter {
 public:
  Exporter(const SourceCharacter& source, const GltfExportOptions& options, bool binary,
           const std::string& path)
      : source_(source),
        options_(options),
        notices_(options.notice),
        binary_(binary),
        path_(path),
        writer_(model_) {
    axes_.scale = options.scale;
  }

  bool Run(GltfExportSummary* summary, std::string* error);

 private:
  void AddNodes();
  void AddSkin();
  int MaterialFor(const SourceObject& o);
  void AddMeshes(const std::vector<std::vector<Links>>& links);
  void AddAnimation(const SourceAnimation& a);
  bool Save(std::string* error);

  const SourceCharacter& source_;
  const GltfExportOptions& options_;
  Notices notices_;
  bool binary_;
  std::string path_;
  // Must stay declared before writer_: members are constructed in declaration order, and the
  // Writer's constructor already creates the buffer inside this model.
  tinygltf::Model model_;
  Writer writer_;
  Axes axes_;
  // Set at the start of Run, before AddAnimation derives its position tolerance from it.
  float size_ = 1.0f;  // the character's height, for the key tolerance
  // Maps a key made of the texture name, or of the colour for untextured objects, to an index into
  // the model's materials, so objects that look the same share one.
  std::map<std::string, int> materials_;
  // Images of a .gltf, written beside it: file name and PNG bytes.
  std::vector<std::pair<std::string, std::vector<unsigned char>>> imageFiles_;
  // The largest number of JOINTS and WEIGHTS pairs on any mesh, for the summary.
  int weightSets_ = 0;
};

// Builds the joint hierarchy in the rest pose under one top node, and the scene that holds it.
// AddSkin, AddMeshes and AddAnimation rely on the numbering made here, so it has to run first and
// add nothing between the objects' nodes.
void Exporter::AddNodes() {
  tinygltf::Node top;
  top.name = options_.characterName.empty() ? "character" : Utf8Name(options_.characterName);
  model_.nodes.push_back(top);
  const std::int32_t count = static_cast<std::int32_t>(source_.objects.size());
  for (std::int32_t i = 0; i < count; ++i) {
    const SourceObject& o = source_.objects[static_cast<std::size_t>(i)];
    tinygltf::Node node;
    node.name = o.name;
    const Trs trs = ToTrs(axes_.Convert(o.restLocal));
    node.translation = {trs.translation.x, trs.translation.y, trs.translation.z};
    node.rotation = {trs.q[0], trs.q[1], trs.q[2], trs.q[3]};
    model_.nodes.push_back(node);
    // Object 4 is node 5, and a root hangs from the top node 0. A parent is an earlier object, so
    // its node is already in the list when the child is attached.
    const int parentNode = o.parent < 0 ? 0 : o.parent + 1;
    model_.nodes[static_cast<std::size_t>(parentNode)].children.push_back(i + 1);
  }
  tinygltf::Scene scene;
  scene.name = top.name;
  scene.nodes.push_back(0);
  model_.scenes.push_back(scene);
  model_.defaultScene = 0;
}

// Makes every object a joint in object order. Joint number and object index are therefore the
// same, which is why the links from BuildLinks can be written as joint numbers directly.
void Exporter::AddSkin() {
  // glTF does not allow a skin without joints.
  if (source_.objects.empty()) return;
  tinygltf::Skin skin;
  skin.name = model_.nodes[0].name;
  std::vector<float> matrices;
  for (std::size_t i = 0; i < source_.objects.size(); ++i) {
    skin.joints.push_back(static_cast<int>(i + 1));
    Matrix4 m = axes_.Convert(source_.objects[i].inverseBind);
    // glTF wants the last row of an inverse bind matrix exactly (0, 0, 0, 1).
    m.m14 = m.m24 = m.m34 = 0.0f;
    m.m44 = 1.0f;
    matrices.insert(matrices.end(), m.Data(), m.Data() + 16);
  }
  skin.inverseBindMatrices = writer_.Floats(matrices, 16, TINYGLTF_TYPE_MAT4, 0, false);
  model_.skins.push_back(skin);
}

// Returns the index of the material for an object, creating it on first use. The texture is read
// and encoded here, so it goes into the asset only if an object with a drawable mesh asks for it.
int Exporter::MaterialFor(const SourceObject& o) {
  GltfImage image;
  std::string why;
  std::string key;
  bool textured = false;
  if (!o.textureName.empty()) {
    key = "texture " + o.textureName;
    if (auto found = materials_.find(key); found != materials_.end()) return found->second;
    if (!options_.readImage) {
      why = "no image reader";
    } else if (options_.readImage(o.textureName, &image, &why)) {
      // A successful read is still rejected when the pixel count does not match the stated size,
      // because EncodePng relies on that match to fill the picture.
      textured = image.width > 0 && image.height > 0 &&
                 image.argb.size() == static_cast<std::size_t>(image.width) * image.height;
      if (!textured) why = "no pixels";
    }
    if (!textured) {
      notices_.Say(FormatC("texture %s: %s: its objects are untextured", o.textureName.c_str(),
                           why.c_str()));
    }
  }
  // Without a picture the diffuse colour decides the look, so it becomes the key. The texture name
  // is added when there is one because the material's name shows it, which keeps two failed
  // textures of the same colour apart.
  if (!textured) {
    key = FormatC("colour %.6g %.6g %.6g %.6g", static_cast<double>(o.diffuse[0]),
                  static_cast<double>(o.diffuse[1]), static_cast<double>(o.diffuse[2]),
                  static_cast<double>(o.diffuse[3]));
    if (!o.textureName.empty()) key += " " + o.textureName;
    if (auto found = materials_.find(key); found != materials_.end()) return found->second;
  }
  tinygltf::Material material;
  // glTF's default metallic factor is 1, which would render these surfaces as metal; 0 with full
  // roughness gives a plain matte one.
  material.pbrMetallicRoughness.metallicFactor = 0.0;
  material.pbrMetallicRoughness.roughnessFactor = 1.0;
  if (textured) {
    material.name = Utf8Name(o.textureName);
    std::vector<unsigned char> png;
    if (!EncodePng(image, &png)) {
      notices_.Say(FormatC("texture %s: cannot be encoded as PNG: its objects are untextured",
                           o.textureName.c_str()));
      textured = false;
    } else {
      tinygltf::Image gltfImage;
      gltfImage.name = Utf8Name(StemOf(o.textureName));
      gltfImage.mimeType = "image/png";
      if (binary_) {
        gltfImage.bufferView = writer_.View(png.data(), png.size(), 0);
      } else {
        // The asset's own name goes in front, so exports into one folder do not share image names.
        // For hero.gltf, skin.tga gives hero_skin.png; if skin.bmp follows, the name is taken and
        // it becomes hero_skin_2.png.
        std::string file = UriSafe(StemOf(BareFileName(path_)) + "_" + StemOf(o.textureName)) + ".png";
        for (int n = 2; std::any_of(imageFiles_.begin(), imageFiles_.end(),
                                    [&](const auto& f) { return f.first == file; });
             ++n) {
          file = UriSafe(StemOf(BareFileName(path_)) + "_" + StemOf(o.textureName)) + "_" +
                 std::to_string(n) + ".png";
        }
        gltfImage.uri = file;
        // The bytes are only collected here and reach the disk in Save, so an export that fails
        // earlier leaves no images behind.
        imageFiles_.emplace_back(file, std::move(png));
      }
      model_.images.push_back(gltfImage);
      // One sampler, index 0, serves all textures and is created with the first of them.
      if (model_.samplers.empty()) {
        tinygltf::Sampler sampler;
        sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        sampler.wrapS = TINYGLTF_TEXTURE_WRAP_REPEAT;
        sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
        model_.samplers.push_back(sampler);
      }
      tinygltf::Texture texture;
      texture.source = static_cast<int>(model_.images.size() - 1);
      texture.sampler = 0;
      model_.textures.push_back(texture);
      material.pbrMetallicRoughness.baseColorTexture.index =
          static_cast<int>(model_.textures.size() - 1);
    }
  }
  // Asked again rather than as an else, because a failed encoding has just cleared the flag and
  // needs the plain colour too.
  if (!textured) {
    material.name = o.textureName.empty() ? "untextured" : Utf8Name(o.textureName) + " (untextured)";
    // glTF limits colour factors to the range 0 to 1. Alpha is written as 1 whatever the diffuse
    // alpha says.
    material.pbrMetallicRoughness.baseColorFactor = {
        std::clamp<double>(o.diffuse[0], 0, 1), std::clamp<double>(o.diffuse[1], 0, 1),
        std::clamp<double>(o.diffuse[2], 0, 1), 1.0};
  }
  model_.materials.push_back(material);
  const int index = static_cast<int>(model_.materials.size() - 1);
  materials_[key] = index;
  return index;
}

// Writes one mesh with one primitive per drawable object. The links must come from BuildLinks for
// the same source: one list per object, holding one non-empty set per vertex.
void Exporter::AddMeshes(const std::vector<std::vector<Links>>& links) {
  const std::size_t count = source_.objects.size();
  // Joint numbers start at 0, so 256 objects still fit in a byte, the highest being 255.
  const int jointType =
      count <= 256 ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE : TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
  int zeroNormals = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const SourceObject& o = source_.objects[i];
    // Objects without a complete triangle stay in the asset as joints but get no mesh.
    if (!o.vertices || o.vertices->empty() || !o.indices || o.indices->size() < 3) continue;
    const std::vector<MeshVertex>& vertices = *o.vertices;
    std::vector<float> positions, normals, uvs;
    for (const MeshVertex& v : vertices) {
      const Vector3 p = axes_.Point(v.position);
      positions.insert(positions.end(), {p.x, p.y, p.z});
      // A normal is a direction: it is mirrored like a position but must not take the scale.
      Vector3 n{v.normal.x, v.normal.y, -v.normal.z};
      const float length = VectorLength(n);
      if (length > 1e-12f && std::isfinite(length)) {
        n = n / length;
      } else {
        // glTF requires unit normals, so one that is zero, tiny or not finite is replaced rather
        // than divided by its length.
        n = {0.0f, 1.0f, 0.0f};
        ++zeroNormals;
      }
      normals.insert(normals.end(), {n.x, n.y, n.z});
      uvs.insert(uvs.end(), {v.tu, v.tv});
    }
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.attributes["POSITION"] =
        writer_.Floats(positions, 3, TINYGLTF_TYPE_VEC3, kArrayBuffer, true);
    primitive.attributes["NORMAL"] =
        writer_.Floats(normals, 3, TINYGLTF_TYPE_VEC3, kArrayBuffer, false);
    primitive.attributes["TEXCOORD_0"] =
        writer_.Floats(uvs, 2, TINYGLTF_TYPE_VEC2, kArrayBuffer, false);

    // All vertices of a primitive have the same attributes, so the vertex with the most links
    // decides: 4 links need one set of four, 5 links need two. Starting at 1 keeps at least one
    // set.
    std::size_t most = 1;
    for (const Links& l : links[i]) most = std::max(most, l.size());
    const int sets = static_cast<int>((most + 3) / 4);
    weightSets_ = std::max(weightSets_, sets);
    for (int set = 0; set < sets; ++set) {
      std::vector<std::uint8_t> joints8;
      std::vector<std::uint16_t> joints16;
      std::vector<float> weights;
      for (const Links& l : links[i]) {
        // Heaviest first, so a player that reads only the first set loses the least.
        std::vector<std::pair<double, std::int32_t>> sorted;
        for (const auto& [joint, w] : l) sorted.emplace_back(w, joint);
        // The order is worked out afresh for each set, so it has to come out identical every time
        // or a link could be written twice or lost. The sort is stable and the map iterates by
        // joint number, so equal weights stay in ascending joint order.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (int k = 0; k < 4; ++k) {
          // Set 1 takes the links ranked 4 to 7. Slots past the vertex's last link are filled with
          // joint 0 at weight 0, which has no influence.
          const std::size_t n = static_cast<std::size_t>(set * 4 + k);
          const std::int32_t joint = n < sorted.size() ? sorted[n].second : 0;
          const float w = n < sorted.size() ? static_cast<float>(sorted[n].first) : 0.0f;
          // Both widths are filled and only one is written below. The narrowing to a byte would
          // lose joints above 255, but that list is used only for up to 256 objects.
          joints8.push_back(static_cast<std::uint8_t>(joint));
          joints16.push_back(static_cast<std::uint16_t>(joint));
          weights.push_back(w);
        }
      }
      int jointView;
      if (jointType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
        jointView = writer_.View(joints8.data(), joints8.size(), kArrayBuffer);
      } else {
        jointView = writer_.View(joints16.data(), joints16.size() * 2, kArrayBuffer);
      }
      primitive.attributes["JOINTS_" + std::to_string(set)] =
          writer_.Accessor(jointView, jointType, vertices.size(), TINYGLTF_TYPE_VEC4);
      primitive.attributes["WEIGHTS_" + std::to_string(set)] =
          writer_.Floats(weights, 4, TINYGLTF_TYPE_VEC4, kArrayBuffer, false);
    }

    // The programs draw clockwise triangles as front faces; after the mirror glTF's
    // counter-clockwise rule needs the other order.
    std::vector<std::uint16_t> indices;
    const std::vector<std::uint16_t>& source = *o.indices;
    // Triangle 0, 1, 2 is written as 0, 2, 1. One or two left-over indices that form no triangle
    // are dropped, since a glTF triangle list must be a multiple of three long.
    for (std::size_t t = 0; t + 2 < source.size(); t += 3) {
      indices.insert(indices.end(), {source[t], source[t + 2], source[t + 1]});
    }
    const int indexView =
        writer_.View(indices.data(), indices.size() * sizeof(std::uint16_t), kElementArrayBuffer);
    primitive.indices = writer_.Accessor(indexView, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                         indices.size(), TINYGLTF_TYPE_SCALAR);
    primitive.material = MaterialFor(o);

    tinygltf::Mesh mesh;
    mesh.name = o.name;
    mesh.primitives.push_back(primitive);
    model_.meshes.push_back(mesh);
    // A skinned mesh ignores its node's transform and parents, so it sits on a root node.
    tinygltf::Node node;
    node.name = o.name;
    node.mesh = static_cast<int>(model_.meshes.size() - 1);
    // The single skin made by AddSkin. It exists whenever this loop runs, as both depend on there
    // being objects.
    node.skin = 0;
    model_.nodes.push_back(node);
    // Appended after the joint nodes, so the object numbering that AddAnimation uses does not
    // shift.
    model_.scenes[0].nodes.push_back(static_cast<int>(model_.nodes.size() - 1));
  }
  if (zeroNormals > 0) {
    notices_.Say(FormatC("%d vertices had no normal: given +y", zeroNormals));
  }
}

// Samples the pose at every frame of the loop, then thins each object's translation and rotation
// separately. An object that does not move still gets both channels, reduced to the end keys.
void Exporter::AddAnimation(const SourceAnimation& a) {
  const std::size_t objects = source_.objects.size();
  if (objects == 0 || a.frames.empty()) return;
  // The loop's frames, then the first again one frame after the last: a looping player shows
  // each frame for one frame's time and wraps when the program does.
  std::vector<float> frames = a.frames;
  if (a.loops) frames.push_back(a.frames.front());
  const std::size_t n = frames.size();
  std::vector<double> times(n);
  // Times count from 0 by position in the list, not by frame number. Frames 10, 11 and 12 at 40 ms
  // get 0, 0.04 and 0.08 s, and the repeated first frame gets 0.12 s.
  for (std::size_t k = 0; k < n; ++k) times[k] = static_cast<double>(k) * a.msPerFrame / 1000.0;
  std::vector<std::vector<Trs>> samples(objects, std::vector<Trs>(n));
  std::vector<Matrix4> locals(objects);
  for (std::size_t k = 0; k < n; ++k) {
    // The pose function writes into existing elements, so the vector must already hold one matrix
    // per object.
    a.pose(frames[k], &locals);
    for (std::size_t i = 0; i < objects; ++i) samples[i][k] = ToTrs(axes_.Convert(locals[i]));
  }
  // Tied to the character's height, so the thinning behaves alike at any export scale: a character
  // 1.8 units high tolerates 1.8e-6. The rotation tolerance applies to single quaternion
  // components and needs no such adjustment.
  const double positionTolerance = 1e-6 * size_;
  constexpr double kRotationTolerance = 1e-6;

  tinygltf::Animation animation;
  animation.name = a.name;
  // Adds one sampler and the channel that uses it. The values must follow the order of the kept
  // keys, with three floats for a translation or four for a rotation.
  auto addChannel = [&](int node, const char* path, const std::vector<std::size_t>& keep,
                        const std::vector<float>& values, int type) {
    std::vector<float> input;
    for (std::size_t k : keep) input.push_back(static_cast<float>(times[k]));
    tinygltf::AnimationSampler sampler;
    sampler.input = writer_.Floats(input, 1, TINYGLTF_TYPE_SCALAR, 0, true);
    sampler.output = writer_.Floats(values, type == TINYGLTF_TYPE_VEC3 ? 3 : 4, type, 0, false);
    sampler.interpolation = "LINEAR";
    animation.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = static_cast<int>(animation.samplers.size() - 1);
    channel.target_node = node;
    channel.target_path = path;
    animation.channels.push_back(channel);
  };
  for (std::size_t i = 0; i < objects; ++i) {
    std::vector<Trs>& s = samples[i];
    // Neighbouring rotations on the same side, so slerp and lerp both take the short way.
    for (std::size_t k = 1; k < n; ++k) {
      const double d = s[k].q[0] * s[k - 1].q[0] + s[k].q[1] * s[k - 1].q[1] +
                       s[k].q[2] * s[k - 1].q[2] + s[k].q[3] * s[k - 1].q[3];
      if (d < 0) {
        // A quaternion and its negative are the same rotation, so flipping changes no pose. Going
        // forward in time means each sample is compared with a neighbour that has already been
        // settled.
        for (double& c : s[k].q) c = -c;
      }
    }
    // Accepts a span when every sample strictly between its ends lies within tolerance of the
    // straight line joining them.
    const auto translationOk = [&](std::size_t from, std::size_t to) {
      for (std::size_t k = from + 1; k < to; ++k) {
        const double t = (times[k] - times[from]) / (times[to] - times[from]);
        const Vector3& p0 = s[from].translation;
        const Vector3& p1 = s[to].translation;
        const Vector3 p{Lerp(p0.x, p1.x, t), Lerp(p0.y, p1.y, t), Lerp(p0.z, p1.z, t)};
        if (VectorLength(p - s[k].translation) > positionTolerance) return false;
      }
      return true;
    };
    // glTF specifies slerp for linear rotation keys, but players may use the cheaper form, so a
    // key is dropped only if both reproduce it.
    const auto rotationOk = [&](std::size_t from, std::size_t to) {
      for (std::size_t k = from + 1; k < to; ++k) {
        const double t = (times[k] - times[from]) / (times[to] - times[from]);
        double q1[4], q2[4];
        Slerp(s[from].q, s[to].q, t, q1);
        Nlerp(s[from].q, s[to].q, t, q2);
        for (int c = 0; c < 4; ++c) {
          if (std::fabs(q1[c] - s[k].q[c]) > kRotationTolerance ||
              std::fabs(q2[c] - s[k].q[c]) > kRotationTolerance) {
            return false;
          }
        }
      }
      return true;
    };
    const std::vector<std::size_t> keepT = KeepKeys(n, translationOk);
    std::vector<float> translations;
    for (std::size_t k : keepT) {
      translations.insert(translations.end(),
                          {s[k].translation.x, s[k].translation.y, s[k].translation.z});
    }
    addChannel(static_cast<int>(i + 1), "translation", keepT, translations, TINYGLTF_TYPE_VEC3);
    const std::vector<std::size_t> keepR = KeepKeys(n, rotationOk);
    std::vector<float> rotations;
    for (std::size_t k : keepR) {
      float q[4];
      double norm = 0;
      for (int c = 0; c < 4; ++c) norm += s[k].q[c] * s[k].q[c];
      norm = std::sqrt(norm);
      // Normalised once more in double precision right before narrowing, so the stored float
      // quaternion is as close to unit length as floats allow.
      for (int c = 0; c < 4; ++c) q[c] = static_cast<float>(s[k].q[c] / norm);
      rotations.insert(rotations.end(), q, q + 4);
    }
    addChannel(static_cast<int>(i + 1), "rotation", keepR, rotations, TINYGLTF_TYPE_VEC4);
  }
  model_.animations.push_back(animation);
}

// Serialises the model to memory first and touches the disk only once the bytes are complete. For
// a .gltf the side files are written before the main file, and a failure removes those already
// written.
bool Exporter::Save(std::string* error) {
  tinygltf::TinyGLTF gltf;
  // Images are already PNG bytes in the buffer or files of their own; nothing to encode.
  gltf.SetImageWriter(nullptr, nullptr);
  std::ostringstream stream;
  // The JSON library underneath reports what it cannot encode by throwing; it stops here.
  bool serialised = false;
  try {
    // The JSON is indented for a .gltf and compact inside a .glb.
    serialised = gltf.WriteGltfSceneToStream(&model_, stream, !binary_, binary_);
  } catch (const std::exception&) {
    serialised = false;
  }
  if (!serialised) {
    *error = "the asset could not be serialised";
    return false;
  }
  std::string text = stream.str();
  if (binary_) {
    if (!WriteFileAtomically(path_, text.data(), text.size())) {
      *error = "cannot be written";
      return false;
    }
    return true;
  }
  // A .gltf keeps its buffer in one .bin beside it instead of the data URI the stream writer
  // makes.
  const std::string binName = UriSafe(StemOf(BareFileName(path_))) + ".bin";
  // Parsing with exceptions turned off returns a discarded value on failure, which the next test
  // catches.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.contains("buffers")) {
    *error = "the asset could not be serialised";
    return false;
  }
  // Replaces the whole buffer entry, and with it the base64 data, by a length and a relative file
  // name. The raw bytes are still in the model and are written below.
  json["buffers"][0] = {{"byteLength", model_.buffers[0].data.size()}, {"uri", binName}};
  try {
    text = json.dump(2) + "\n";
  } catch (const std::exception&) {
    *error = "the asset could not be serialised";
    return false;
  }
  const std::string folder = FolderOf(path_);
  // Holds pointers to the bytes, not copies, so neither the image list nor the buffer may change
  // until the loop is done.
  std::vector<std::pair<std::string, const std::vector<unsigned char>*>> files;
  for (const auto& [name, bytes] : imageFiles_) files.emplace_back(JoinPath(folder, name), &bytes);
  files.emplace_back(JoinPath(folder, binName), &model_.buffers[0].data);
  std::vector<std::string> written;
  for (const auto& [file, bytes] : files) {
    if (!WriteFileAtomically(file, bytes->data(), bytes->size())) {
      for (const std::string& w : written) std::remove(w.c_str());
      *error = file + ": cannot be written";
      return false;
    }
    written.push_back(file);
  }
  // Written last, so the .gltf does not appear before the files it refers to.
  if (!WriteFileAtomically(path_, text.data(), text.size())) {
    for (const std::string& w : written) std::remove(w.c_str());
    *error = "cannot be written";
    return false;
  }
  return true;
}

// Checks the options, measures the character, builds the model and saves it. The summary is
// optional and is filled only on success.
bool Exporter::Run(GltfExportSummary* summary, std::string* error) {
  // Written as a negation so that NaN is refused too; Axes divides by the scale, which rules out
  // zero as well.
  if (!(options_.scale > 0) || !std::isfinite(options_.scale)) {
    *error = "the scale must be a positive number";
    return false;
  }
  // The character's height in glTF units: of its mesh, else of its joints at rest.
  float low = std::numeric_limits<float>::infinity(), high = -low;
  for (const SourceObject& o : source_.objects) {
    if (!o.vertices) continue;
    for (const MeshVertex& v : *o.vertices) {
      low = std::min(low, v.position.y);
      high = std::max(high, v.position.y);
    }
  }
  // True when there are no vertices or all have the same height. The inverse of an inverse bind
  // matrix is the joint's placement in the bind pose, and m42 is its y.
  if (!(high > low)) {
    for (const SourceObject& o : source_.objects) {
      Matrix4 world;
      (void)MatrixInvertAffine(world, o.inverseBind);
      low = std::min(low, world.m42);
      high = std::max(high, world.m42);
    }
  }
  // A character with no extent counts as one unit high before scaling, so the tolerance does not
  // collapse to zero.
  size_ = high > low ? (high - low) * options_.scale : options_.scale;

  if (source_.objects.size() > 65535) {
    *error = "more objects than one glTF skin's 16-bit joint numbers reach";
    return false;
  }
  model_.asset.version = "2.0";
  model_.asset.generator = "tervalo convert";
  // The skin takes its name from node 0 and the meshes add themselves to the scene, so the nodes
  // must come first.
  AddNodes();
  AddSkin();
  AddMeshes(BuildLinks(source_, notices_));
  for (const SourceAnimation& a : source_.animations) AddAnimation(a);
  if (model_.buffers[0].data.empty()) model_.buffers.clear();
  if (!Save(error)) return false;
  if (summary) {
    // Counts all nodes: the top node, the joints and one more for each mesh.
    summary->nodes = static_cast<int>(model_.nodes.size());
    summary->joints = static_cast<int>(source_.objects.size());
    summary->meshes = static_cast<int>(model_.meshes.size());
    summary->textures = static_cast<int>(model_.textures.size());
    summary->animations = static_cast<int>(model_.animations.size());
    summary->weightSets = weightSets_;
    // The main file comes first, followed by the files written beside it.
    summary->files = {path_};
    if (!binary_) {
      const std::string folder = FolderOf(path_);
      if (!model_.buffers.empty()) {
        summary->files.push_back(JoinPath(folder, UriSafe(StemOf(BareFileName(path_))) + ".bin"));
      }
      for (const auto& f : imageFiles_) summary->files.push_back(JoinPath(folder, f.first));
    }
  }
  return true;
}

bool ExportSource(const SourceCharacter& source, const std::string& path,
                  const GltfExportOptions& options, GltfExportSummary* summary,
                  std::string* error) {
  const bool binary = EndsWithIgnoringCase(path, ".glb");
  if (!binary && !EndsWithIgnoringCase(path, ".gltf")) {
    *error = "the output must end in .glb or .gltf";
    return false;
  }
  Exporter exporter(source, options, binary, path);
  return exporter.Run(summary, error);
}

// The glTF parent of an object: its parent when that comes earlier; a parent that is the object
// itself (or names no earlier object) makes it a root, as a single pose pass composes it.
template <PostureObject Object>
std::int32_t TreeParent(const std::vector<Object>& objects, std::int32_t i, const Notices& n) {
  // Only a parent of -1 passes without a notice as an ordinary root. Accepting nothing but earlier
  // objects also rules out cycles and gives AddNodes a parent node that exists.
  const std::int32_t p = objects[static_cast<std::size_t>(i)].parentId;
  if (p == -1) return -1;
  if (p >= 0 && p < i) return p;
  n.Say(FormatC("object %d (%s) has parent %d, not an earlier object: exported as a root", i,
                objects[static_cast<std::size_t>(i)].name, p));
  return -1;
}

Matrix4 RestLocal(const Matrix4& bindLocal) {
  // Uses the viewer's variant for both containers, the motion tool's included.
  return PoseLocal({}, {}, bindLocal, 0.0f, ViewerVariant());
}

}  // namespace

// Runs the program's clock until a frame comes up a second time and returns the cycle from its
// first appearance, leaving out any frames before it. The tool jumps back to the first frame: 10
// to 13 plays 10, 11, 12. The viewer subtracts the range and keeps the fraction: 0 to 2.5 plays 0,
// 1, 2, 0.5, 1.5.
std::vector<float> PlayedLoop(bool tool, float first, float last, std::size_t limit) {
  std::vector<float> seen;
  // Frames are compared as exact floats. That suits a clock that repeats exactly; one that does
  // not is stopped by the limit.
  std::map<float, std::size_t> position;
  float frame = first;
  while (seen.size() < limit) {
    if (auto found = position.find(frame); found != position.end()) {
      return std::vector<float>(seen.begin() + static_cast<std::ptrdiff_t>(found->second),
                                seen.end());
    }
    position[frame] = seen.size();
    seen.push_back(frame);
    frame += 1.0f;
    if (tool) {
      if (!(frame < last)) frame = first;
    } else if (frame >= last) {
      frame = frame - last + first;
    }
  }
  // Reached when no frame repeated within the limit, for example in the viewer with an empty
  // range, where the clock only counts upwards.
  return seen;
}

bool ExportGltf(ToolCharacter& character, const std::string& path,
                const GltfExportOptions& options, GltfExportSummary* summary,
                std::string* error) {
  Notices notices(options.notice);
  SourceCharacter source;
  const std::int32_t count = character.ObjectCount();
  for (std::int32_t i = 0; i < count; ++i) {
    ToolObject& o = character.objects[static_cast<std::size_t>(i)];
    SourceObject s;
    s.name = Utf8Name(o.name);
    s.parent = TreeParent(character.objects, i, notices);
    s.inverseBind = o.inverseBind;
    s.restLocal = RestLocal(o.bindLocal);
    // Biped objects are exported as joints only; leaving the pointers null is what makes
    // BuildLinks and AddMeshes pass over them.
    if (!IsBipedName(o.name)) {
      s.vertices = &o.vertices;
      s.indices = &o.indices;
      s.weights = &o.weights;
    }
    s.textureName = o.textureName;
    source.objects.push_back(s);
  }
  source.weldGroups = &character.weldGroups;
  const MotionTable& table = character.motionTable;
  // Each motion of the table becomes one animation, sampled over its own frame range.
  for (std::int32_t m = 0; m < table.MotionCount(); ++m) {
    const MotionRecord& r = *table.GetMotion(m);
    SourceAnimation a;
    a.name = Utf8Name(r.name);
    a.frames = PlayedLoop(true, static_cast<float>(r.startFrame), static_cast<float>(r.endFrame),
                          65536);
    a.msPerFrame = static_cast<float>(r.speed);
    if (a.msPerFrame < 1.0f) {
      notices.Say(FormatC("motion %s: speed %d ms a frame taken as 1", r.name, r.speed));
      a.msPerFrame = 1.0f;
    }
    const SampleVariant variant = MotionToolVariant(static_cast<float>(r.startFrame),
                                                    static_cast<float>(r.endFrame));
    // Called only later, from AddAnimation, when this iteration is over. The motion index and
    // variant are therefore captured by value, while the character, which outlives the export, is
    // captured by reference.
    a.pose = [&character, m, variant](float frame, std::vector<Matrix4>* locals) {
      for (std::size_t i = 0; i < character.objects.size(); ++i) {
        (*locals)[i] = PoseObject(character.objects[i], m, frame, variant);
      }
    };
    source.animations.push_back(std::move(a));
  }
  return ExportSource(source, path, options, summary, error);
}

bool ExportGltf(Scene& scene, const std::string& animationName, const std::string& path,
                const GltfExportOptions& options, GltfExportSummary* summary,
                std::string* error) {
  Notices notices(options.notice);
  SourceCharacter source;
  if (!scene.header) {
    *error = "no character is loaded";
    return false;
  }
  std::vector<CharacterObject>& objects = scene.header->objects;
  // Without a single key on any object no animation is written, and the character is exported in
  // its rest pose.
  bool keyed = false;
  float lastKey = 0.0f;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(objects.size()); ++i) {
    CharacterObject& o = objects[static_cast<std::size_t>(i)];
    SourceObject s;
    s.name = Utf8Name(o.name);
    s.parent = TreeParent(objects, i, notices);
    s.inverseBind = o.inverseBind;
    s.restLocal = RestLocal(o.bindLocal);
    if (!IsBipedName(o.name)) {
      s.vertices = &o.vertices;
      s.indices = &o.indices;
      s.weights = &o.weights;
    }
    s.textureName = o.textureName;
    s.diffuse[0] = o.material.diffuse.r;
    s.diffuse[1] = o.material.diffuse.g;
    s.diffuse[2] = o.material.diffuse.b;
    s.diffuse[3] = o.material.diffuse.a;
    source.objects.push_back(s);
    for (const std::vector<AnimKey>* track : {&o.positionKeys, &o.rotationKeys}) {
      if (!track->empty()) {
        keyed = true;
        // Taking the last element relies on each track being in time order.
        lastKey = std::max(lastKey, track->back().time);
      }
    }
  }
  if (keyed) {
    const SceneHeader& h = *scene.header;
    SourceAnimation a;
    a.name = Utf8Name(animationName);
    // An empty range never loops: the viewer counts on past the keys and then holds the last
    // ones, which the frames up to one past the last key show.
    const std::size_t limit =
        h.lastFrame > h.firstFrame
            ? 65536
            : static_cast<std::size_t>(std::clamp(lastKey - h.firstFrame + 2.0f, 1.0f, 65536.0f));
    a.frames = PlayedLoop(false, h.firstFrame, h.lastFrame, limit);
    a.loops = h.lastFrame > h.firstFrame;
    a.msPerFrame = h.frameSpeed;
    // The negated comparison also replaces a NaN speed.
    if (!(a.msPerFrame >= 1.0f)) {
      notices.Say(FormatC("frame speed %g ms taken as 1", static_cast<double>(h.frameSpeed)));
      a.msPerFrame = 1.0f;
    }
    // Captures a reference to the scene's object list, which must not change until ExportSource
    // returns.
    a.pose = [&objects](float frame, std::vector<Matrix4>* locals) {
      for (std::size_t i = 0; i < objects.size(); ++i) {
        (*locals)[i] = PoseObject(objects[i], frame, ViewerVariant());
      }
    };
    source.animations.push_back(std::move(a));
  }
  return ExportSource(source, path, options, summary, error);
}

}  // namespace tervalo
