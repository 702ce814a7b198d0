// The notice every loader shows for a file of another version or revision.
#pragma once

namespace tervalo {

inline constexpr const char* kFileVersionMessage =
    "File Version이 다릅니다.\n최신 PlugIn으로 업데이트 하시기 바랍니다.\n3D Max 버젼은 3.1 "
    "입니다.";

}  // namespace tervalo
