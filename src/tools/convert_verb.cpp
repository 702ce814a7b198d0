// tervalo convert IN... -o OUT.chs: loads a character as the viewer's Load command does, applies
// version-1 animations on top, and saves it as CHS with its text dump.
// tervalo convert IN --to tce1|tae1 -o OUT: rewrites a plug-in's revision-2.1 file as the
// revision-1 file the viewer reads.
// tervalo convert IN... -o OUT.glb|OUT.gltf [--scale S]: the character and its motions as one
// glTF 2.0 asset.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/revision_one.h"
#include "charfile/scene.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "charfile/tool_character.h"
#include "interchange/gltf_export.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/image_file.h"
#include "platform/ui/report.h"
#include "render/targa_image.h"
#include "tools/character_inputs.h"
#include "tools/verb.h"
#include "tools/verb_arguments.h"

namespace tervalo::tool {
namespace {

// Turns character files into one of three outputs, and the arguments alone decide which.
// RunConvert parses them, then tests for a .glb or .gltf output first, for --to second, and treats
// what is left as a CHS save. The glTF path splits again on the revision found in the character's
// header, because the motion tool's data and the viewer's scene are loaded and exported
// separately. Each path loads its input completely before it writes the output, and reports a
// failure on stderr together with the exit status it returns.
constexpr char kUsage[] =
    "usage: tervalo convert CHARACTER [ANIMATION.tae...] -o OUT.chs\n"
    "\n"
    "Loads CHARACTER as the viewer does, by its extension (ignoring case): .tce (revision 1)\n"
    "or .chs, or an .ase scene (which also writes its \"ani.txt\" dump beside it). Each\n"
    "following .tae file (version 1) is applied on top, in order. The result is saved as OUT.chs with its text dump (OUT without its last\n"
    "four characters, plus .txt).\n"
    "\n"
    "  -o OUT   the CHS file to write\n"
    "\n"
    "usage: tervalo convert IN.tce --to tce1 -o OUT.tce\n"
    "       tervalo convert IN.tae --to tae1 -o OUT.tae\n"
    "\n"
    "Rewrites a revision-2.1 file of the export plug-ins as the revision-1 file the viewer\n"
    "reads. A character keeps its objects, matrices, meshes, textures and weights, each with a\n"
    "white material. An animation keeps its bones; its rotation keys become quaternions\n"
    "relative to the parent, chained as the motion tool chains them, with a key at frame 0\n"
    "from the bone's frame-0 matrix before a track that starts later; so the viewer poses the\n"
    "revision-1 files as the motion tool poses the originals.\n"
    "\n"
    "  --to KIND   tce1 or tae1\n"
    "  -o OUT      the file to write\n"
    "\n"
    "usage: tervalo convert CHARACTER [ANIMATION.tae...] -o OUT.glb|OUT.gltf [--scale S]\n"
    "\n"
    "Writes the character and its animation as one glTF 2.0 asset: OUT.glb (binary, textures\n"
    "embedded), or OUT.gltf with OUT.bin and its PNG textures beside it. A TCE 2.1 character\n"
    "is loaded as the motion tool loads it, each following TAE 2.1 file as one motion (one\n"
    "animation each, named after the motion, its frames from start to end at its speed);\n"
    "any other character (.tce revision 1, .chs, .ase) as the viewer loads it, with\n"
    "version-1 .tae files on top, giving the one animation the viewer plays. Every object is\n"
    "a node and a joint of one skin, every mesh a skinned mesh, every texture a PNG\n"
    "(BMP and TGA decoded as the programs decode them). y stays up; z is negated, so the\n"
    "asset is right-handed and the side the front view shows faces +z.\n"
    "\n"
    "  -o OUT      the .glb or .gltf file to write\n"
    "  --scale S   multiply every length by S (default 1)\n"
    "\n"
    "Exit status: 0 saved, 1 a file was refused or could not be loaded or saved (the reason\n"
    "is on stderr), 2 usage.\n";

// Returns the usage status itself, so a caller can report and leave in one statement. Callers pass
// c_str() of a temporary string; that is sound because the text is printed before the full
// expression ends, and problem must not be kept beyond this call.
int Usage(const char* problem) {
  std::fprintf(stderr, "tervalo convert: %s\n\n%s", problem, kUsage);
  return kExitUsage;
}

// ExtensionOf lower-cases its result, so OUT.GLB counts as well. An empty path has no extension
// and gives false, which leaves a missing output name to the later checks in RunConvert.
bool IsGltfOutput(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  return ext == "glb" || ext == "gltf";
}

// A TCE file of the plug-ins' revision 2.1, which the motion tool loads (everything else goes to
// the viewer's loader, which tells).
bool IsToolCharacter(const std::string& path) {
  // The name is tested first so that .chs and .ase files are never opened here.
  if (ExtensionOf(path) != "tce") return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // False only means "not the motion tool's file". The caller then takes the viewer's path, where
  // LoadViewerInputs finds the file unreadable and prints the cause, so nothing is printed here.
  if (!file) return false;
  std::uint8_t header[kTceHeaderSize];
  // A file shorter than the header gives a smaller count. The count goes along to TceRevisionOf,
  // so that the bytes of header which were never filled can be told from those that were.
  const std::size_t read = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  return TceRevisionOf(header, read) == kTceRevision21;
}

// The texture decoding of the programs: folder/name by its extension, ".bmp" through the
// platform's bitmap loading, ".tga" through the Targa reader.
GltfImageReader TextureReader(const std::string& folder) {
  // folder is captured by value because the returned reader outlives this call, and callers pass a
  // string that may be gone by the time the exporter asks for a texture. The reader returns false
  // with *error set when a texture cannot be used.
  return [folder](const std::string& name, GltfImage* out, std::string* error) {
    // Any folder stored in the texture's name is dropped, so the image is looked for beside the
    // character file: "art/skin.bmp" becomes skin.bmp in folder.
    const std::string path = JoinPath(folder, BareFileName(name));
    const std::string ext = ExtensionOf(name);
    if (ext == "tga") {
      std::vector<std::uint8_t> bytes;
      TargaImage image;
      // The || stops at the first failure, so *error comes from the step that failed and a file
      // that could not be read is not decoded.
      if (!ReadWholeFile(path, &bytes, error) || !DecodeTarga(bytes, &image, error)) return false;
      out->width = image.width;
      out->height = image.height;
      out->argb.resize(image.pixels.size());
      for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t p = image.pixels[i];  // RGBA
        // Moves alpha from the low byte to the top and shifts the colours down one byte:
        // 0x11223344 (red 11, green 22, blue 33, alpha 44) gives 0x44000000 | 0x00112233 =
        // 0x44112233. p is unsigned, so the right shift brings in zeros and leaves the top byte
        // free for alpha.
        out->argb[i] = (p << 24) | (p >> 8);
      }
      return true;
    }
    if (ext == "bmp") {
      ArgbImage image;
      if (!LoadImageA(path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE) ||
          !LoadImageFile(path, &image)) {
        *error = "not a bitmap the programs load";
        return false;
      }
      // One side over the limit is enough to refuse the image; a side exactly at the limit passes.
      // The test comes before the pixels are copied to out.
      if (image.width > kMaxTextureImageSide || image.height > kMaxTextureImageSide) {
        *error = "larger than a texture may be";
        return false;
      }
      out->width = image.width;
      out->height = image.height;
      out->argb = image.pixels;
      // Forces the alpha byte to 255 whatever the bitmap held there, so a texture from a .bmp is
      // opaque throughout. The three colour bytes are untouched.
      for (std::uint32_t& p : out->argb) p |= 0xFF000000u;
      return true;
    }
    *error = "neither .bmp nor .tga";
    return false;
  };
}

// The name the motion tool gives a motion file, used for the viewer's one animation too.
std::string AnimationName(const std::string& path) { return BareFileName(path); }

// inputs must not be empty, since inputs[0] is read at once; RunConvert checks that before
// calling. The inputs are checked here rather than there because which animations are acceptable
// depends on the character's revision.
int ConvertToGltf(const std::vector<std::string>& inputs, const std::string& output,
                  float scale) {
  GltfExportOptions options;
  options.scale = scale;
  const std::string character = BareFileName(inputs[0]);
  // Only the last extension goes: "hero.v2.tce" gives "hero.v2". A name without a dot makes
  // find_last_of return npos, and substr then keeps the whole name.
  options.characterName = character.substr(0, character.find_last_of('.'));
  // Capturing output by reference is enough here, because options is a local that dies before the
  // caller's string does.
  options.notice = [&output](const std::string& text) {
    std::fprintf(stderr, "tervalo convert: %s: %s\n", output.c_str(), text.c_str());
  };
  GltfExportSummary summary;
  std::string error;
  bool written = false;
  if (IsToolCharacter(inputs[0])) {
    // The character itself needs no check, as IsToolCharacter has already matched its extension
    // and revision. The others are checked before the scratch folder is made, so a usage error
    // leaves nothing to remove.
    for (std::size_t i = 1; i < inputs.size(); ++i) {
      if (ExtensionOf(inputs[i]) != "tae") {
        return Usage(("inputs after the character must be .tae motions: " + inputs[i]).c_str());
      }
    }
    // The motion tool writes a dump of every motion it loads; converting leaves none behind.
    std::string scratch = (std::filesystem::temp_directory_path() / "tervalo-convert-XXXXXX");
    // mkdtemp replaces the six X's in the string's own buffer, so from here on scratch holds the
    // real folder name. Each run gets a folder of its own, and two conversions at once do not mix
    // their dumps.
    if (!::mkdtemp(scratch.data())) {
      std::fprintf(stderr, "tervalo convert: no scratch folder for the motion dumps\n");
      return kExitFailed;
    }
    ToolCharacter tool;
    const bool loaded = LoadToolInputs("convert", inputs, tool, scratch);
    std::error_code ignored;
    // Removed before loaded is tested, so a refused motion does not leave the folder behind
    // either. The error_code overload keeps a failed removal from throwing, and the conversion
    // goes on regardless.
    std::filesystem::remove_all(scratch, ignored);
    if (!loaded) return kExitFailed;
    options.readImage = TextureReader(FolderOf(inputs[0]));
    written = ExportGltf(tool, output, options, &summary, &error);
  } else {
    const std::string problem = CheckViewerInputs(inputs);
    if (!problem.empty()) return Usage(problem.c_str());
    Scene scene;
    if (!LoadViewerInputs("convert", inputs, scene, /*writeAseDump=*/false)) return kExitFailed;
    options.readImage = TextureReader(FolderOf(inputs[0]));
    // The scene yields a single animation however many .tae files were applied, so it is named
    // after the last of them, or after the character when there are none.
    const std::string name = AnimationName(inputs.size() > 1 ? inputs.back() : inputs[0]);
    written = ExportGltf(scene, name, output, options, &summary, &error);
  }
  if (!written) {
    std::fprintf(stderr, "tervalo convert: %s: %s\n", output.c_str(), error.c_str());
    return kExitFailed;
  }
  std::printf("%s: %d joints, %d meshes, %d textures, %d animations, %d weight sets\n",
              output.c_str(), summary.joints, summary.meshes, summary.textures,
              summary.animations, summary.weightSets);
  return kExitOk;
}

// The revision-2.1 file at input, rewritten at output as revision 1 (kind "tce1" or "tae1").
int ConvertToRevision1(const std::string& kind, const std::string& input,
                       const std::string& output) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(input, &bytes, &error)) {
    std::fprintf(stderr, "tervalo convert: %s: %s\n", input.c_str(), error.c_str());
    return kExitFailed;
  }
  bool written = false;
  if (kind == "tce1") {
    TceDocument doc;
    TceDocument converted;
    // The && skips the conversion when parsing fails, so error keeps the parser's reason. At this
    // point written means only "converted"; the file is written by the next statement.
    written = SUCCEEDED(ParseTce(bytes.data(), bytes.size(), &doc, &error)) &&
              ConvertTceToRevision1(doc, &converted, &error);
    // A failed write returns from here because its message names the output. Failures to parse or
    // convert fall through to the shared message below, which names the input.
    if (written && !WriteTce(output, converted, &error)) {
      std::fprintf(stderr, "tervalo convert: %s: %s\n", output.c_str(), error.c_str());
      return kExitFailed;
    }
  } else {
    // kind is not checked again: RunConvert admits only the two values, so anything other than
    // "tce1" is "tae1".
    TaeDocument doc;
    TaeDocument converted;
    written = SUCCEEDED(ParseTae(bytes.data(), bytes.size(), &doc, &error)) &&
              ConvertTaeToVersion1(doc, &converted, &error);
    if (written && !WriteTae(output, converted, &error)) {
      std::fprintf(stderr, "tervalo convert: %s: %s\n", output.c_str(), error.c_str());
      return kExitFailed;
    }
  }
  if (!written) {
    std::fprintf(stderr, "tervalo convert: %s: %s\n", input.c_str(), error.c_str());
    return kExitFailed;
  }
  std::printf("%s: revision 1\n", output.c_str());
  return kExitOk;
}

// Parses every argument before looking at any combination, so options and inputs may come in any
// order. Inputs keep their order, which matters: the first is the character and the animations are
// applied as listed.
int RunConvert(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  std::vector<std::string> inputs;
  std::string output;
  bool haveOutput = false;
  std::string to;
  bool haveScale = false;
  float scale = 1.0f;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--scale") {
      if (i + 1 >= args.size()) return Usage("--scale needs a number");
      if (haveScale) return Usage("give --scale once");
      // Written as !(scale > 0) rather than scale <= 0 so that a NaN is refused too, since every
      // comparison with NaN is false. The ++i has taken effect by the time the message is built,
      // so args[i] there is the rejected value.
      if (!ParseFloat(args[++i], &scale) || !(scale > 0.0f)) {
        return Usage(("--scale takes a positive number, not " + args[i]).c_str());
      }
      haveScale = true;
    } else if (a == "-o" || a == "--output") {
      if (i + 1 >= args.size()) return Usage("-o needs a file name");
      // A flag rather than output.empty() detects the repeat, because -o "" leaves the name empty
      // though the option was given.
      if (haveOutput) return Usage("give -o once");
      output = args[++i];
      haveOutput = true;
    } else if (a == "--to") {
      if (i + 1 >= args.size()) return Usage("--to needs tce1 or tae1");
      // No flag is needed here: an empty value is refused below, so to is non-empty exactly when
      // --to has been accepted.
      if (!to.empty()) return Usage("give --to once");
      to = args[++i];
      if (to != "tce1" && to != "tae1") {
        return Usage(("--to takes tce1 or tae1, not " + to).c_str());
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      inputs.push_back(a);
    }
  }
  // Must come before the --scale test below, which relies on glTF outputs having already left.
  if (haveOutput && IsGltfOutput(output)) {
    if (!to.empty()) return Usage("--to writes a .tce or .tae file, not glTF");
    if (inputs.empty()) return Usage("no input file");
    return ConvertToGltf(inputs, output, scale);
  }
  if (haveScale) return Usage("--scale goes with a .glb or .gltf output");
  if (!to.empty()) {
    // The kind without its revision digit is the extension wanted: "tce1" gives "tce". It serves
    // both the input check and the messages.
    const std::string extension = to.substr(0, 3);
    if (inputs.size() != 1) {
      return Usage(("--to " + to + " converts one ." + extension + " file").c_str());
    }
    if (ExtensionOf(inputs[0]) != extension) {
      return Usage(("--to " + to + " needs a ." + extension + " file: " + inputs[0]).c_str());
    }
    if (!haveOutput || output.empty()) {
      return Usage(("no output file (-o OUT." + extension + ")").c_str());
    }
    return ConvertToRevision1(to, inputs[0], output);
  }
  if (!haveOutput || output.empty()) {
    // With both names missing, the input is the one reported.
    if (inputs.empty()) return Usage("no input file");
    return Usage("no output file (-o OUT.chs)");
  }
  const std::string problem = CheckViewerInputs(inputs);
  if (!problem.empty()) return Usage(problem.c_str());

  // The viewer clears its scene before a character load; a fresh scene is that state. The
  // viewer's ASE load writes its "ani.txt" dump, and so does this one.
  Scene scene;
  // A refused file has already been named on stderr by the loader, so only the status is left to
  // return.
  if (!LoadViewerInputs("convert", inputs, scene, /*writeAseDump=*/true)) return kExitFailed;
  Reasons reasons;
  const HRESULT saved = SaveChs(scene, output, &reasons);
  // Shown before the result is tested, so notices from a successful save are not lost.
  ShowReasons(reasons);
  if (FAILED(saved)) {
    std::fprintf(stderr, "tervalo convert: %s: not saved\n", output.c_str());
    return kExitFailed;
  }
  std::printf("%s: %d objects, dump %s\n", output.c_str(), scene.ObjectCount(),
              DumpPath(output, ".txt").c_str());
  return kExitOk;
}

// Built during static initialisation, which hands RunConvert over without any call from this file.
const Verb reg("convert",
               "load a character and save CHS or glTF, or rewrite a 2.1 file as revision 1",
               RunConvert);

}  // namespace
}  // namespace tervalo::tool
