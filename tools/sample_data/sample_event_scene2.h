#pragma once

#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// The event scene's camera flight: in EFFECT.dat the camera's track, the sphere, the spheres'
// track with its camera, the spheres' 2 x 2 texture atlas and the mesh that lands on the
// leader; in SYSTEM.dat the picture the camera zooms into and the curtain's colour strip.
inline constexpr FileId kSampleFlightCameraTrackFile = 0x601B;
inline constexpr FileId kSampleFlightSphereMeshFile = 0x601C;
inline constexpr FileId kSampleFlightSphereTrackFile = 0x601D;
inline constexpr FileId kSampleFlightAtlasFile = 0x601F;
inline constexpr FileId kSampleFlightFallingMeshFile = 0x6020;
inline constexpr FileId kSampleFlightViewPictureFile = 0x1029;
inline constexpr FileId kSampleFlightCurtainFile = 0x102A;

inline constexpr int kSampleFlightFrames = 300;
inline constexpr int kSampleFlightSphereFrames = 280;

// The EFFECT.dat files, with the sample's other effect entries.
void AddSampleEventScene2Entries(std::map<FileId, ArchiveEntry>& entries);
// The two SYSTEM.dat pictures, with the sample's system entries.
void AddSampleEventScene2SystemEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
