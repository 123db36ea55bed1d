/*
 * Reads 64-bit ELF files directly to list the symbols a library defines and the libraries a file
 * needs. Both functions load the whole file, check the header, copy the section headers, then walk
 * one kind of section and look up names in the string table it links to. Structures are fetched
 * through ReadAt, which refuses reads past the end of the file.
 */
#include "tests/support/elf_symbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace qrvtest {
namespace {

// Testing the offset first keeps the subtraction from wrapping: in a 100-byte file a 64-byte
// header at offset 40 fails because only 60 bytes remain. The copy also avoids any alignment
// demand on the offset.
template <class T>
bool ReadAt(const std::vector<char>& file, std::size_t offset, T& out) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, file.data() + offset, sizeof(T));
  return true;
}

}  // namespace

// A file that can't be opened reads as empty and fails the header check. When a later read fails,
// the names found so far are returned. The set sorts the names and merges duplicates.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  std::set<std::string> names;
  Elf64_Ehdr header;
  if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64) {
    return names;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!ReadAt(file, header.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) return names;
  }
  for (const Elf64_Shdr& section : sections) {
    // For a dynamic symbol table, sh_link is the index of the section holding its names.
    if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    // Entry 0 of an ELF symbol table is the reserved null symbol.
    for (std::size_t i = 1; i < section.sh_size / sizeof(Elf64_Sym); ++i) {
      Elf64_Sym symbol;
      if (!ReadAt(file, section.sh_offset + i * sizeof(Elf64_Sym), symbol)) return names;
      const int binding = ELF64_ST_BIND(symbol.st_info);
      // An undefined section index marks a symbol the library imports; local symbols are left out
      // as well.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) {
        continue;
      }
      if (symbol.st_name >= strings.sh_size || strings.sh_offset >= file.size()) continue;
      const char* name = file.data() + strings.sh_offset + symbol.st_name;
      names.insert(std::string(name, strnlen(name, file.size() - (name - file.data()))));
    }
  }
  return names;
}

// A vector rather than a set, because the order of the entries is part of the result.
std::vector<std::string> NeededLibraries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  std::vector<std::string> needed;
  Elf64_Ehdr header;
  if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64) {
    return needed;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!ReadAt(file, header.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) return needed;
  }
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNAMIC || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    for (std::size_t i = 0; i < section.sh_size / sizeof(Elf64_Dyn); ++i) {
      Elf64_Dyn entry;
      if (!ReadAt(file, section.sh_offset + i * sizeof(Elf64_Dyn), entry)) return needed;
      // DT_NULL ends the dynamic array, even if the section has room for more entries.
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag != DT_NEEDED) continue;
      if (entry.d_un.d_val >= strings.sh_size || strings.sh_offset >= file.size()) continue;
      const std::size_t offset = strings.sh_offset + entry.d_un.d_val;
      // Both parts may pass their own checks while their sum lies past the end, which would make
      // the length given to strnlen wrap.
      if (offset >= file.size()) continue;
      const char* name = file.data() + offset;
      needed.emplace_back(name, strnlen(name, file.size() - offset));
    }
  }
  return needed;
}

}  // namespace qrvtest
