#pragma once

#include <cstdint>

#include "game/core/graphics/bitmap.h"
#include "game/menus/list_widget.h"

// The base of the camp menu and of each of its pages: a list drawn from two prepared pictures,
// the normal one (disabled rows darkened into it) and one with every row highlighted, whose row
// is laid over the manager's background picture where the list says so. Every camp window is
// modal while it is open, so the system menu's modal loop runs until the last one closed.
// The area of a camp page, right of the menu column.
inline constexpr RECT kCampPageRect{224, 32, 480, 288};

class CampMenuBase : public ListWidget {
 public:
  CampMenuBase(std::int32_t parentSlot, std::int32_t initialCursor);

  void Open() override;
  void Close() override;
  void Draw(LockInfo* layer) override;
  // 17 takes the focus, 18 closes the window.
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  // The cancel key gives the focus back to the camp menu; the pointer cancel closes every camp
  // window.
  void Cancel(bool byKey) override;
  bool CursorRect(RECT* out) override;

  // The pictures' archive ids; they are read on the first Draw.
  virtual void SetPictures(std::int32_t baseId, std::int32_t highlightId);

  // Reads the normal picture again into its block and darkens the rows disabled now; for
  // changes that enable or disable rows while the window is shown.
  void RebuildBasePicture();

  std::int32_t basePictureId = -1;
  std::int32_t highlightPictureId = -1;
  // Arena blocks, never freed one by one: the system menu releases the arena afterwards.
  Bitmap* basePicture = nullptr;
  Bitmap* highlightPicture = nullptr;

 private:
  void BuildBasePicture();
  void DrawHighlightedRow(LockInfo* layer, const RECT& row);
};
