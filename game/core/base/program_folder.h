#pragma once

#include <string>
#include <string_view>

// The folder of the program file; the working folder from start-up on.
extern std::string ProgramFolder;
// The mount path of the data disc, or empty; handed to the music library.
extern std::string DiscDrive;

// Program folder + "/" + name (a game path; '\' separators are turned into '/').
std::string MakeProgramPath(std::string_view name);
