// Conversion of the plug-ins' revision-2.1 files into the revision-1 files the viewer reads,
// since nothing else writes them. A character keeps its header values, objects, matrices,
// meshes, textures and weights, and each object gets the neutral material below. An animation
// keeps its header and bones, and its tracks are rebuilt the way the motion tool reads them:
// rotation keys chained into quaternions relative to the parent, a key at frame 0 from the
// bone's frame-0 matrix put in front of a track that starts later, and later position keys
// taken through the parent's scale. The viewer then poses the revision-1 pair as the motion
// tool poses the 2.1 pair.
#pragma once

#include <string>

#include "charfile/tae_file.h"
#include "charfile/tce_file.h"

namespace tervalo {

// Diffuse and ambient white (alphas 1), no specular, no emission: the texture shows as lit.
MaterialRecord Revision1Material();

// False, with the reason in *error and *out untouched, when in is not of revision 2.1.
bool ConvertTceToRevision1(const TceDocument& in, TceDocument* out, std::string* error);
// The same; also false when an entry's parent (found by name: the parent id is the character's
// object id) is not among the file's entries, since its local tracks are relative to that bind.
bool ConvertTaeToVersion1(const TaeDocument& in, TaeDocument* out, std::string* error);

}  // namespace tervalo
