// The sample set: a character and its motions made the way artists make them, through the
// export plug-ins, plus the files the viewer reads. Deterministic: the same bytes on every run.
#pragma once

#include <string>
#include <vector>

namespace tervalo::samples {

// The file names of the set, in the order MakeSampleSet writes them.
std::vector<std::string> SampleSetFiles();

// Writes the set into folder (made when missing), exporting through meshwright.dle and
// gaitwright.dle from pluginFolder:
// - hero.tga and hero.bmp: the texture, drawn here;
// - hero.scene.json: the character's scene (bind pose); walk, run and idle .scene.json: the same
//   character with a motion (their material names hero.bmp, the character's hero.tga);
// - hero.tce and "hero(TCE).txt" through meshwright.dle; walk.tae, run.tae, idle.tae and their
//   "(TAE).txt" dumps through gaitwright.dle;
// - hero.ase: the walk scene as ASE text; hero_r1.tce and walk_r1.tae: revision-1 copies;
// - hero.chs and hero.txt: hero_r1.tce with walk_r1.tae loaded as the viewer does, saved.
// False, with the reason in *error (naming the file), at the first step that fails; the files
// written before it stay. *written (may be null) receives the paths written.
bool MakeSampleSet(const std::string& folder, const std::string& pluginFolder,
                   std::vector<std::string>* written, std::string* error);

}  // namespace tervalo::samples
