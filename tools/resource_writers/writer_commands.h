#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

// The command-line writers of chip sheets, chip patterns and images; each writes one raw
// archive entry that archive-writer then packs. They return the exit code and report problems
// on `errors`.

namespace qrvtools {

// chipsheet-writer <sheet.pam> <out>: a PAM file (P7, TUPLTYPE RGB_ALPHA) whose sides are
// multiples of 16.
int RunChipSheetWriter(std::span<const std::string_view> args, std::ostream& errors);

// pattern-writer <patterns.txt> <out>: 16 chip numbers per pattern in visual order ("-" for an
// empty cell).
int RunPatternWriter(std::span<const std::string_view> args, std::ostream& errors);

// image-writer [--no-alpha] <picture.pam|picture.ppm> <out>: an image entry, with an alpha
// plane when the picture has alpha.
// image-writer --mask <plane.pgm|plane.pam> [--extra <file>] <out>: a mask-image entry from a
// greyscale picture, followed by the bytes of the extra file.
int RunImageWriter(std::span<const std::string_view> args, std::ostream& errors);

}  // namespace qrvtools
