// NaN and infinity in the binary formats: refused wherever a value is drawn or posed from
// (matrices, vertex positions, weights, key times and the used half of each key), naming the
// field and its byte offset; a non-finite normal loads as a zero normal, with one notice per
// object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "charfile/chs_file.h"
#include "charfile/scene.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "charfile/tool_character.h"
#include "support/recording_ui.h"
#include "support/shown_reasons.h"
#include "test_support.h"

namespace tervalo {
namespace {

// NaN and infinity are separate cases: a test such as x != x catches only NaN.
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The normal is (0, 1, 0) and not zero, so that a normal replaced by zero can be told from one
// left alone.
MeshVertex Vertex(float x, float y, float z) {
  MeshVertex v;
  v.position = {x, y, z};
  v.normal = {0, 1, 0};
  return v;
}

// A document that loads when left alone: a bone, and a triangle with one link of weight 1 per
// vertex. The field a test damages is then the only reason to refuse it. The revision selects the
// file layout to write.
TceDocument Tce(int revision) {
  TceDocument doc;
  doc.revision = revision;
  TceObjectRecord bone;
  bone.id = 0;
  bone.name = "Bip01";
  doc.objects.push_back(bone);
  TceObjectRecord mesh;
  mesh.id = 1;
  mesh.name = "body";
  mesh.vertices = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)};
  mesh.indices = {0, 1, 2};
  for (int i = 0; i < 3; ++i) mesh.weights.push_back(VertexWeights{{BoneWeight{1.0f, 0, 0}}});
  doc.objects.push_back(mesh);
  return doc;
}

// Position and rotation keep their defaults, so the same helper serves both kinds of track.
AnimKey Key(float time) {
  AnimKey k;
  k.time = time;
  return k;
}

// One bone with two keys in each track, so that a case can damage the second key and show that the
// index in the reason is right.
TaeDocument Tae(int version) {
  TaeDocument doc;
  doc.version = version;
  TaeObjectRecord bone;
  bone.name = "Bip01";
  bone.positionKeys = {Key(0), Key(1)};
  bone.rotationKeys = {Key(0), Key(1)};
  doc.objects.push_back(bone);
  return doc;
}

// The CHS counterpart holds the mesh and the keys in one document, so its cases cover both kinds
// of field.
ChsDocument Chs() {
  ChsDocument doc;
  ChsObject bone;
  bone.name = "Bip01";
  bone.positionKeys = {Key(0), Key(1)};
  bone.rotationKeys = {Key(0), Key(1)};
  doc.objects.push_back(bone);
  ChsObject mesh;
  mesh.id = 1;
  mesh.name = "body";
  mesh.vertices = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)};
  mesh.indices = {0, 1, 2};
  for (int i = 0; i < 3; ++i) mesh.weights.push_back(VertexWeights{{BoneWeight{1.0f, 0, 0}}});
  doc.objects.push_back(mesh);
  return doc;
}

// The reason's "(at byte N)".
std::size_t ReportedOffset(const std::string& reason) {
  // The last match is taken, since the offset closes the reason. The marker is 9 characters long,
  // hence at + 9 for the first digit. A reason without an offset gives 0.
  const std::size_t at = reason.rfind("(at byte ");
  return at == std::string::npos ? 0 : std::strtoul(reason.c_str() + at + 9, nullptr, 10);
}

struct Case {
  const char* what;
  // Returns true when the damaged document was parsed without complaint. On refusal it leaves the
  // serialized bytes and the reason behind, so the caller can look up the reported offset.
  std::function<bool(float bad, std::vector<std::uint8_t>* bytes, std::string* error)> make;
  const char* field;  // in the reason
};

// Ties together building, damaging, writing and parsing for one format. Doc has to be named at the
// call, because a lambda cannot be matched to std::function<Doc()> by deduction.
template <typename Doc>
std::function<bool(float, std::vector<std::uint8_t>*, std::string*)> Damaged(
    std::function<Doc()> make, std::function<void(Doc&, float)> damage,
    bool (*serialize)(const Doc&, std::vector<std::uint8_t>*, std::string*),
    HRESULT (*parse)(const std::uint8_t*, std::size_t, Doc*, std::string*)) {
  // Captures by copy, because the returned function runs after the arguments of this call are
  // gone.
  return [=](float bad, std::vector<std::uint8_t>* bytes, std::string* error) {
    Doc doc = make();
    damage(doc, bad);
    // A serializer that fails also yields false. The caller's checks on the reason and on the
    // bytes tell that apart from a refusal by the parser.
    if (!serialize(doc, bytes, error)) return false;
    Doc parsed;
    return SUCCEEDED(parse(bytes->data(), bytes->size(), &parsed, error));
  };
}

TEST(NonFinite, IsRefusedWithTheFieldAndItsOffset) {
  // Damaged wants a maker without arguments, so these bind the revision or version. Chs takes none
  // and is passed as it is.
  const auto tce21 = [] { return Tce(kTceRevision21); };
  const auto tce1 = [] { return Tce(kTceRevision1); };
  const auto tae21 = [] { return Tae(kTaeVersion21); };
  const auto tae1 = [] { return Tae(kTaeVersion1); };
  // At counts rows and columns from 0 while the reasons count from 1, so At(3, 1) is reported as
  // m42 and At(2, 2) as m33. The weight cases give only the end of the field's name, which is
  // matched as part of the reason.
  const Case cases[] = {
      {"TCE 2.1 bind matrix",
       Damaged<TceDocument>(
           tce21, [](TceDocument& d, float f) { d.objects[1].bindWorld.At(3, 1) = f; },
           SerializeTce, ParseTce),
       "bindWorld.m42"},
      {"TCE 2.1 vertex position",
       Damaged<TceDocument>(
           tce21, [](TceDocument& d, float f) { d.objects[1].vertices[2].position.y = f; },
           SerializeTce, ParseTce),
       "vertices[2].position.y"},
      {"TCE 2.1 weight",
       Damaged<TceDocument>(
           tce21, [](TceDocument& d, float f) { d.objects[1].weights[1].links[0].weight = f; },
           SerializeTce, ParseTce),
       "[0].weight"},
      {"TCE 1 bind matrix",
       Damaged<TceDocument>(
           tce1, [](TceDocument& d, float f) { d.objects[0].bindWorld.At(0, 0) = f; }, SerializeTce,
           ParseTce),
       "bindWorld.m11"},
      {"TCE 1 vertex position",
       Damaged<TceDocument>(
           tce1, [](TceDocument& d, float f) { d.objects[1].vertices[0].position.x = f; },
           SerializeTce, ParseTce),
       "vertices[0].position.x"},
      {"TAE 2.1 matrix",
       Damaged<TaeDocument>(
           tae21, [](TaeDocument& d, float f) { d.objects[0].matrix.At(2, 2) = f; }, SerializeTae,
           ParseTae),
       "matrix.m33"},
      {"TAE 2.1 key time",
       Damaged<TaeDocument>(
           tae21, [](TaeDocument& d, float f) { d.objects[0].positionKeys[1].time = f; },
           SerializeTae, ParseTae),
       "position keys[1].time"},
      {"TAE 2.1 position",
       Damaged<TaeDocument>(
           tae21, [](TaeDocument& d, float f) { d.objects[0].positionKeys[0].position.z = f; },
           SerializeTae, ParseTae),
       "position keys[0].position.z"},
      {"TAE 1 rotation",
       Damaged<TaeDocument>(
           tae1, [](TaeDocument& d, float f) { d.objects[0].rotationKeys[1].rotation.x = f; },
           SerializeTae, ParseTae),
       "rotation keys[1].rotation.x"},
      {"CHS world matrix",
       Damaged<ChsDocument>(
           Chs, [](ChsDocument& d, float f) { d.objects[0].bindWorld.At(1, 0) = f; }, SerializeChs,
           ParseChs),
       "worldMatrix.m21"},
      {"CHS vertex position",
       Damaged<ChsDocument>(
           Chs, [](ChsDocument& d, float f) { d.objects[1].vertices[1].position.z = f; },
           SerializeChs, ParseChs),
       "vertices[1].position.z"},
      {"CHS rotation",
       Damaged<ChsDocument>(
           Chs, [](ChsDocument& d, float f) { d.objects[0].rotationKeys[0].rotation.w = f; },
           SerializeChs, ParseChs),
       "rotationKeys[0].rotation.w"},
      {"CHS weight",
       Damaged<ChsDocument>(
           Chs, [](ChsDocument& d, float f) { d.objects[1].weights[2].links[0].weight = f; },
           SerializeChs, ParseChs),
       "[0].weight"},
  };
  for (const Case& c : cases) {
    for (const float bad : {kNan, kInf, -kInf}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(bad));
      std::vector<std::uint8_t> bytes;
      std::string error;
      ASSERT_FALSE(c.make(bad, &bytes, &error));
      EXPECT_NE(error.find(std::string(c.field) + " is not a finite number"), std::string::npos)
          << error;
      const std::size_t at = ReportedOffset(error);
      // Must stop the test on failure, as the copy below reads four bytes from this offset.
      ASSERT_LE(at + 4, bytes.size()) << error;
      float there = 0;
      // memcpy is used because a field can start at any byte, where reading through a float
      // pointer would be undefined.
      std::memcpy(&there, bytes.data() + at, 4);
      // The value at the reported place must be the bad one, which shows that the offset points at
      // the start of the field and not merely near it.
      EXPECT_FALSE(std::isfinite(there)) << error;
    }
  }
}

TEST(NonFinite, KeysUnusedHalvesAndTheStoredInverseAreNotLookedAt) {
  // A position key's rotation and a rotation key's position have no defined content.
  ChsDocument doc = Chs();
  // The opposite halves of these same keys are checked, as the CHS rotation case above shows for
  // rotationKeys[0].
  doc.objects[0].positionKeys[0].rotation.x = kNan;
  doc.objects[0].rotationKeys[0].position.y = kInf;
  // Only bindWorld is checked among the bone's matrices; a NaN in the stored inverse does not stop
  // the load.
  doc.objects[0].inverseBind.At(0, 0) = kNan;
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SerializeChs(doc, &bytes, &error)) << error;
  ChsDocument parsed;
  EXPECT_EQ(ParseChs(bytes.data(), bytes.size(), &parsed, &error), S_OK) << error;
}

TEST(NonFinite, NormalsLoadAsZeroWithOneNoticePerObject) {
  TceDocument doc = Tce(kTceRevision21);
  // Two bad normals in one object must give one notice with the count 2, not two notices.
  doc.objects[1].vertices[0].normal.x = kNan;
  doc.objects[1].vertices[2].normal.z = kInf;
  std::string error;
  ASSERT_TRUE(WriteTce("normals.tce", doc, &error)) << error;
  ScopedRecordingUi recording;
  ToolCharacter character;
  // Goes through LoadTce, not ParseTce, because the notice and the replacement are checked on the
  // loaded character.
  ASSERT_EQ(LoadTce(character, "normals.tce", test::Shown()), S_OK);
  ASSERT_EQ(recording.ui.messages.size(), 1u);
  EXPECT_EQ(recording.ui.messages[0].text,
            "normals.tce: object 1 \"body\": 2 vertex normals are not a finite number; drawn as "
            "zero.");
  // The whole vector is replaced, not just the bad component: (NaN, 1, 0) becomes (0, 0, 0) and
  // not (0, 1, 0). Vertex 1 shows that good normals in the same object are kept.
  EXPECT_EQ(character.objects[1].vertices[0].normal, Vector3());
  EXPECT_EQ(character.objects[1].vertices[2].normal, Vector3());
  EXPECT_EQ(character.objects[1].vertices[1].normal, Vector3(0, 1, 0));
}

}  // namespace
}  // namespace tervalo
