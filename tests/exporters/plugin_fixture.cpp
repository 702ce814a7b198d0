#include "plugin_fixture.h"

#include <sys/stat.h>

#include <cstdio>

#include "charfile/file_io.h"

namespace tervalo::exporters::testing {

ExportPlugin& Meshwright() {
  static ExportPlugin plugin;
  if (!plugin.IsLoaded()) {
    std::string error;
    EXPECT_TRUE(plugin.Load(kMeshwrightPath, &error)) << error;
  }
  return plugin;
}

std::unique_ptr<modelhost::MemoryScene> SceneFrom(const std::string& body) {
  std::string error;
  auto scene = modelhost::ParseSceneText(
      "{\"format\": \"tervalo-scene\", \"version\": 1" + (body.empty() ? "" : ", " + body) + "}",
      &error);
  EXPECT_TRUE(scene) << error;
  return scene;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

Exported ExportScene(modelhost::MemoryScene& scene, const std::string& fileName,
                     modelhost::DWORD options, std::function<bool()> cancel) {
  Exported out;
  const std::string dumpPath = DumpPath(fileName, "(TCE).txt");
  std::remove(fileName.c_str());
  std::remove(dumpPath.c_str());
  modelhost::MemoryInterface host(scene);
  if (cancel) host.SetCancelQuery(std::move(cancel));
  std::string error;
  out.result = RunPluginExport(Meshwright(), host, fileName, options, &error);
  EXPECT_TRUE(error.empty()) << error;
  out.log = host.log;
  out.progress = host.progressPercents;
  out.progressTitle = host.progressTitle;
  EXPECT_EQ(host.progressStarts, host.progressEnds);
  EXPECT_EQ(scene.outstanding, 0) << "host resources not handed back";
  EXPECT_EQ(scene.foreignDeletes, 0) << "the plug-in deleted objects it does not own";
  if (out.result == 0) return out;
  std::string readError;
  EXPECT_TRUE(ReadWholeFile(fileName, &out.bytes, &readError)) << readError;
  std::vector<std::uint8_t> dump;
  EXPECT_TRUE(ReadWholeFile(dumpPath, &dump, &readError)) << readError;
  out.dump.assign(dump.begin(), dump.end());
  if (FAILED(ParseTce(out.bytes.data(), out.bytes.size(), &out.doc, &out.parseError))) {
    ADD_FAILURE() << "the export does not parse: " << out.parseError;
    return out;
  }
  EXPECT_EQ(out.doc.trailingBytes, 0u);
  // The plug-in writes the file itself; its bytes must be exactly the format's writer's.
  std::vector<std::uint8_t> again;
  std::string serializeError;
  EXPECT_TRUE(SerializeTce(out.doc, &again, &serializeError)) << serializeError;
  EXPECT_TRUE(again == out.bytes) << "the export differs from SerializeTce of its own document";
  return out;
}

}  // namespace tervalo::exporters::testing
