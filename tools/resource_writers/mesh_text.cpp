/*
 * Translates between mesh descriptions in text and MeshSpec. ParseMeshText reads one statement a
 * line and adds its result to the tables of a single spec, so vertex, index and material numbers
 * count over the whole mesh, presets included. MeshText goes the other way and writes only raw
 * statements, which the parser stores without checking them against the tables.
 */
#include "tools/resource_writers/mesh_text.h"

#include <limits>
#include <sstream>

#include "tools/resource_writers/text_numbers.h"

namespace qrvtools {

namespace {

// Appends `part` with its vertex and material numbers moved past what `mesh` holds.
void Append(MeshSpec& mesh, const MeshSpec& part) {
  // All three bases are taken before anything is added. With a tetrahedron in `mesh` (4 vertices,
  // 12 indices, 1 material), an added cube's vertex 0 becomes 4, its first face starts at index 12
  // and its material 0 becomes 1.
  const auto vertexBase = static_cast<std::int32_t>(mesh.vertices.size());
  const auto indexBase = static_cast<std::int32_t>(mesh.indices.size());
  const auto materialBase = static_cast<std::int32_t>(mesh.materials.size());
  mesh.vertices.insert(mesh.vertices.end(), part.vertices.begin(), part.vertices.end());
  for (const std::int32_t index : part.indices) mesh.indices.push_back(index + vertexBase);
  // Copied by value, since the face is changed and `part` is const.
  for (MeshFaceFields face : part.faces) {
    face.firstIndex += indexBase;
    face.material += materialBase;
    mesh.faces.push_back(face);
  }
  mesh.materials.insert(mesh.materials.end(), part.materials.begin(), part.materials.end());
}

MeshSpec Preset(std::istringstream& in, int line) {
  std::string name;
  if (!(in >> name)) FailAtLine(line, "preset needs a name");
  try {
    if (name == "tetrahedron") return TetrahedronMesh();
    if (name == "cube") return CubeMesh();
    if (name == "grid") {
      const auto size = TextIntegers(in, 2, line, 1, 1024);
      std::string cell;
      // The cell size may be left out, and the side is then 1.
      const float side = in >> cell ? TextFloat(cell, line) : 1.0f;
      return QuadGridMesh(static_cast<std::int32_t>(size[0]), static_cast<std::int32_t>(size[1]),
                          side);
    }
    if (name == "sphere") {
      // The range keeps the value within 32 bits for the cast; SphereMesh itself refuses budgets
      // that are too small.
      return SphereMesh(static_cast<std::int32_t>(TextIntegers(in, 1, line, 0, kI32Max)[0]));
    }
    if (name == "fan") {
      return FanMesh(static_cast<std::int32_t>(TextIntegers(in, 1, line, 0, kI32Max)[0]));
    }
  } catch (const std::invalid_argument& error) {
    const std::string why = error.what();
    // Messages that already name the line pass unchanged. Those of the mesh builders, such as a
    // sphere budget below 8, get the line number here.
    if (why.starts_with("line ")) throw;
    FailAtLine(line, why);
  }
  FailAtLine(line, "unknown preset " + name);
}

}  // namespace

MeshSpec ParseMeshText(const std::string& text) {
  MeshSpec mesh;
  std::istringstream lines(text);
  std::string raw;
  int line = 0;
  while (std::getline(lines, raw)) {
    // Counted before blank lines and comments are skipped, so that errors name the line as an
    // editor shows it.
    ++line;
    std::istringstream in(raw);
    std::string word;
    // Reading a word skips leading blanks, so an indented '#' starts a comment as well.
    if (!(in >> word) || word[0] == '#') continue;
    if (word == "preset") {
      Append(mesh, Preset(in, line));
    } else if (word == "vertex") {
      const auto v = TextFloats(in, 3, line);
      mesh.vertices.push_back({v[0], v[1], v[2]});
    } else if (word == "material") {
      const auto rgb = TextIntegers(in, 3, line, 0, 255);
      const auto factors = TextFloats(in, 2, line);
      MeshMaterialFields material;
      material.red = static_cast<std::uint8_t>(rgb[0]);
      material.green = static_cast<std::uint8_t>(rgb[1]);
      material.blue = static_cast<std::uint8_t>(rgb[2]);
      material.diffuseFactor = factors[0];
      material.specularFactor = factors[1];
      std::string fourth;
      if (in >> fourth)
        material.unused = static_cast<std::uint8_t>(TextInteger(fourth, line, 0, 255));
      mesh.materials.push_back(material);
    } else if (word == "face") {
      // Not checked against the materials, so a face may come before its material or name one that
      // does not exist.
      const auto material = TextIntegers(in, 1, line, kI32Min, kI32Max)[0];
      std::vector<std::int32_t> corners;
      std::string token;
      while (in >> token) {
        // Corners must name vertices from earlier lines, because AddFace computes the normal from
        // their positions at once. With 4 vertices so far, 0 to 3 are accepted.
        corners.push_back(static_cast<std::int32_t>(
            TextInteger(token, line, 0, static_cast<std::int64_t>(mesh.vertices.size()) - 1)));
      }
      if (corners.size() < 3) FailAtLine(line, "a face needs 3 corners or more");
      mesh.AddFace(corners, static_cast<std::int32_t>(material));
    } else if (word == "indices") {
      std::string token;
      // Any 32-bit value is taken, even one that names no vertex, so that a description can also
      // give a malformed mesh.
      while (in >> token)
        mesh.indices.push_back(
            static_cast<std::int32_t>(TextInteger(token, line, kI32Min, kI32Max)));
    } else if (word == "face-record") {
      const auto v = TextIntegers(in, 3, line, kI32Min, kI32Max);
      const auto n = TextFloats(in, 3, line);
      // The normal is stored as given, neither computed nor brought to length 1.
      mesh.faces.push_back({static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                            static_cast<std::int32_t>(v[2]), n[0], n[1], n[2]});
    } else if (word == "header") {
      mesh.word12 = static_cast<std::int32_t>(TextIntegers(in, 1, line, kI32Min, kI32Max)[0]);
    } else if (word == "counts") {
      const auto v = TextIntegers(in, 3, line, kI32Min, kI32Max);
      // Changes only the counts stated in the header; the tables keep their own lengths.
      mesh.vertexCount = static_cast<std::int32_t>(v[0]);
      mesh.indexCount = static_cast<std::int32_t>(v[1]);
      mesh.faceCount = static_cast<std::int32_t>(v[2]);
    } else {
      FailAtLine(line, "unknown statement " + word);
    }
    TextLineEnds(in, line);
  }
  return mesh;
}

std::string MeshText(const MeshSpec& spec) {
  std::ostringstream out;
  if (spec.word12 != 0) out << "header " << spec.word12 << "\n";
  // The statement takes three numbers, so if just one count is set, the other two are filled in
  // from the table sizes.
  if (spec.vertexCount || spec.indexCount || spec.faceCount) {
    out << "counts " << spec.vertexCount.value_or(static_cast<std::int32_t>(spec.vertices.size()))
        << " " << spec.indexCount.value_or(static_cast<std::int32_t>(spec.indices.size())) << " "
        << spec.faceCount.value_or(static_cast<std::int32_t>(spec.faces.size())) << "\n";
  }
  for (const MeshVertexFields& v : spec.vertices) {
    out << "vertex " << FloatText(v.x) << " " << FloatText(v.y) << " " << FloatText(v.z) << "\n";
  }
  // Split only to keep lines short: 40 indices give lines of 16, 16 and 8, and the parser joins
  // them again in order.
  for (std::size_t at = 0; at < spec.indices.size(); at += 16) {
    out << "indices";
    for (std::size_t i = at; i < spec.indices.size() && i < at + 16; ++i)
      out << " " << spec.indices[i];
    out << "\n";
  }
  for (const MeshFaceFields& f : spec.faces) {
    // Written raw and not as `face`, which would add the corners to the index list a second time
    // and compute a new normal.
    out << "face-record " << f.firstIndex << " " << f.cornerCount << " " << f.material << " "
        << FloatText(f.nx) << " " << FloatText(f.ny) << " " << FloatText(f.nz) << "\n";
  }
  for (const MeshMaterialFields& m : spec.materials) {
    // The int conversions print numbers; a std::uint8_t would go out as a character.
    out << "material " << int{m.red} << " " << int{m.green} << " " << int{m.blue} << " "
        << FloatText(m.diffuseFactor) << " " << FloatText(m.specularFactor);
    if (m.unused != 0) out << " " << int{m.unused};
    out << "\n";
  }
  return out.str();
}

}  // namespace qrvtools
