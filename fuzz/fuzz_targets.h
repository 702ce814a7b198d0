// The fuzz targets' bodies, one per reader: each feeds one input to the entry points the
// programs use and then does with the result what the programs do. A finding crashes (sanitizer
// report or abort); otherwise 0. The libFuzzer programs (fuzz_main.cpp) and the regression test
// (tests/fuzz_regress) call the same functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tervalo::fuzz {

int FuzzTce(const std::uint8_t* data, std::size_t size);     // TCE revisions 1 and 2.1
int FuzzTae(const std::uint8_t* data, std::size_t size);     // TAE versions 1 and 2.1
int FuzzChs(const std::uint8_t* data, std::size_t size);     // CHS
int FuzzAse(const std::uint8_t* data, std::size_t size);     // ASE scene text
int FuzzTga(const std::uint8_t* data, std::size_t size);     // TGA textures
int FuzzBmp(const std::uint8_t* data, std::size_t size);     // BMP textures
int FuzzScene(const std::uint8_t* data, std::size_t size);   // scene files (JSON)
int FuzzExport(const std::uint8_t* data, std::size_t size);  // scene files through both plug-ins

using FuzzFunction = int (*)(const std::uint8_t* data, std::size_t size);

// The target of a short name ("tce", "tae", "chs", "ase", "tga", "bmp", "scene", "export"), or
// null.
FuzzFunction FindFuzzTarget(std::string_view name);

}  // namespace tervalo::fuzz
