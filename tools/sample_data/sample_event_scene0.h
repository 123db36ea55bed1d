#pragma once

#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"
#include "tools/resource_writers/mesh_writer.h"

namespace qrvtools {

// The event scene's spark tower (sequence 0): a lit eight-sided tower with a pointed roof that
// builds up from the ground, in EFFECT.dat.
inline constexpr FileId kSampleSparkTowerFile = 0x6015;

// Eight sides of three storeys of quads and a roof of eight triangles (32 faces, 104 corners),
// radius 24, height 72 and its roof's tip at 96, standing on z = 0.
MeshSpec SampleSparkTowerMesh();

void AddSampleEventScene0Entries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
