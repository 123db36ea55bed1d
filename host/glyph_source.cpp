/*
 * Finds a Chinese font through fontconfig and draws single GBK characters from it with FreeType
 * into 32x32 one-bit images. FindGameFace tries a list of patterns and yields a file and index,
 * which FreeTypeSource opens. Render then decodes the bytes to a code point with iconv, sizes the
 * face, loads a monochrome glyph and copies its bits into the cell. A source must pass Start
 * before OpenFace, and it caches the last height asked for, which is why calls on one source must
 * not overlap.
 */
#include "host/glyph_source.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <iconv.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace host {
namespace {

std::mutex configMutex;
std::optional<std::string> testConfigPath;

// The families tried after the match for the game's own face name, each only when it holds
// the character every CJK face has.
constexpr const char* kGameFace = "\xE5\xAE\x8B\xE4\xBD\x93";  // "宋体" in UTF-8
constexpr const char* kFallbackFamilies[] = {"AR PL UMing CN", "AR PL SungtiL GB"};
constexpr FcChar32 kProbe = 0x4E2D;

// Takes ownership of the pattern and destroys it on every path. The file name belongs to the
// match, so it is copied into the result before the match is destroyed.
std::optional<GlyphFaceFile> MatchFace(FcConfig* config, FcPattern* pattern) {
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return std::nullopt;
  std::optional<GlyphFaceFile> face;
  FcCharSet* charset = nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  // Fontconfig answers with the nearest font even when the family asked for is not installed. The
  // probe character weeds out a substitute that has no Chinese glyphs.
  if (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
      FcCharSetHasChar(charset, kProbe) &&
      FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    face = GlyphFaceFile{reinterpret_cast<const char*>(file), index};
  }
  FcPatternDestroy(match);
  return face;
}

FcPattern* FamilyPattern(const char* family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  return pattern;
}

}  // namespace

// The lock covers only the copy of the test path, not the slow font scan. The configuration is
// private to this call and destroyed at the end, so nothing that points into it may be returned.
std::optional<GlyphFaceFile> FindGameFace() {
  std::optional<std::string> configPath;
  {
    const std::lock_guard<std::mutex> lock(configMutex);
    configPath = testConfigPath;
  }
  FcConfig* config = nullptr;
  if (configPath) {
    config = FcConfigCreate();
    if (config != nullptr &&
        (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(configPath->c_str()),
                               FcTrue) ||
         !FcConfigBuildFonts(config))) {
      FcConfigDestroy(config);
      config = nullptr;
    }
  } else {
    config = FcInitLoadConfigAndFonts();
  }
  if (config == nullptr) return std::nullopt;
  std::optional<GlyphFaceFile> face = MatchFace(config, FamilyPattern(kGameFace));
  for (const char* family : kFallbackFamilies) {
    if (!face) face = MatchFace(config, FamilyPattern(family));
  }
  // The last resort names no family, only the language.
  if (!face) face = MatchFace(config, FcNameParse(reinterpret_cast<const FcChar8*>(":lang=zh-cn")));
  FcConfigDestroy(config);
  return face;
}

namespace {

class FreeTypeSource final : public GlyphSource {
 public:
  // The face goes before the library that owns it. Each handle is checked against its unset value
  // because a source can be dropped after a Start that failed halfway.
  ~FreeTypeSource() override {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
    if (converter_ != reinterpret_cast<iconv_t>(-1)) iconv_close(converter_);
  }

  // UTF-32LE is named with its byte order so that iconv writes no byte order mark, and Decode can
  // expect exactly four bytes for a character. If either step fails, both open functions return
  // null.
  bool Start() {
    converter_ = iconv_open("UTF-32LE", "CP936");
    return converter_ != reinterpret_cast<iconv_t>(-1) && FT_Init_FreeType(&library_) == 0;
  }

  bool OpenFace(const GlyphFaceFile& file) {
    return FT_New_Face(library_, file.path.c_str(), file.index, &face_) == 0;
  }

  bool Render(std::span<const std::uint8_t> gbk, int height, int width, GlyphImage& out) override {
    std::memset(&out, 0, sizeof out);
    if (face_ == nullptr || gbk.empty() || gbk.size() > 2) return false;
    const std::optional<std::uint32_t> code = Decode(gbk);
    if (!code || *code < 0x20 || *code == 0x7F) return false;
    const FT_UInt index = FT_Get_Char_Index(face_, *code);
    // Index 0 is the face's missing-glyph box, which must not be drawn in place of a character.
    if (index == 0 || !SetHeight(height)) return false;
    if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) !=
        0) {
      return false;
    }
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return false;
    // FreeType gives the advance in 64ths of a pixel, and adding 32 rounds to the nearest: 1000
    // becomes 1032 >> 6 = 16. A glyph narrower than the cell is centred, so an advance of 8 in a
    // width of 16 starts at column 4. A wider one starts at column 0.
    const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const int penX = width > advance ? (width - advance) / 2 : 0;
    const int left = penX + slot->bitmap_left;
    // bitmap_top counts upwards from the baseline while image rows count downwards: with the
    // baseline at 14 and a top of 12, the glyph starts at row 2.
    const int top = baseline_ - slot->bitmap_top;
    bool ink = false;
    for (unsigned r = 0; r < bitmap.rows; ++r) {
      const int y = top + static_cast<int>(r);
      // Bearings can push a glyph beyond the image on either side, so rows and columns outside
      // 0..31 are skipped to keep the writes inside out.rows.
      if (y < 0 || y >= 32) continue;
      const std::uint8_t* row = bitmap.buffer + static_cast<std::ptrdiff_t>(r) * bitmap.pitch;
      for (unsigned i = 0; i < bitmap.width; ++i) {
        const int x = left + static_cast<int>(i);
        if (x < 0 || x >= 32 || (row[i / 8] >> (7 - i % 8) & 1) == 0) continue;
        // Column 10 sets 0x80 >> 2 = 0x20 in byte 1.
        out.rows[y][x / 8] |= static_cast<std::uint8_t>(0x80 >> x % 8);
        ink = true;
      }
    }
    // A glyph without a set pixel inside the image, such as a space, counts as nothing drawn.
    return ink;
  }

 private:
  // The one character of the bytes, or nothing when the code page refuses them.
  std::optional<std::uint32_t> Decode(std::span<const std::uint8_t> gbk) {
    // Puts the converter back in its initial state, so a sequence refused earlier cannot affect
    // this one.
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    std::memcpy(in, gbk.data(), gbk.size());
    char outBytes[8];
    char* inPointer = in;
    char* outPointer = outBytes;
    std::size_t inLeft = gbk.size();
    std::size_t outLeft = sizeof outBytes;
    // A lone lead byte fails as incomplete input. Two single-byte characters would convert without
    // error but give eight bytes, so the length test refuses them.
    if (iconv(converter_, &inPointer, &inLeft, &outPointer, &outLeft) ==
            static_cast<std::size_t>(-1) ||
        inLeft != 0 || sizeof outBytes - outLeft != 4) {
      return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(outBytes);
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
  }

  // Sizes the face so that its cell is `height` rows; false when it cannot be.
  bool SetHeight(int height) {
    // A failed height is remembered too: asking for it again returns false without another try.
    if (height == height_) return sized_;
    height_ = height;
    sized_ = false;
    if (FT_IS_SCALABLE(face_)) {
      // REAL_DIM fits ascender minus descender, not the em square, to the requested height, which
      // is given in 64ths of a pixel.
      FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, height * 64, 0, 0};
      if (FT_Request_Size(face_, &request) != 0) return false;
      baseline_ = static_cast<int>((face_->size->metrics.ascender + 32) >> 6);
      // The face's own bitmaps where it has a strike of the size the cell gives.
      const FT_UShort ppem = face_->size->metrics.y_ppem;
      // The baseline above comes from the scaled outline and is kept when a strike is selected. A
      // strike's y_ppem is in 64ths while metrics.y_ppem is in whole pixels, hence the rounding.
      for (int i = 0; i < face_->num_fixed_sizes; ++i) {
        if ((face_->available_sizes[i].y_ppem + 32) >> 6 == ppem) {
          FT_Select_Size(face_, i);
          break;
        }
      }
    } else {
      // A bitmap-only face cannot be scaled, so a strike must have exactly this height. If several
      // do, the last one is used.
      int strike = -1;
      for (int i = 0; i < face_->num_fixed_sizes; ++i) {
        if (face_->available_sizes[i].height == height) strike = i;
      }
      if (strike < 0 || FT_Select_Size(face_, strike) != 0) return false;
      baseline_ = static_cast<int>((face_->size->metrics.ascender + 32) >> 6);
    }
    sized_ = true;
    return true;
  }

  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  int height_ = -1;
  bool sized_ = false;
  int baseline_ = 0;
};

}  // namespace

GlyphSource::~GlyphSource() = default;

std::unique_ptr<GlyphSource> OpenSystemGlyphSource() {
  auto source = std::make_unique<FreeTypeSource>();
  if (!source->Start()) return nullptr;
  const std::optional<GlyphFaceFile> face = FindGameFace();
  if (!face || !source->OpenFace(*face)) {
    std::fprintf(stderr,
                 "host: no CJK face found for %s; text outside the glyph tables stays blank "
                 "(the package fonts-arphic-uming provides one)\n",
                 kGameFace);
  }
  return source;
}

std::unique_ptr<GlyphSource> OpenGlyphSourceFile(const std::string& path) {
  auto source = std::make_unique<FreeTypeSource>();
  // Unlike OpenSystemGlyphSource, a face that does not open is a failure here, not a blank source.
  if (!source->Start() || !source->OpenFace(GlyphFaceFile{path, 0})) return nullptr;
  return source;
}

// Takes effect at the next FindGameFace; sources already open keep their face.
void SetGlyphFontConfigForTests(std::optional<std::string> path) {
  const std::lock_guard<std::mutex> lock(configMutex);
  testConfigPath = std::move(path);
}

}  // namespace host
