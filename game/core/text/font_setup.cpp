/*
 * Brings the text system up in a fixed order and hands single steps to the rasterizer that Font
 * points to. SetupFonts walks two constant tables, first the glyph heights and then the prebuilt
 * glyph files, and turns the first step that fails into an exception carrying that row's GBK
 * message. Font.rasterizer must be set before this, since it is used unchecked.
 */
#include "game/core/text/font_setup.h"

#include "game/core/base/exceptions.h"

namespace {

// "字体初始化失败"
constexpr char kFontObjectFailed[] = "\xD7\xD6\xCC\xE5\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC";

struct SizeStep {
  std::int32_t height;
  const char* failure;
};

constexpr SizeStep kSizes[] = {
    // "12点阵字体初始化失败。"
    {12, "12\xB5\xE3\xD5\xF3\xD7\xD6\xCC\xE5\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC\xA1\xA3"},
    // "14点阵字体初始化失败。"
    {14, "14\xB5\xE3\xD5\xF3\xD7\xD6\xCC\xE5\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC\xA1\xA3"},
    // "16点阵字体初始化失败。"
    {16, "16\xB5\xE3\xD5\xF3\xD7\xD6\xCC\xE5\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC\xA1\xA3"},
    // "24点阵字体初始化失败。"
    {24, "24\xB5\xE3\xD5\xF3\xD7\xD6\xCC\xE5\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC\xA1\xA3"},
    // "32点阵字体初始化失败。"
    {32, "32\xB5\xE3\xD5\xF3\xD7\xD6\xCC\xE5\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC\xA1\xA3"},
};

struct TableStep {
  FileId fileId;
  std::int32_t height;
  const char* failure;
};

constexpr TableStep kTables[] = {
    // "12点阵字体文件读取失败。"
    {kGlyphFile12, 12,
     "12\xB5\xE3\xD5\xF3\xD7\xD6\xCC\xE5\xCE\xC4\xBC\xFE\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3"},
    // "14点阵字体文件读取失败。"
    {kGlyphFile14, 14,
     "14\xB5\xE3\xD5\xF3\xD7\xD6\xCC\xE5\xCE\xC4\xBC\xFE\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3"},
    // "16点阵字体文件读取失败。"
    {kGlyphFile16, 16,
     "16\xB5\xE3\xD5\xF3\xD7\xD6\xCC\xE5\xCE\xC4\xBC\xFE\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3"},
};

}  // namespace

bool SetupFontObject() {
  // Set before Create, so the size is 16 even when Create fails.
  Font.fontSize = 16;
  return Font.rasterizer->Create();
}

bool CreateFontSize(std::int32_t height) { return Font.rasterizer->CreateFont(height); }

bool LoadFontGlyphTable(FileId fileId, std::int32_t height, std::int32_t firstCode,
                        std::int32_t lastCode) {
  return Font.rasterizer->LoadGlyphTable(fileId, height, firstCode, lastCode);
}

void ReleaseFonts() { Font.rasterizer->Release(); }

// Stored unchecked; DrawGlyph clamps it when drawing.
void SetFontSize(std::int32_t size) { Font.fontSize = size; }

void SetupFonts() {
  if (!SetupFontObject()) throw Exception(0, kFontObjectFailed);
  for (const SizeStep& step : kSizes) {
    if (!CreateFontSize(step.height)) throw Exception(0, step.failure);
  }
  // Needs the loop above: loading a table fails for a height that has no font yet. Heights 24 and
  // 32 have no table.
  for (const TableStep& step : kTables) {
    // Codes 32..127 are 96 glyphs of 32 bytes, so each file must hold at least 3072 bytes.
    if (!LoadFontGlyphTable(step.fileId, step.height, kGlyphTableFirstCode, kGlyphTableLastCode)) {
      throw Exception(0, step.failure);
    }
  }
  SetFontSize(16);
}
