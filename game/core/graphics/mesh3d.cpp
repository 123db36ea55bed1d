/*
 * Reads polygon meshes in place, transforms them and emits shaded faces into a primitive batch.
 * Load and Attach run one check over the whole resource and then point the tables into it, so
 * later loops index them without checks. Transform puts the moved vertices in a temporary array on
 * the instance and calls back for each face; a callback such as DrawFace picks a colour from the
 * light's ramps and adds the corners to the batch. The ramps must be filled before shading, and
 * ComputeBounds must run before PlanarUV if the mesh's real radius is to count.
 */
#include "game/core/graphics/mesh3d.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/byte_fields.h"
#include "game/core/base/data_error.h"
#include "game/core/base/rounding.h"
#include "game/core/data/archive.h"
#include "game/core/data/resource_read.h"

// The tables are read in place.
static_assert(std::endian::native == std::endian::little);

namespace {

// Three 32-bit counts (vertices, indices, faces) and four more bytes that are not read here.
constexpr std::size_t kMeshHeaderSize = 16;
constexpr std::size_t kVertexSize = 12;
constexpr std::size_t kIndexSize = 4;
constexpr std::size_t kFaceSize = 24;
constexpr std::size_t kMaterialSize = 12;

std::string Text(std::int64_t v) { return std::to_string(v); }

// Everything later code reads by count or index is checked here once, in 64-bit, so that no
// lying count or number in the entry can make it read outside the entry.
std::optional<std::string> CheckMesh(const std::uint8_t* bytes, std::size_t size,
                                     Mesh3D::Layout& layout) {
  if (size < kMeshHeaderSize) {
    return "mesh of " + Text(static_cast<std::int64_t>(size)) + " bytes ends inside its header";
  }
  const std::int64_t vertexCount = static_cast<std::int32_t>(LoadU32(bytes));
  const std::int64_t indexCount = static_cast<std::int32_t>(LoadU32(bytes + 4));
  const std::int64_t faceCount = static_cast<std::int32_t>(LoadU32(bytes + 8));
  if (vertexCount < 0 || indexCount < 0 || faceCount < 0) {
    return "mesh counts " + Text(vertexCount) + ", " + Text(indexCount) + ", " + Text(faceCount) +
           ": a negative count";
  }
  // The tables follow each other without gaps. With 4 vertices, 4 indices and 1 face, the indices
  // start at 16 + 48 = 64, the faces at 80 and the materials at 104.
  const std::uint64_t indexOffset =
      kMeshHeaderSize + kVertexSize * static_cast<std::uint64_t>(vertexCount);
  const std::uint64_t faceOffset =
      indexOffset + kIndexSize * static_cast<std::uint64_t>(indexCount);
  const std::uint64_t materialOffset =
      faceOffset + kFaceSize * static_cast<std::uint64_t>(faceCount);
  if (materialOffset > size) {
    return "mesh tables need " + Text(static_cast<std::int64_t>(materialOffset)) +
           " bytes: the entry has " + Text(static_cast<std::int64_t>(size));
  }
  // No count is stored for materials: they fill the rest of the entry, and a remainder under 12
  // bytes is ignored. In the example above, an entry of 116 bytes has one material.
  const std::uint64_t materialCount = (size - materialOffset) / kMaterialSize;
  // This loop may read the index table only because the size check has passed. Signed values let a
  // number such as -1 be caught as negative.
  for (std::int64_t i = 0; i < indexCount; ++i) {
    const std::int64_t vertex = static_cast<std::int32_t>(LoadU32(bytes + indexOffset + 4 * i));
    if (vertex < 0 || vertex >= vertexCount) {
      return "mesh index entry " + Text(i) + " names vertex " + Text(vertex) + " of " +
             Text(vertexCount);
    }
  }
  for (std::int64_t f = 0; f < faceCount; ++f) {
    const std::uint8_t* face = bytes + faceOffset + kFaceSize * f;
    const std::int64_t first = static_cast<std::int32_t>(LoadU32(face));
    const std::int64_t corners = static_cast<std::int32_t>(LoadU32(face + 4));
    const std::int64_t material = static_cast<std::int32_t>(LoadU32(face + 8));
    if (corners < 3) {
      return "mesh face " + Text(f) + " has " + Text(corners) + " corners";
    }
    // The sum is 64-bit, so a first index near the 32-bit limit cannot wrap round and pass. Once
    // this holds, any corner of any face may be looked up without a further test.
    if (first < 0 || first + corners > indexCount) {
      return "mesh face " + Text(f) + " corners " + Text(first) + ".." + Text(first + corners) +
             " lie outside the " + Text(indexCount) + " index entries";
    }
    if (material < 0 || material >= static_cast<std::int64_t>(materialCount)) {
      return "mesh face " + Text(f) + " names material " + Text(material) + " of " +
             Text(static_cast<std::int64_t>(materialCount));
    }
  }
  // The layout is written only when every check has passed; after a fault it still holds its
  // zeros.
  layout.vertexCount = static_cast<std::int32_t>(vertexCount);
  layout.indexCount = static_cast<std::int32_t>(indexCount);
  layout.faceCount = static_cast<std::int32_t>(faceCount);
  // At most size / 12 records of an entry the arena holds.
  layout.materialCount = static_cast<std::int32_t>(
      std::min<std::uint64_t>(materialCount, std::numeric_limits<std::int32_t>::max()));
  layout.indexOffset = static_cast<std::size_t>(indexOffset);
  layout.faceOffset = static_cast<std::size_t>(faceOffset);
  layout.materialOffset = static_cast<std::size_t>(materialOffset);
  return std::nullopt;
}

// Row vector times a 3x3 matrix stored row by row: m[0..2] is where the x axis goes. Translation
// is left to the caller, so the same function serves points and normals.
Vector3 RowTimes(const Vector3& p, const float* m) {
  return {p.x * m[0] + p.y * m[3] + p.z * m[6], p.x * m[1] + p.y * m[4] + p.z * m[7],
          p.x * m[2] + p.y * m[5] + p.z * m[8]};
}

// Rounds first and clamps after, so a light brighter than 1 saturates at 255 instead of wrapping
// in the byte.
std::uint8_t RampByte(double value) {
  return static_cast<std::uint8_t>(std::clamp(RoundHalfAwayToI32(value), 0, 255));
}

// A ramp index: a material factor above 1 or a normal longer than 1 would pass entry 32.
int RampIndex(double value) { return std::clamp(RoundHalfAwayToI32(value * 32.0), 0, 32); }

// The angle of a vertex round the axis, as a fraction of a turn in 0 <= u < 1, and its height.
struct CylinderPair {
  double u;
  // The plain coordinate along the axis, not scaled to the mesh's size.
  double v;
};

CylinderPair CylinderPoint(const Vector3& p, std::int32_t axis) {
  double angle = 0;
  double height = 0;
  switch (axis) {
    case 0:
      angle = std::atan2(double{p.z}, double{p.y});
      height = p.x;
      break;
    case 1:
      angle = std::atan2(double{p.x}, double{p.z});
      height = p.y;
      break;
    default:
      angle = std::atan2(double{p.y}, double{p.x});
      height = p.z;
      break;
  }
  // atan2 gives -pi..pi; adding a full turn makes the value positive, so that dropping the whole
  // part leaves a fraction from 0 up. An angle of -pi/2 becomes 1.5 pi, or u = 0.75.
  const double turns = (angle + 6.28318530718) * 0.15915494309188485;
  return {turns - std::trunc(turns), height};
}

}  // namespace

void Mesh3D::Load(std::int32_t fileId) {
  const FileId id = static_cast<FileId>(fileId);
  // An allocation of no bytes yields the arena's current position, taken before the load so that a
  // release to it also drops the loaded entry.
  void* const mark = ArenaAlloc(0);
  std::uint32_t size = 0;
  void* const block = LoadPackedFile(id, &size);
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  Layout layout;
  if (const auto fault = CheckMesh(bytes, size, layout)) {
    // A refused mesh keeps nothing.
    ArenaRelease(mark);
    // The fault text is a string of its own and does not point into the released entry.
    ThrowDataError(id, *fault);
  }
  Adopt(bytes, size, layout);
}

// Only pointers into the block are kept, so it must stay in place and unchanged for as long as the
// mesh is used.
void Mesh3D::Attach(const void* block, std::size_t size) {
  assert(reinterpret_cast<std::uintptr_t>(block) % 4 == 0 && "mesh tables are read in place");
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  Layout layout;
  if (const auto fault = CheckMesh(bytes, size, layout)) RefuseResource(kMemoryResource, *fault);
  Adopt(bytes, size, layout);
}

// Takes a layout that CheckMesh has filled and does no checks itself. Centre and radius are not
// touched: after a second load they still describe the earlier mesh until ComputeBounds runs.
void Mesh3D::Adopt(const std::uint8_t* bytes, std::size_t size, const Layout& layout) {
  resource = bytes;
  resourceSize = size;
  vertices = reinterpret_cast<const Vector3*>(bytes + kMeshHeaderSize);
  indices = reinterpret_cast<const std::int32_t*>(bytes + layout.indexOffset);
  faces = reinterpret_cast<const MeshFace*>(bytes + layout.faceOffset);
  materials = reinterpret_cast<const MeshMaterial*>(bytes + layout.materialOffset);
  vertexCount_ = layout.vertexCount;
  indexCount_ = layout.indexCount;
  faceCount_ = layout.faceCount;
  materialCount_ = layout.materialCount;
}

// Sums in double so that many vertices lose little precision. The centre is the mean, not the
// middle of the extent: x values 0, 0 and 3 on one line give centre 1 and radius 2.
void Mesh3D::ComputeBounds() {
  if (vertexCount_ == 0) {
    centre = {0, 0, 0};
    radius = 0;
    return;
  }
  double x = 0, y = 0, z = 0;
  for (std::int32_t i = 0; i < vertexCount_; ++i) {
    x += vertices[i].x;
    y += vertices[i].y;
    z += vertices[i].z;
  }
  centre = {static_cast<float>(x / vertexCount_), static_cast<float>(y / vertexCount_),
            static_cast<float>(z / vertexCount_)};
  double largest = 0;
  for (std::int32_t i = 0; i < vertexCount_; ++i) {
    // Measured from the stored float centre, so the radius fits the centre that users will read.
    const double dx = double{vertices[i].x} - centre.x;
    const double dy = double{vertices[i].y} - centre.y;
    const double dz = double{vertices[i].z} - centre.z;
    largest = std::max(largest, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  radius = static_cast<float>(largest);
}

// Drops the coordinate along the axis and divides the other two by the diameter, with the second
// negated. The centre is not subtracted, so a mesh away from the origin gets shifted pairs. With
// radius 1 and axis 1, the point (1, 0, -1) gives (0.5, 0.5).
void Mesh3D::PlanarUV(MeshUV* uvOut, std::int32_t axis) const {
  if (axis < 0 || axis > 2) return;
  const float d = 2 * radius;
  for (std::int32_t i = 0; i < vertexCount_; ++i) {
    const Vector3& p = vertices[i];
    // A mesh of one point has no extent to spread over; NaN coordinates would reach the
    // rasterisers' integer conversions.
    if (!(d != 0)) {
      uvOut[i] = {0, 0};
    } else if (axis == 0) {
      uvOut[i] = {p.y / d, -p.z / d};
    } else if (axis == 1) {
      uvOut[i] = {p.x / d, -p.z / d};
    } else {
      uvOut[i] = {p.x / d, -p.y / d};
    }
  }
}

// Works per corner, not per vertex, because a vertex on the seam may need u near 0 in one face and
// near 1 in another. uvOut therefore needs IndexCount() entries.
void Mesh3D::CylinderUV(MeshUV* uvOut, std::int32_t axis) const {
  if (axis < 0 || axis > 2) return;
  for (std::int32_t f = 0; f < faceCount_; ++f) {
    const MeshFace& face = faces[f];
    // All corners must be seen before any is written: a face counts as crossing the seam when it
    // has one below 0.2 and another above 0.8.
    bool low = false;
    bool high = false;
    for (std::int32_t c = 0; c < face.cornerCount; ++c) {
      const double u = CylinderPoint(vertices[indices[face.firstIndex + c]], axis).u;
      low = low || u < 0.2;
      high = high || u > 0.8;
    }
    for (std::int32_t c = 0; c < face.cornerCount; ++c) {
      CylinderPair uv = CylinderPoint(vertices[indices[face.firstIndex + c]], axis);
      if (low && high) {
        // Across the seam the low side continues past 1 instead of jumping back to 0.
        const double shifted = uv.u + 0.5;
        // Maps u into 0.5..1.5: 0.9 becomes 1.4, then 0.4, then 0.9 again, while 0.1 becomes 0.6
        // and then 1.1. The two corners end up 0.2 apart instead of 0.8.
        uv.u = (shifted - std::trunc(shifted)) + 0.5;
      }
      uvOut[face.firstIndex + c] = {static_cast<float>(uv.u), static_cast<float>(uv.v)};
    }
  }
}

// Each vertex is transformed once, however many faces share it.
void Mesh3D::Transform(MeshFaceCallback faceCallback, MeshInstance& instance) {
  // At least one byte is asked for, so a mesh without vertices does not request an empty block.
  TempBlock block(std::max<std::size_t>(1, kVertexSize * static_cast<std::size_t>(vertexCount_)));
  auto* out = static_cast<Vector3*>(block.Get());
  for (std::int32_t i = 0; i < vertexCount_; ++i) {
    const Vector3 p = RowTimes(vertices[i], instance.vertexMatrix);
    out[i] = {p.x + instance.translation.x, p.y + instance.translation.y,
              p.z + instance.translation.z};
  }
  // The block goes with this call, also when a callback throws.
  struct Unset {
    MeshInstance& instance;
    ~Unset() { instance.transformed = nullptr; }
  } unset{instance};
  // Must be set before the first callback, since Emit adds nothing while it is null.
  instance.transformed = out;
  for (std::int32_t f = 0; f < faceCount_; ++f) {
    // The normal is rotated without translation and not brought back to unit length, so a scaling
    // normalMatrix also changes the brightness that ShadeFace computes.
    faceCallback(*this, instance, f, RowTimes(faces[f].normal, instance.normalMatrix));
  }
}

// Shared body of both emit forms. It copies the face's corners into the batch, collects their
// batch numbers, and lets the batch build the triangles from those.
std::int32_t Mesh3D::Emit(MeshInstance& instance, std::int32_t face, const Vector3& normal,
                          std::uint32_t colour, bool split) const {
  PrimitiveBatch& batch = *instance.batch;
  if (face < 0 || face >= faceCount_ || instance.transformed == nullptr) {
    // Nothing is added here; the result is the current triangle count, the same value as when the
    // vertices run out.
    return batch.usedTriangles;
  }
  const MeshFace& f = faces[face];
  // Faces of up to 16 corners use the stack; only larger ones pay for a heap allocation.
  std::array<std::int32_t, 16> small;
  std::vector<std::int32_t> large;
  std::int32_t* corners = small.data();
  if (f.cornerCount > static_cast<std::int32_t>(small.size())) {
    large.resize(static_cast<std::size_t>(f.cornerCount));
    corners = large.data();
  }
  for (std::int32_t c = 0; c < f.cornerCount; ++c) {
    corners[c] = batch.AddVertex(instance.transformed[indices[f.firstIndex + c]], colour);
    // A full vertex array takes no polygon.
    if (corners[c] < 0) return batch.usedTriangles;
  }
  return split ? batch.AddPolygonSplit(corners, f.cornerCount, normal)
               : batch.AddPolygon(corners, f.cornerCount, normal);
}

std::int32_t Mesh3D::EmitFace(MeshInstance& instance, std::int32_t face, const Vector3& normal,
                              std::uint32_t colour) const {
  return Emit(instance, face, normal, colour, false);
}

std::int32_t Mesh3D::EmitFaceSplit(MeshInstance& instance, std::int32_t face, const Vector3& normal,
                                   std::uint32_t colour) const {
  return Emit(instance, face, normal, colour, true);
}

// Fills both ramps for t = 0 to 1 in steps of 1/32. With red 1, ambient 0.2 and diffuse 1, entry
// 16 has v = 0.6 and a red of 153. The ramps hold the light's colour only, so they need refilling
// when the light changes, not for each material.
void Mesh3D::BuildLightRamps(MeshLight& light, float red, float green, float blue, float ambient,
                             float diffuse, float specular, double shininess) {
  for (int l = 0; l < kRampEntries; ++l) {
    const double t = l / 32.0;
    const double v = ambient + (double{diffuse} - ambient) * t;
    light.diffuseRamp[l] = {RampByte(red * v * 255), RampByte(green * v * 255),
                            RampByte(blue * v * 255)};
    // A higher shininess pushes the highlight towards the last entries: at t = 0.5 an exponent of
    // 2 leaves 0.25. An exponent of 0 gives full specular in every entry, the first included.
    const double p = std::pow(t, shininess);
    light.specularRamp[l] = {RampByte(p * red * specular * 255),
                             RampByte(p * green * specular * 255),
                             RampByte(p * blue * specular * 255)};
  }
}

// One colour for the whole face, from the dot product of light direction and normal. Highlight and
// diffuse part use that same value, so the viewer's position plays no role.
std::uint32_t Mesh3D::ShadeFace(const MeshInstance& instance, const Vector3& normal,
                                const MeshMaterial& material) {
  const MeshLight& light = *instance.light;
  const Vector3& l = light.direction;
  float a = l.x * normal.x + l.y * normal.y + l.z * normal.z;
  // A face turned away gets entry 0, the ambient colour, unless the instance is two-sided; then it
  // is lit as if its normal were reversed.
  if (a < 0) a = instance.twoSided != 0 ? -a : 0;
  // With a = 0.5 and a factor of 1 this reads entry 16; a = 0.8 with a factor of 2 rounds to 51
  // and is held at 32.
  const RampEntry& d = light.diffuseRamp[RampIndex(double{a} * material.diffuseFactor)];
  const RampEntry& s = light.specularRamp[RampIndex(double{a} * material.specularFactor)];
  const auto channel = [](int ramp, int own, int shine) {
    // The material scales the diffuse part but not the highlight, which is added on top: ramp 153,
    // own 200 and shine 64 give 120 + 64 = 184.
    return static_cast<std::uint32_t>(std::min(255, ramp * own / 255 + shine));
  };
  return channel(d.red, material.red, s.red) << 16 |
         channel(d.green, material.green, s.green) << 8 | channel(d.blue, material.blue, s.blue);
}

void Mesh3D::DrawFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                      const Vector3& normal) {
  // The face number is used without a range check, unlike in Emit, so it must come from Transform
  // or be known to be valid. The material number was checked at load.
  const MeshMaterial& material = mesh.materials[mesh.faces[face].material];
  mesh.EmitFace(instance, face, normal, ShadeFace(instance, normal, material));
}
