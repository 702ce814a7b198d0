// Loading speed of the ASE importer on a generated scene of about 30 MB: a Biped skeleton with
// sampled animation and skinned meshes with texture seams, normals and blended Physique weights.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#ifdef TERVALO_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include "ase/ase_loader.h"
#include "ase/ase_scene_reader.h"
#include "charfile/file_io.h"
#include "charfile/scene.h"

namespace tervalo {
namespace {

// AppendMesh ties vertices to pairs of neighbouring bones, so at least two bones are needed.
constexpr int kBones = 30;
constexpr int kFrames = 200;

// Parent lines and Physique links refer to bones by name, so every writer takes the string from
// here and it matches the node's own name.
std::string BoneName(int b) { return b == 0 ? "Bip01" : FormatC("Bip01 Bone%02d", b); }

// Writes an identity rotation and unit scale, so only the translation differs between nodes.
void AppendNodeTm(std::string& s, const std::string& name, float x, float y, float z) {
  AppendFormatC(s, "\t*NODE_TM {\n\t\t*NODE_NAME \"%s\"\n", name.c_str());
  s += "\t\t*INHERIT_POS 0 0 0\n\t\t*INHERIT_ROT 0 0 0\n\t\t*INHERIT_SCL 0 0 0\n";
  s += "\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n\t\t*TM_ROW1 0.0000\t1.0000\t0.0000\n";
  s += "\t\t*TM_ROW2 0.0000\t0.0000\t1.0000\n";
  // The position goes out twice, as the matrix's last row and as TM_POS, and the two must agree.
  AppendFormatC(s, "\t\t*TM_ROW3 %.4f\t%.4f\t%.4f\n\t\t*TM_POS %.4f\t%.4f\t%.4f\n", x, y, z, x, y,
                z);
  s += "\t\t*TM_ROTAXIS 0.0000\t0.0000\t0.0000\n\t\t*TM_ROTANGLE 0.0000\n";
  s += "\t\t*TM_SCALE 1.0000\t1.0000\t1.0000\n\t\t*TM_SCALEAXIS 0.0000\t0.0000\t0.0000\n";
  s += "\t\t*TM_SCALEAXISANG 0.0000\n\t}\n";
}

// Appends one bone of a single chain, each bone the child of the one before. Calling it with b
// ascending puts a parent ahead of its child in the text. Heights are absolute, 0.1 per bone, so
// bone 29 stands at 2.9 in both its node matrix and its position track.
void AppendBone(std::string& s, int b) {
  const std::string name = BoneName(b);
  AppendFormatC(s, "*GEOMOBJECT {\n\t*NODE_NAME \"%s\"\n", name.c_str());
  if (b > 0) AppendFormatC(s, "\t*NODE_PARENT \"%s\"\n", BoneName(b - 1).c_str());
  AppendNodeTm(s, name, 0.0f, 0.0f, 0.1f * b);
  AppendFormatC(s, "\t*TM_ANIMATION {\n\t\t*NODE_NAME \"%s\"\n\t\t*CONTROL_POS_TRACK {\n",
                name.c_str());
  // Sample times are in ticks, 160 to a frame as GenerateScene's SCENE_TICKSPERFRAME declares. The
  // last sample is 199 * 160 = 31840, which is frame 199, the declared last frame.
  for (int f = 0; f < kFrames; ++f) {
    AppendFormatC(s, "\t\t\t*CONTROL_POS_SAMPLE %d\t%.4f\t%.4f\t%.4f\n", f * 160,
                  0.01 * std::sin(f * 0.1), 0.0, 0.1 * b);
  }
  s += "\t\t}\n\t\t*CONTROL_ROT_TRACK {\n";
  for (int f = 0; f < kFrames; ++f) {
    // The three values before the angle form a unit axis: 0.6 squared plus 0.8 squared is 1. Only
    // the angle changes, within 0.02 either way.
    AppendFormatC(s, "\t\t\t*CONTROL_ROT_SAMPLE %d\t%.4f\t%.4f\t%.4f\t%.4f\n", f * 160, 0.0, 0.6,
                  0.8, 0.02 * std::cos(f * 0.05));
  }
  s += "\t\t}\n\t}\n}\n";
}

// kGrid: vertices per mesh side.
void AppendMesh(std::string& s, int m, const int kGrid) {
  const std::string name = FormatC("Skin%02d", m);
  AppendFormatC(s, "*GEOMOBJECT {\n\t*NODE_NAME \"%s\"\n", name.c_str());
  AppendNodeTm(s, name, 0.0f, 0.0f, 0.0f);
  // The grid is numbered row by row, so v % kGrid is the column and v / kGrid the row. kGrid must
  // be at least 2, because later steps divide by kGrid - 1. A side of 60 gives 3600 vertices and 2
  // * 59 * 59 = 6962 faces.
  const int vertices = kGrid * kGrid;
  const int faces = 2 * (kGrid - 1) * (kGrid - 1);
  AppendFormatC(s, "\t*MESH {\n\t\t*TIMEVALUE 0\n\t\t*MESH_NUMVERTEX %d\n\t\t*MESH_NUMFACES %d\n",
                vertices, faces);
  s += "\t\t*MESH_VERTEX_LIST {\n";
  for (int v = 0; v < vertices; ++v) {
    // The mesh number sets y, which keeps successive sheets 0.05 apart instead of on top of each
    // other.
    AppendFormatC(s, "\t\t\t*MESH_VERTEX %4d\t%.4f\t%.4f\t%.4f\n", v, 0.01 * (v % kGrid), 0.05 * m,
                  0.01 * (v / kGrid));
  }
  s += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
  int face = 0;
  // Gives the vertex at corner k of face f; the face, texture face and normal lists all use it, so
  // their corners stay in step. Two faces share a cell. With kGrid 60, face 119 lies in cell 59,
  // which is row 1, column 0, and being odd it takes the second triangle: 121, 61, 60.
  auto corners = [kGrid](int f, int k) {
    const int cell = f / 2, row = cell / (kGrid - 1), col = cell % (kGrid - 1);
    const int v00 = row * kGrid + col, v01 = v00 + 1, v10 = v00 + kGrid, v11 = v10 + 1;
    // Both triangles turn the same way, and in each the edge from the third corner back to the
    // first is the cell's diagonal. That is why the face line below marks CA with 0 and the outer
    // edges AB and BC with 1.
    const int tri[2][3] = {{v00, v10, v11}, {v11, v01, v00}};
    return tri[f % 2][k];
  };
  for (face = 0; face < faces; ++face) {
    AppendFormatC(s,
                  "\t\t\t*MESH_FACE %4d:    A: %4d B: %4d C: %4d AB:    1 BC:    1 CA:    0\t "
                  "*MESH_SMOOTHING 1 \t*MESH_MTLID 0\n",
                  face, corners(face, 0), corners(face, 1), corners(face, 2));
  }
  // One texture vertex per mesh vertex, plus a seam: the last column's faces use copies.
  const int tverts = vertices + kGrid;
  AppendFormatC(s, "\t\t}\n\t\t*MESH_NUMTVERTEX %d\n\t\t*MESH_TVERTLIST {\n", tverts);
  for (int t = 0; t < tverts; ++t) {
    const int v = t % vertices;
    AppendFormatC(s, "\t\t\t*MESH_TVERT %d\t%.4f\t%.4f\t0.0000\n", t,
                  (v % kGrid) / double(kGrid - 1) + (t >= vertices ? 1.0 : 0.0),
                  (v / kGrid) / double(kGrid - 1));
  }
  AppendFormatC(s, "\t\t}\n\t\t*MESH_NUMTVFACES %d\n\t\t*MESH_TFACELIST {\n", faces);
  for (int f = 0; f < faces; ++f) {
    int t[3];
    for (int k = 0; k < 3; ++k) {
      const int v = corners(f, k);
      const bool seam = (f / 2) % (kGrid - 1) == kGrid - 2 && v % kGrid == kGrid - 1;
      // Copies are indexed by row after the ordinary texture vertices, so the highest is vertices
      // + kGrid - 1, the last one listed. With kGrid 60, face 117 has corners 119, 59, 58 and gets
      // texture vertices 3601, 3600, 58.
      t[k] = seam ? vertices + v / kGrid : v;
    }
    AppendFormatC(s, "\t\t\t*MESH_TFACE %d\t%d\t%d\t%d\n", f, t[0], t[1], t[2]);
  }
  s += "\t\t}\n\t\t*MESH_NORMALS {\n";
  for (int f = 0; f < faces; ++f) {
    AppendFormatC(s, "\t\t\t*MESH_FACENORMAL %d\t0.0000\t-1.0000\t0.0000\n", f);
    for (int k = 0; k < 3; ++k) {
      AppendFormatC(s, "\t\t\t\t*MESH_VERTEXNORMAL %d\t0.0000\t-1.0000\t0.0000\n", corners(f, k));
    }
  }
  s += "\t\t}\n\t}\n\t*PROP_MOTIONBLUR 0\n\t*PROP_CASTSHADOW 1\n\t*PROP_RECVSHADOW 1\n";
  // The remainder keeps the reference within the two materials GenerateScene writes. The
  // assignment count equals the vertex count because each vertex gets exactly one entry below,
  // rigid or blended.
  AppendFormatC(s, "\t*MATERIAL_REF %d\n\t*PHYSIQUE_NUMVERTEXASSIGNMENT %d\n", m % 2, vertices);
  s += "\t*PHYSIQUE_VERTEXASSIGNMENT_LIST {\n";
  for (int v = 0; v < vertices; ++v) {
    // Spreads the rows along the chain, multiplying before dividing so that the integer division
    // keeps its precision. Row 30 of 60 gives 30 * 29 / 60 = 14. The result stays below kBones -
    // 1, so bone + 1 in the blended entry still names an existing bone.
    const int bone = (v / kGrid) * (kBones - 1) / kGrid;
    // Every third vertex hangs on one bone; the others are shared 0.6 to 0.4, which adds up to 1.
    if (v % 3 == 0) {
      AppendFormatC(s, "\t\t*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE %d \"%s\"\n", v,
                    BoneName(bone).c_str());
      continue;
    }
    AppendFormatC(s,
                  "\t\t*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE %d {\n"
                  "\t\t\t*PHYSIQUE_VERTEXASSIGNMENT_NUMNODE 2\n"
                  "\t\t\t*PHYSIQUE_VERTEXASSIGNMENT_NODELIST {\n"
                  "\t\t\t\t*PHYSIQUE_VERTEXASSIGNMENT_NODE 0\t0.6000 \"%s\"\n"
                  "\t\t\t\t*PHYSIQUE_VERTEXASSIGNMENT_NODE 1\t0.4000 \"%s\"\n\t\t\t}\n\t\t}\n",
                  v, BoneName(bone).c_str(), BoneName(bone + 1).c_str());
  }
  s += "\t}\n}\n";
}

// Builds the text in memory without randomness, so a given size always yields the same scene.
// Whole meshes are added until the target is reached, so the result normally ends somewhat above
// it.
std::string GenerateScene(std::size_t targetBytes) {
  std::string s = "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"generated for the loading benchmark\"\n";
  s += "*SCENE {\n\t*SCENE_FILENAME \"bench.max\"\n\t*SCENE_FIRSTFRAME 0\n";
  AppendFormatC(s, "\t*SCENE_LASTFRAME %d\n", kFrames - 1);
  s += "\t*SCENE_FRAMESPEED 30\n\t*SCENE_TICKSPERFRAME 160\n}\n*MATERIAL_LIST {\n";
  s += "\t*MATERIAL_COUNT 2\n";
  // The number of materials here must match MATERIAL_COUNT above and the m % 2 in AppendMesh.
  for (int m = 0; m < 2; ++m) {
    AppendFormatC(s, "\t*MATERIAL %d {\n\t\t*MATERIAL_NAME \"Skin %d\"\n", m, m);
    s += "\t\t*MATERIAL_AMBIENT 0.5882\t0.5882\t0.5882\n\t\t*MATERIAL_DIFFUSE "
         "0.5882\t0.5882\t0.5882\n";
    s += "\t\t*MATERIAL_SPECULAR 0.9000\t0.9000\t0.9000\n\t\t*MAP_DIFFUSE {\n";
    AppendFormatC(s, "\t\t\t*BITMAP \"C:\\3dsmax3_1\\maps\\skin%d.bmp\"\n", m);
    s += "\t\t\t*UVW_U_OFFSET 0.0000\n\t\t\t*UVW_V_OFFSET 0.0000\n\t\t\t*UVW_U_TILING 1.0000\n";
    s += "\t\t\t*UVW_V_TILING 1.0000\n\t\t}\n\t}\n";
  }
  s += "}\n";
  for (int b = 0; b < kBones; ++b) AppendBone(s, b);
  // Small meshes for the small file, so that its size comes close to the one asked for.
  const int grid = targetBytes < (4u << 20) ? 12 : 60;
  // The m == 0 test guarantees one skinned mesh even when the skeleton alone already exceeds the
  // target.
  for (int m = 0; m == 0 || s.size() < targetBytes; ++m) AppendMesh(s, m, grid);
  return s;
}

// The generated scenes, by size in MB, each written once to a file of its own.
struct SceneFile {
  std::string text;
  std::string path;
};

std::vector<std::string>& FilesToRemove() {
  static std::vector<std::string> paths;
  return paths;
}

// The scenes and their dumps sit in a folder of their own, as a character's files do, so that
// each dump's save does not scan a shared temporary folder that other programs fill.
const std::filesystem::path& BenchFolder() {
  static const std::filesystem::path folder = [] {
    // The process id keeps two runs at the same time from sharing a folder and deleting each
    // other's files.
    std::filesystem::path f = std::filesystem::temp_directory_path() /
                              FormatC("tervalo_bench_ase_%lld", static_cast<long long>(getpid()));
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

void RemoveBenchFiles() {
  // The files go first, since the folder can only be removed once it is empty. A dump that was
  // never written simply fails to delete, and that result is ignored.
  for (const std::string& p : FilesToRemove()) std::remove(p.c_str());
  std::error_code ignored;
  std::filesystem::remove(BenchFolder(), ignored);
}

// Generates a scene on first request and hands the same one to every later benchmark of that size.
// Callers may keep the reference, because std::map does not move its elements when others are
// added. They fetch it before their timed loop, so generation is not measured.
const SceneFile& SceneOf(std::int64_t megabytes) {
  static std::map<std::int64_t, SceneFile> scenes;
  auto found = scenes.find(megabytes);
  if (found != scenes.end()) return found->second;
  SceneFile& scene = scenes[megabytes];
  scene.text = GenerateScene(static_cast<std::size_t>(megabytes) << 20);
  scene.path =
      (BenchFolder() / FormatC("scene_%lld.ase", static_cast<long long>(megabytes))).string();
  WriteFileAtomically(scene.path, scene.text.data(), scene.text.size());
  // Registered once, while the list is still empty. By now the list and the folder path have both
  // been constructed, and exit runs in reverse order, so they are still alive when the handler
  // uses them.
  if (FilesToRemove().empty()) std::atexit(RemoveBenchFiles);
  FilesToRemove().push_back(scene.path);
  FilesToRemove().push_back(DumpPath(scene.path, "ani.txt"));
  return scene;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("MB")->Arg(1)->Arg(10)->Arg(35)->Unit(benchmark::kMillisecond);
}

void BM_CountAseBlocks(benchmark::State& state) {
  const std::string& text = SceneOf(state.range(0)).text;
  for (auto _ : state) benchmark::DoNotOptimize(CountAseBlocks(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CountAseBlocks)->Apply(Sizes);

void BM_LoadAseFromMemory(benchmark::State& state) {
  const std::string& text = SceneOf(state.range(0)).text;
  AseLoadOptions options;
  // Turned off so that this figure covers parsing and building, without the cost of writing the
  // dump.
  options.writeDump = false;
  for (auto _ : state) {
    // The scene lives inside the loop body, so each iteration starts from an empty one and its
    // destruction is timed too.
    Scene scene;
    if (FAILED(LoadAseFromMemory(scene, text, "bench.ase", options, nullptr))) {
      state.SkipWithError("the generated scene did not load");
      // SkipWithError does not leave the loop by itself, hence the break.
      break;
    }
    benchmark::DoNotOptimize(scene.header.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadAseFromMemory)->Apply(Sizes);

// The viewer's whole load: reading the file, both passes, building and the "ani.txt" dump.
void BM_LoadAseFileWithDump(benchmark::State& state) {
  const SceneFile& file = SceneOf(state.range(0));
  const std::string& path = file.path;
  for (auto _ : state) {
    Scene scene;
    if (FAILED(LoadAse(scene, path))) {
      state.SkipWithError("the generated file did not load");
      break;
    }
    benchmark::DoNotOptimize(scene.header.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.text.size()));
  // Counts in millions of bytes, while the benchmark's argument is in units of 1 << 20, so
  // argument 10 reports about 10.5.
  state.counters["file_MB"] = static_cast<double>(file.text.size()) / 1e6;
}
BENCHMARK(BM_LoadAseFileWithDump)->Apply(Sizes);

#ifdef TERVALO_BENCH_ASSIMP
// Assimp's ASE importer on the same file, without post-processing.
void BM_AssimpAseFile(benchmark::State& state) {
  const SceneFile& file = SceneOf(state.range(0));
  for (auto _ : state) {
    // The importer owns the scene it returns, so a fresh one per iteration also puts the release
    // of the scene into the measured time.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file.path, 0);
    if (scene == nullptr) {
      state.SkipWithError(importer.GetErrorString());
      break;
    }
    benchmark::DoNotOptimize(scene);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.text.size()));
  state.counters["file_MB"] = static_cast<double>(file.text.size()) / 1e6;
}
BENCHMARK(BM_AssimpAseFile)->Apply(Sizes);
#endif

}  // namespace
}  // namespace tervalo

BENCHMARK_MAIN();
