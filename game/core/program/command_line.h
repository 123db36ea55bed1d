#pragma once

#include <span>
#include <string>

// Reads the options -l <data folder> and -s <save folder> (letter in either case), each with
// its value in the same argument (-l/srv/game/Lib) or the next one (-l /srv/game/Lib). The
// first argument that is not such an option stops the parse (false); later options win.
bool ParseCommandLine(std::span<const std::string> args);
