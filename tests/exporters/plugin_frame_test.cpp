#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "charfile/file_io.h"
#include "exporters/common/clean_node_name.h"
#include "exporters/mesh/bitmap_file_name.h"
#include "platform/modelhost/class_id.h"
#include "platform/modelhost/plugin_classes.h"
#include "plugin_fixture.h"

namespace tervalo::exporters {
namespace {

using namespace modelhost;
using testing::Meshwright;

// The names of the defined, non-local symbols of an ELF shared object's dynamic table.
std::set<std::string> ExportedSymbols(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  std::set<std::string> names;
  if (!ReadWholeFile(path, &bytes, &error) || bytes.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  auto section = [&](std::size_t i) {
    Elf64_Shdr s;
    std::memcpy(&s, bytes.data() + header.e_shoff + i * header.e_shentsize, sizeof s);
    return s;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strings = section(symbols.sh_link);
    for (std::size_t k = 0; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, bytes.data() + symbols.sh_offset + k * sizeof sym, sizeof sym);
      if (sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_LOCAL) continue;
      names.insert(reinterpret_cast<const char*>(bytes.data() + strings.sh_offset + sym.st_name));
    }
  }
  return names;
}

TEST(PluginFrame, ExportsExactlyTheFourEntryFunctions) {
  const std::set<std::string> expected = {"LibDescription", "LibNumberClasses", "LibClassDesc",
                                          "LibVersion"};
  EXPECT_EQ(ExportedSymbols(testing::kMeshwrightPath), expected);
}

TEST(PluginFrame, EntryFunctions) {
  ExportPlugin& plugin = Meshwright();
  ASSERT_TRUE(plugin.IsLoaded());
  EXPECT_STREQ(plugin.Description(), "Tervalo Character Export-Plugin");
  EXPECT_EQ(plugin.NumberOfClasses(), 1);
  EXPECT_NE(plugin.ClassDescAt(0), nullptr);
  EXPECT_EQ(plugin.ClassDescAt(1), nullptr);
  EXPECT_EQ(plugin.ClassDescAt(-1), nullptr);
  EXPECT_EQ(plugin.Version(), 203163392u);
}

TEST(PluginFrame, LoadingSetsUpTheControlsOnceWithTheModuleHandle) {
  ClassDesc* desc = Meshwright().ClassDescAt(0);
  ASSERT_NE(desc, nullptr);
  Dl_info info{};
  ASSERT_NE(dladdr(dlsym(Meshwright().Handle(), "LibVersion"), &info), 0);
  EXPECT_EQ(desc->HInstance(), info.dli_fbase);
  const int custom = CustomControlsInitCount();
  EXPECT_GE(custom, 1);
  EXPECT_EQ(CommonControlsInitCount(), custom);
  // Attaching the library again is no first call: nothing is set up twice.
  ExportPlugin again;
  std::string error;
  ASSERT_TRUE(again.Load(testing::kMeshwrightPath, &error)) << error;
  EXPECT_EQ(again.ClassDescAt(0), desc);
  EXPECT_EQ(CustomControlsInitCount(), custom);
}

TEST(PluginFrame, ClassDescriptor) {
  ClassDesc* desc = Meshwright().ClassDescAt(0);
  ASSERT_NE(desc, nullptr);
  testing::ExpectClassDescriptor(
      *desc, "Tervalo Character Export-Plugin", Class_ID(0x77A22BD4, 0x30EB3091),
      "Tervalo Character Export-Plugin", "Tervalo Character Export-Plugin");
}

TEST(PluginFrame, SceneExportMethods) {
  ClassDesc* desc = Meshwright().ClassDescAt(0);
  ASSERT_NE(desc, nullptr);
  std::unique_ptr<SceneExport> exporter(static_cast<SceneExport*>(desc->Create()));
  ASSERT_TRUE(exporter);
  testing::ExpectSceneExportMethods(*exporter, "tce",
                                    "3D Studio MAX R3.1 Tervalo Character Export-Plugin",
                                    "Tervalo Character Export-Plugin");
}

TEST(PluginFrame, StringLookupsShareOneBuffer) {
  ClassDesc* desc = Meshwright().ClassDescAt(0);
  std::unique_ptr<SceneExport> exporter(static_cast<SceneExport*>(desc->Create()));
  const char* name = desc->ClassName();
  const char* longDesc = exporter->LongDesc();
  EXPECT_EQ(name, longDesc);
  EXPECT_STREQ(name, "3D Studio MAX R3.1 Tervalo Character Export-Plugin");
}

TEST(CleanNodeName, ReplacesQuotesControlAndHighBytes) {
  struct Case {
    std::string name;
    std::string cleaned;
  };
  const Case cases[] = {
      {"Bip01 L Thigh", "Bip01 L Thigh"},
      {"say \"hi\"", "say 'hi'"},
      {"tab\there\x7f", "tab_here\x7f"},
      {"\xEB\xAA\xB8\xED\x86\xB5", "______"},  // two Korean syllables, three bytes each
      {"", ""},
      {std::string(300, 'a'), std::string(255, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanNodeName(c.name.c_str()), c.cleaned) << c.name;
  EXPECT_STREQ(CleanNodeName(nullptr), "");
}

TEST(BitmapFileName, TakesTheFileNameAndThreeExtensionLetters) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"D:\\maps\\hero_body.bmp", "hero_body.bmp"},
      {"skin.old.tga", "skin.old"},
      {"maps/face.tga", "face.tga"},
      {"D:\\maps\\noext", "noext"},
      {"short.tg", "short.tg"},
      {"D:\\maps\\", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BitmapFileName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace tervalo::exporters
