/*
 * Turns ASE text into a filled Scene in two phases: decoding, parsing and building work on locals,
 * and only then is the result moved into the scene. A failure in the first phase goes through
 * Refuse, which words one message for both outputs. The entry points that take just a path read
 * the bytes and end in LoadAseFromMemory. The dump comes last because it is formatted from the
 * finished objects in the scene.
 */
#include "ase/ase_loader.h"

#include <memory>
#include <vector>

#include "ase/ani_dump.h"
#include "ase/ase_scene_reader.h"
#include "ase/ase_text_encoding.h"
#include "ase/character_builder.h"
#include "charfile/field_reader.h"
#include "charfile/file_io.h"

namespace tervalo {
namespace {

HRESULT Refuse(const std::string& path, const std::string& why, std::string* reason,
               Reasons* reasons) {
  const std::string text = "\"" + BareFileName(path) + "\": " + why;
  AddError(reasons, text);
  if (reason != nullptr) *reason = text;
  return E_FAIL;
}

}  // namespace

HRESULT LoadAseFromMemory(Scene& scene, std::string_view bytes, const std::string& path,
                          const AseLoadOptions& options, std::string* reason, Reasons* reasons) {
  // text is only a view, so converted and the caller's bytes must outlive its last use, the line
  // count on the refusal path.
  std::string converted;
  std::string_view text;
  std::string why;
  if (!DecodeAseText(bytes, &converted, &text, &why)) return Refuse(path, why, reason, reasons);

  // Everything is read and built aside first, so a refused file leaves the scene untouched.
  AseDocument document;
  if (FAILED(ReadAseDocument(text, &document, &why))) return Refuse(path, why, reason, reasons);

  auto header = std::make_unique<SceneHeader>();
  header->firstFrame = document.firstFrame;
  header->lastFrame = document.lastFrame;
  header->frameSpeed = document.frameSpeed;
  header->ticksPerFrame = document.ticksPerFrame;
  // Sized before the loop, because each build gets the whole vector and its own index into it.
  header->objects.resize(document.objects.size());
  for (std::size_t i = 0; i < document.objects.size(); ++i) {
    if (FAILED(BuildCharacterObject(static_cast<std::int32_t>(i), document.objects[i],
                                    document.materials, header->objects, nullptr))) {
      // Lines are counted only for a message: the refused object is built again once they are.
      CountAseObjectLines(text, &document.objects[i]);
      // The first build had no place for a reason; this repeat runs to fill why, so its result is
      // not looked at.
      BuildCharacterObject(static_cast<std::int32_t>(i), document.objects[i], document.materials,
                           header->objects, &why);
      return Refuse(path, why, reason, reasons);
    }
  }

  // Reported only after every object has been built, so a refused file yields its error without
  // these reports.
  for (std::size_t i = 0; i < document.objects.size(); ++i) {
    const AseObject& object = document.objects[i];
    if (object.zeroedNormals > 0) {
      ReportZeroedNormalsOf(path, i, header->objects[i].name, object.zeroedNormals, reasons);
    }
  }
  scene.header = std::move(header);
  scene.aseObjectCount = static_cast<std::int32_t>(document.objects.size());
  scene.aseMaterialCount = static_cast<std::int32_t>(document.materials.size());
  scene.textureFolder = FolderOf(path);
  // The counts above must be taken before this line empties the document.
  document = AseDocument();
  // The move above left header null, so the objects are reached through the scene.
  for (const CharacterObject& object : scene.header->objects) {
    if (object.textureName[0] != '\0') scene.AddTexture(object.textureName);
  }

  if (options.writeDump && !WriteAniDump(path, scene.header->objects)) {
    // The scene is loaded; only its text dump is missing, and the notice says just that.
    const std::string notice = "\"" + BareFileName(path) + "\": loaded, but its dump \"" +
                               BareFileName(AniDumpPath(path)) + "\" could not be written";
    AddNotice(reasons, notice);
    if (reason != nullptr) *reason = notice;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT LoadAse(Scene& scene, const std::string& path, const AseLoadOptions& options,
                std::string* reason, Reasons* reasons) {
  FileBytes bytes;
  std::string why;
  if (!ReadWholeFile(path, &bytes, &why)) {
    if (reason != nullptr) *reason = "\"" + path + "\": " + why;
    return E_FAIL;
  }
  return LoadAseFromMemory(scene, bytes.View(), path, options, reason, reasons);
}

HRESULT LoadAse(Scene& scene, const std::string& path, Reasons* reasons) {
  return LoadAse(scene, path, AseLoadOptions(), nullptr, reasons);
}

}  // namespace tervalo
