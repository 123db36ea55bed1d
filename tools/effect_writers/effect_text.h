#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// EFFECT.dat entries described in text, one statement a line ('#' at a line's start: a
// comment). Ids are file ids of archive 6 (0x6021); every entry is packed.
//   tile-animation <id>            a tile-animation file; the frame statements follow it
//     frame [<picture>]            the next 512 x 320 frame: an RGB picture, else a copy of
//                                  the frame before (black at first)
//     rect <x> <y> <w> <h> <colour>
//                                  paints a rectangle of the frame in an RGB555 colour
//     entry <frame> <tile> <value> writes a tile entry as given (it may name a missing chip)
//     chip-count <frame> <n>       writes n as the frame's chip count
//     no-end-marker                the file ends after its last frame
//   mask <id> <plane> <palette>    the weather mask: a grey plane, the palette data from the
//                                  first row of an RGB_ALPHA picture 512 wide
//   image <id> <picture> [alpha]   an image (RGB or RGB_ALPHA), with its alpha plane if asked
//   word-grid <id> <entries>       u16 entries, 640 a row, zero until set
//   glow-rows <id> <rows>          rows of 64 bytes, zero until set
//     set <index> <value> ..       consecutive entries (bytes of glow rows) from index on
//   chip-records <id>              772-byte map-chip records, one per statement:
//     chip <colour> [<alpha>]      a chip of one RGB555 colour (alpha default 255)
//   raw <id> <file>                a file's bytes as they are
// Numbers are decimal or 0x hex; files are relative to `folder`. Errors throw
// std::invalid_argument naming the line.
std::map<FileId, ArchiveEntry> ParseEffectText(const std::string& text,
                                               const std::filesystem::path& folder);

}  // namespace qrvtools
