#pragma once

// The camp menu frame's tests: pictures of the camp family written here (each row band of its
// own colour, the highlight half transparent so that the background under a shown row shows),
// and the archives rewritten with them over the sample entries.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/file_id.h"
#include "game/core/data/archive.h"
#include "game/core/graphics/bitmap.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/resource_writers/image_writer.h"

namespace campframetest {

// The camp menu's own pictures and the six pages', base then highlight.
inline constexpr FileId kCampBase = 4108;
inline constexpr FileId kCampHighlight = 4109;
inline constexpr FileId kFirstPagePicture = 4110;
inline constexpr FileId kLastPagePicture = 4121;
inline constexpr FileId kCampBackgroundPicture = 0x100B;

inline bool IsHighlightPicture(FileId file) { return file % 2 == 1; }

// RGB555 pixel (x, y) of a camp picture: 32-pixel bands of their own colour, a shade for each
// file and a lighter colour for the highlight pictures, so that a row drawn from the wrong place
// or the wrong picture shows.
inline std::uint16_t CampPictureColour(FileId file, std::int32_t x, std::int32_t y) {
  const std::uint32_t band = static_cast<std::uint32_t>(y / 32) % 8;
  const std::uint32_t f = file - kCampBase;
  std::uint32_t r = 4 + band * 3;
  std::uint32_t g = 2 + (f * 2) % 16;
  std::uint32_t b = 8 + (x / 16 % 2) * 4;
  if (IsHighlightPicture(file)) {
    r = 31 - band;
    g = 20 + f % 8;
    b = 28;
  }
  return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
}

// The highlight pictures are half transparent on odd columns, so the background shows through.
inline std::uint8_t CampPictureAlpha(FileId file, std::int32_t x) {
  return IsHighlightPicture(file) && x % 2 == 1 ? 16 : 32;
}

inline std::vector<std::uint8_t> CampPicture(FileId file, std::int32_t width, std::int32_t height) {
  qrvtools::ImageResource image;
  image.width = width;
  image.height = height;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      image.pixels.push_back(CampPictureColour(file, x, y));
      image.alpha.push_back(CampPictureAlpha(file, x));
    }
  }
  return qrvtools::BuildImage(image);
}

// The camp background: an opaque column at the left where the captions go, a translucent
// darkening elsewhere.
inline constexpr std::int32_t kCaptionColumnWidth = 208;
inline std::uint16_t CampBackgroundColour(std::int32_t x, std::int32_t y) {
  return x < kCaptionColumnWidth ? static_cast<std::uint16_t>(2 << 10 | 3 << 5 | (6 + y / 60)) : 0;
}
inline std::uint8_t CampBackgroundAlpha(std::int32_t x) {
  return x < kCaptionColumnWidth ? 32 : 12;
}

inline std::vector<std::uint8_t> CampBackground() {
  qrvtools::ImageResource image;
  image.width = 640;
  image.height = 480;
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      image.pixels.push_back(CampBackgroundColour(x, y));
      image.alpha.push_back(CampBackgroundAlpha(x));
    }
  }
  return qrvtools::BuildImage(image);
}

// The camp pictures: the menu 144 x 192, the pages 256 x 256.
inline std::map<FileId, qrvtools::ArchiveEntry> CampPictureEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  entries[kCampBase] = qrvtools::ArchiveEntry::Packed(CampPicture(kCampBase, 144, 192));
  entries[kCampHighlight] = qrvtools::ArchiveEntry::Packed(CampPicture(kCampHighlight, 144, 192));
  for (FileId file = kFirstPagePicture; file <= kLastPagePicture; ++file) {
    entries[file] = qrvtools::ArchiveEntry::Packed(CampPicture(file, 256, 256));
  }
  entries[kCampBackgroundPicture] = qrvtools::ArchiveEntry::Packed(CampBackground());
  return entries;
}

// The sample entries with the camp pictures.
inline std::map<FileId, qrvtools::ArchiveEntry> CampEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries = worldtest::GameEntries();
  for (auto& [id, entry] : CampPictureEntries()) entries[id] = std::move(entry);
  return entries;
}

// The camp menu's base picture as read, and a copy of it darkened as its disabled rows are.
inline void LoadCampBase(Bitmap& normal, Bitmap& darkened) {
  normal.Load(static_cast<std::int32_t>(kCampBase), true);
  darkened.Create(normal.width, normal.height, false);
  LockInfo desc;
  darkened.GetDesc(&desc);
  const RECT whole{0, 0, normal.width, normal.height};
  normal.DrawDarkened(&desc, 0, 0, &whole, 1);
}

// Rewrites the archives of the data folder for one test and reads their tables again.
class CampArchives {
 public:
  // The sample entries with the camp pictures.
  CampArchives() : previous_(DataFolder) {
    worldtest::WriteGameEntriesFolder(folder_.Path(), CampPictureEntries());
    Load();
  }
  explicit CampArchives(const std::map<FileId, qrvtools::ArchiveEntry>& entries)
      : previous_(DataFolder) {
    qrvtools::WriteDataFolder(folder_.Path(), entries);
    Load();
  }
  ~CampArchives() {
    DataFolder = previous_;
    LoadArchiveTables();
  }
  CampArchives(const CampArchives&) = delete;
  CampArchives& operator=(const CampArchives&) = delete;

 private:
  void Load() {
    DataFolder = folder_.Path();
    EXPECT_TRUE(LoadArchiveTables());
  }

  std::string previous_;
  qrvtest::TempFolder folder_;
};

}  // namespace campframetest
