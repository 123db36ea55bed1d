/*
 * Joins ProgramFolder, which must be set beforehand, with a converted game path.
 */
#include "game/core/base/program_folder.h"

#include "host/paths.h"

std::string ProgramFolder;
std::string DiscDrive;

std::string MakeProgramPath(std::string_view name) {
  return ProgramFolder + "/" + host::GamePathToNative(name);
}
