#pragma once

#include <set>
#include <string>
#include <vector>

namespace qrvtest {

// The names a shared library defines in its dynamic symbol table (global and weak symbols of
// a section), as `nm -D --defined-only` lists them; empty when the file is no 64-bit ELF.
std::set<std::string> DefinedDynamicSymbols(const std::string& path);

// The libraries an ELF file needs (its DT_NEEDED entries) in order, as `readelf -d` lists them;
// empty when the file is no 64-bit ELF.
std::vector<std::string> NeededLibraries(const std::string& path);

}  // namespace qrvtest
