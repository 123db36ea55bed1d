#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

// The captions the camp-menu screen draws over its background (GBK): the chapter's label and
// title by the state's PartNo, and the current place's name between two tildes.
inline constexpr std::int32_t kChapterCount = 5;
// Labels for chapters 0..4, then their titles.
extern const char* const kChapterCaptions[2 * kChapterCount];
// "～%s～".
extern const char kPlaceCaptionFormat[];

// Null for a part outside 0..4.
const char* ChapterLabel(std::int32_t part);
const char* ChapterTitle(std::int32_t part);

// Centred between x 16 and 192 of the surface: the label at y 24 (size 14), the title at y 44
// (size 16), the place at y 72 (size 14); the font is left at size 16. A part or a place the
// tables do not have draws no caption.
void DrawCampCaptions(LockInfo* surface, std::int32_t part, std::int32_t place);
