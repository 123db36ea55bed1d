#pragma once

#include <string>

#include "tools/resource_writers/mesh_writer.h"

namespace qrvtools {

// A mesh described in text, one statement a line ('#' at a line's start: a comment):
//   preset tetrahedron | cube | grid <columns> <rows> [<cell>] | sphere <face budget> | fan <n>
//                                  appends a preset with its material
//   vertex <x> <y> <z>
//   material <red> <green> <blue> <diffuse> <specular> [<fourth byte>]
//   face <material> <corner> <corner> <corner> ..
//                                  corners counter-clockwise, the normal computed
//   indices <vertex> ..            raw index-list entries
//   face-record <first> <count> <material> <nx> <ny> <nz>
//                                  a raw face over entries already in the index list
//   header <word>                  the word at offset 12
//   counts <vertices> <indices> <faces>
//                                  the header's counts, when they should not be the tables'
// Numbers are decimal (integers also 0x hex). Errors throw std::invalid_argument naming the line.
MeshSpec ParseMeshText(const std::string& text);

// The raw statements that give back `spec` byte for byte.
std::string MeshText(const MeshSpec& spec);

}  // namespace qrvtools
