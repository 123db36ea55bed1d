#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

// The command-line writers of meshes and keyframe tracks; each writes one raw archive entry
// from its text form (mesh_text.h, track_text.h) that archive-writer then packs. They return
// the exit code (2 for a wrong command line, 1 for any other failure) and report problems on
// `errors`.

namespace qrvtools {

// qrvmeshwriter <mesh.txt> <out>
int RunMeshWriter(std::span<const std::string_view> args, std::ostream& errors);

// qrvtrackwriter <track.txt> <out>
int RunTrackWriter(std::span<const std::string_view> args, std::ostream& errors);

}  // namespace qrvtools
