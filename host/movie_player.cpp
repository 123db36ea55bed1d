#include "host/movie_player.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "host/library.h"

namespace host {
namespace {

using NewPlayerFunction = MoviePlayer* (*)();

struct MovieLibrary {
  Library library;
  NewPlayerFunction newPlayer = nullptr;
};

// Loaded once, for the whole process: the media libraries keep threads and state that must not
// be unloaded under a decoder.
const MovieLibrary& LoadedMovieLibrary() {
  static const MovieLibrary* loaded = [] {
    auto* movie = new MovieLibrary;
    const std::string path = MovieLibraryPath();
    if (!movie->library.Open(path)) {
      std::fprintf(stderr, "movies cannot be played: %s\n", movie->library.Error().c_str());
      return movie;
    }
    movie->newPlayer =
        reinterpret_cast<NewPlayerFunction>(movie->library.Symbol(kNewMoviePlayerSymbol));
    if (movie->newPlayer == nullptr) {
      std::fprintf(stderr, "movies cannot be played: %s has no %s\n", path.c_str(),
                   kNewMoviePlayerSymbol);
    }
    return movie;
  }();
  return *loaded;
}

}  // namespace

std::string MovieLibraryPath() {
  // The loader names the host library as it found it, which may be relative to the folder the
  // program started in.
  Dl_info info{};
  std::filesystem::path host;
  if (dladdr(reinterpret_cast<void*>(&MovieLibraryPath), &info) != 0 && info.dli_fname != nullptr) {
    host = info.dli_fname;
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(host, error);
  return (absolute.lexically_normal().parent_path() / "libqrvhostmovie.so").string();
}

std::unique_ptr<MoviePlayer> NewMoviePlayer() {
  const MovieLibrary& movie = LoadedMovieLibrary();
  if (movie.newPlayer == nullptr) return nullptr;
  return std::unique_ptr<MoviePlayer>(movie.newPlayer());
}

}  // namespace host
