#pragma once

#include "drivers/screen/movie_record.h"
#include "host/movie/movie_decoder.h"

namespace screentest {

// The screen's movie player is the movie library's decoder; its counters are for tests.
inline const host::MovieDecoder& DecoderOf(const MovieRecord* movie) {
  return static_cast<const host::MovieDecoder&>(*movie->decoder);
}

}  // namespace screentest
