#pragma once

#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// The event scene's flying meshes in EFFECT.dat: three small spheres on straight-keyed paths
// across the view, their shared shape track, and a 256 x 256 banded texture.
inline constexpr FileId kSampleFlightTrackFile = 0x6016;
inline constexpr FileId kSampleFlightMeshFile = 0x6017;
inline constexpr FileId kSampleFlightShapeMeshFile = 0x6018;
inline constexpr FileId kSampleFlightPictureFile = 0x6019;
inline constexpr FileId kSampleFlightShapeTrackFile = 0x601A;

void AddSampleEventScene1Entries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
