#include "ase/ani_dump.h"

#include "charfile/file_io.h"

namespace tervalo {

std::string AniDumpPath(const std::string& asePath) { return DumpPath(asePath, "ani.txt"); }

std::string FormatAniDump(const std::vector<CharacterObject>& objects) {
  std::string text;
  AppendFormatC(text, "오브젝트 개수 : %d\n\n", static_cast<int>(objects.size()));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const CharacterObject& object = objects[i];
    AppendFormatC(text, "오브젝트 번호 : %d\n", static_cast<int>(i));
    AppendFormatC(text, "Pos Ani Key Num : %d\n", object.positionKeyCount());
    for (const AnimKey& key : object.positionKeys) {
      AppendFormatC(text, "%4.4f: %4.4f \t%4.4f \t %4.4f\n", key.time, key.position.x,
                    key.position.y, key.position.z);
    }
    AppendFormatC(text, "Rot Ani Key Num : %d\n", object.rotationKeyCount());
    for (const AnimKey& key : object.rotationKeys) {
      AppendFormatC(text, "%4.4f: %4.4f \t%4.4f \t %4.4f \t%4.4f\n", key.time, key.rotation.x,
                    key.rotation.y, key.rotation.z, key.rotation.w);
    }
    text += "\n\n";
  }
  return text;
}

bool WriteAniDump(const std::string& asePath, const std::vector<CharacterObject>& objects) {
  const std::string text = FormatAniDump(objects);
  return WriteFileAtomically(AniDumpPath(asePath), text.data(), text.size());
}

}  // namespace tervalo
