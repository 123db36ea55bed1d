#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/export.h"

namespace host {

// A 32x32 one-bit glyph image: rows top first, four bytes a row, the most significant bit of
// the first byte leftmost, 1 = ink.
struct GlyphImage {
  std::uint8_t rows[32][4];
};

// Draws one stored (GBK) character into a glyph image, as the game's font of a cell height
// would. One thread at a time; no lock inside.
class QRV_HOST_API GlyphSource {
 public:
  virtual ~GlyphSource();

  // `gbk` holds one byte, or a lead and a trail byte; the cell is `height` rows and `width`
  // columns, its top-left corner at the image's. The image is cleared first; false (and the
  // image blank) when there is nothing to draw: a sequence the code page refuses, a control
  // character, a character the face lacks, or a height the face cannot give.
  virtual bool Render(std::span<const std::uint8_t> gbk, int height, int width,
                      GlyphImage& out) = 0;
};

// The font file and face index that stand for the game's "宋体": fontconfig's match for that
// name, then the families "AR PL UMing CN" and "AR PL SungtiL GB", then any Chinese face, each
// only when it holds U+4E2D. Nothing when no face qualifies.
struct GlyphFaceFile {
  std::string path;
  int index = 0;
};
QRV_HOST_API std::optional<GlyphFaceFile> FindGameFace();

// FreeType on the Song/Ming CJK face fontconfig resolves for the game's "宋体". Without any
// such face it still opens (every character renders blank) and says so once on stderr. Null
// only when FreeType itself cannot start.
QRV_HOST_API std::unique_ptr<GlyphSource> OpenSystemGlyphSource();

// The same renderer on one font file (face 0); null when FreeType cannot open it. For tests.
QRV_HOST_API std::unique_ptr<GlyphSource> OpenGlyphSourceFile(const std::string& path);

// With a path, OpenSystemGlyphSource reads that fontconfig configuration file instead of the
// machine's, so a test decides which faces exist; nullopt goes back to the machine's.
QRV_HOST_API void SetGlyphFontConfigForTests(std::optional<std::string> path);

}  // namespace host
