/*
 * Shows a large world picture through a 512 x 320 view that follows a cursor, together with a
 * position marker and a caption for the town near the cursor. Update moves the cursor and the
 * view; Scroll then compares the view with the position last drawn and paints just the exposed
 * strips into an off-screen surface used as a ring. DrawMarks copies that ring to the back surface
 * and puts the marker on top. Draw fills the whole ring and has to run before Scroll can rely on
 * its contents. ShowNearestTown keeps the caption in step with the cursor.
 */
#include "game/field/maps/world_map_view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/core/base/arena.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/surface_blits.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/cursor_images.h"
#include "game/core/input/input_state.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/tile_list.h"
#include "game/menus/notice_window.h"
#include "game/menus/status_panel.h"
#include "game/menus/window_manager.h"

namespace {

// The ring is 16 pixels larger than the view in each direction. Picture pixels keep a fixed place
// in it, their position modulo these sizes, so scrolling moves no pixels.
constexpr std::int32_t kWorldRingWidth = 528;
constexpr std::int32_t kRingHeight = 336;
constexpr KeyMask kUpKey = KeyMask{1} << 8;
constexpr KeyMask kDownKey = KeyMask{1} << 9;
constexpr KeyMask kLeftKey = KeyMask{1} << 10;
constexpr KeyMask kRightKey = KeyMask{1} << 11;
constexpr KeyMask kDecide = KeyMask{1} << 21;
constexpr KeyMask kLeftButton = KeyMask{1} << 22;

// The upper bound is exclusive: a right edge of 512 allows at most 511.
std::int32_t Bound(std::int32_t v, std::int32_t low, std::int32_t high) {
  if (v < low) return low;
  return v >= high ? high - 1 : v;
}

std::int32_t FloorDivRing(std::int32_t v, std::int32_t m) { return (v - Mod(v, m)) / m; }

}  // namespace

void WorldMapView::Init() {
  picture = ArenaNew<Bitmap>();
  picture->Load(kWorldPictureFile, true);
  marks = ArenaNew<ChipSet>();
  marks->Load(kWorldMarkerFile, -1, true);
  const Game* game = Game::Instance();
  const GameState* state = game != nullptr ? game->state : nullptr;
  cursorX = std::clamp(state != nullptr ? state->WorldMapX : 0, 0, kWorldPictureSize - 1);
  cursorY = std::clamp(state != nullptr ? state->WorldMapY : 0, 0, kWorldPictureSize - 1);
  ScrollView(cursorX - 256, cursorY - 160, RECT{0, 0, kWorldPictureSize, kWorldPictureSize});
  // From here Scroll sees no movement, although nothing has been painted yet.
  drawnX = viewX;
  drawnY = viewY;
  captionWindow = -1;
  captionTown = -1;
  caption_ = nullptr;
}

void WorldMapView::Update() {
  // Keeps a zero or negative setting out of the division. With a divisor of 2 the steps are 4
  // pixels with kDecide held and 2 without.
  const std::int32_t divisor = std::max(1, Settings.frame.divisor);
  const std::int32_t step = ((Input.held & kDecide) != 0 ? 8 : 4) / divisor;
  if ((Input.held & kLeftKey) != 0) {
    cursorX -= step;
  } else if ((Input.held & kRightKey) != 0) {
    cursorX += step;
  }
  if ((Input.held & kUpKey) != 0) {
    cursorY -= step;
  } else if ((Input.held & kDownKey) != 0) {
    cursorY += step;
  }
  // The mouse moves the cursor half as fast again as the pointer.
  const std::int32_t dx = std::clamp<std::int32_t>(Input.mouse.lX, -65536, 65536);
  const std::int32_t dy = std::clamp<std::int32_t>(Input.mouse.lY, -65536, 65536);
  cursorX += dx + dx / 2;
  cursorY += dy + dy / 2;
  // Dragging moves the cursor inside the view without scrolling it.
  const RECT bounds = (Input.held & kLeftButton) != 0
                          ? RECT{viewX, viewY, viewX + 512, viewY + 320}
                          : RECT{0, 0, kWorldPictureSize, kWorldPictureSize};
  cursorX = Bound(cursorX, bounds.left, bounds.right);
  cursorY = Bound(cursorY, bounds.top, bounds.bottom);
  ScrollView(cursorX - 256, cursorY - 160, bounds);
  // Must follow ScrollView, because the pointer is placed relative to the new view. The view
  // starts 16 pixels in from the screen's left and top edges.
  Input.SetPointer(POINT{cursorX - viewX + 16, cursorY - viewY + 16});
  Input.SetCursor(kActivePointer);
}

// Keeps the 512 x 320 view inside bounds. Callers pass the cursor less half the view size, so the
// cursor is centred except near an edge.
void WorldMapView::ScrollView(std::int32_t x, std::int32_t y, const RECT& bounds) {
  viewX = x < bounds.left ? bounds.left : std::min(x, bounds.right - 512);
  viewY = y < bounds.top ? bounds.top : std::min(y, bounds.bottom - 320);
}

// Paints a rectangle given in picture pixels into the ring, after trimming it to the picture.
// Columns 500 to 999 become two pieces: 500 to 527 stay where they are, and 528 to 999 are shifted
// by -528 to ring columns 0 to 471.
void WorldMapView::DrawPictureRect(LockInfo* view, std::int32_t x0, std::int32_t y0,
                                   std::int32_t x1, std::int32_t y1) {
  if (picture == nullptr) return;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, kWorldPictureSize);
  y1 = std::min(y1, kWorldPictureSize);
  // Split where the ring wraps; each piece is the picture placed so that its pixel (px, py)
  // lands on ring pixel (px mod 528, py mod 336).
  for (std::int32_t y = y0; y < y1;) {
    const std::int32_t blockY = FloorDivRing(y, kRingHeight);
    const std::int32_t yEnd = std::min(y1, (blockY + 1) * kRingHeight);
    for (std::int32_t x = x0; x < x1;) {
      const std::int32_t blockX = FloorDivRing(x, kWorldRingWidth);
      const std::int32_t xEnd = std::min(x1, (blockX + 1) * kWorldRingWidth);
      const std::int32_t placeX = -blockX * kWorldRingWidth;
      const std::int32_t placeY = -blockY * kRingHeight;
      const RECT clip{x + placeX, y + placeY, xEnd + placeX, yEnd + placeY};
      picture->DrawRect(view, placeX, placeY, &clip);
      x = xEnd;
    }
    y = yEnd;
  }
}

void WorldMapView::Draw() {
  LockInfo view{};
  // If the lock fails, the drawn position stays as it was, so a later Scroll still knows how far
  // the ring lags behind.
  if (!LockSurface(ScreenHandles.view, &view)) return;
  DrawPictureRect(&view, viewX, viewY, viewX + kWorldRingWidth, viewY + kRingHeight);
  ScreenTable.Unlock(&view);
  drawnX = viewX;
  drawnY = viewY;
}

void WorldMapView::Scroll() {
  const std::int32_t dx = viewX - drawnX;
  const std::int32_t dy = viewY - drawnY;
  if (dx == 0 && dy == 0) return;
  if (std::abs(dx) > 512 || std::abs(dy) > 320) {
    Draw();
    return;
  }
  LockInfo view{};
  if (!LockSurface(ScreenHandles.view, &view)) return;
  // The ring columns that left the view on one side are overwritten with those entering on the
  // other. Moving right by 5 paints five columns beginning at drawnX + 528. The strips span the
  // full new height or width, so a diagonal move covers the corner as well.
  if (dx > 0)
    DrawPictureRect(&view, drawnX + kWorldRingWidth, viewY, viewX + kWorldRingWidth,
                    viewY + kRingHeight);
  if (dx < 0) DrawPictureRect(&view, viewX, viewY, drawnX, viewY + kRingHeight);
  if (dy > 0)
    DrawPictureRect(&view, viewX, drawnY + kRingHeight, viewX + kWorldRingWidth,
                    viewY + kRingHeight);
  if (dy < 0) DrawPictureRect(&view, viewX, viewY, viewX + kWorldRingWidth, drawnY);
  ScreenTable.Unlock(&view);
  drawnX = viewX;
  drawnY = viewY;
}

void WorldMapView::DrawMarks() {
  SurfaceHandle* back = ScreenHandles.back;
  if (back == nullptr || ScreenHandles.view == nullptr) return;
  const RECT source{0, 0, kWorldRingWidth, kRingHeight};
  // Lines up the wrapped ring with the screen. For viewX = 100, x is 444 and the left copy sits at
  // -84, which puts ring column 100 at 16, the view's left edge. Four copies, clipped to ViewRect,
  // cover both wraps.
  const std::int32_t x = 544 - Mod(viewX, kWorldRingWidth);
  const std::int32_t y = 352 - Mod(viewY, kRingHeight);
  const POINT places[4] = {{x, y},
                           {x - kWorldRingWidth, y},
                           {x, y - kRingHeight},
                           {x - kWorldRingWidth, y - kRingHeight}};
  for (const POINT& p : places) BltClipped(back, p.x, p.y, ScreenHandles.view, &source, &ViewRect);
  const Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || marks == nullptr) return;
  const std::int32_t worldX = game->state->WorldMapX;
  const std::int32_t worldY = game->state->WorldMapY;
  const std::int64_t h = std::int64_t{worldX} - viewX;
  const std::int64_t v = std::int64_t{worldY} - viewY;
  // Coordinates of zero or less mean there is no position to mark. The other limits drop a marker
  // that has no part of its 16 pixels in the view.
  if (worldX <= 0 || worldY <= 0 || h <= -8 || h >= 520 || v <= -8 || v >= 328) return;
  LockInfo surface{};
  if (!LockSurface(back, &surface)) return;
  // Steps to the next of eight marker chips each time Time advances by 512.
  const auto chip = static_cast<std::int32_t>((game->state->Time >> 9) & 7);
  // The offset of 8 is the view's 16 less half a marker, which centres the marker on the point.
  marks->DrawClipped(&surface, static_cast<std::int32_t>(h) + 8, static_cast<std::int32_t>(v) + 8,
                     chip, nullptr, 0, 0, 0);
  ScreenTable.Unlock(&surface);
}

// Measures distance as horizontal plus vertical pixels and returns -1 if the closest town is more
// than 10 away: 6 and 4 counts, 6 and 5 does not. On a tie the lower index wins.
std::int32_t WorldMapView::NearestTown() const {
  const DataTables* tables = DataTables::Current();
  std::int32_t nearest = -1;
  std::int64_t best = 0;
  // Only the record rows: the caption texts behind them are no towns.
  const int rows = tables != nullptr ? tables->PlaceRowCount() : 0;
  for (int i = 0; i < rows; ++i) {
    const PlaceRecord* place = tables->GetPlace(i);
    if (place == nullptr || place->worldMapX <= 0 || place->worldMapY <= 0) continue;
    const std::int64_t distance = std::abs(std::int64_t{place->worldMapX} - cursorX) +
                                  std::abs(std::int64_t{place->worldMapY} - cursorY);
    if (nearest < 0 || distance < best) {
      nearest = i;
      best = distance;
    }
  }
  return nearest >= 0 && best <= 10 ? nearest : -1;
}

void WorldMapView::ShowNearestTown() { ShowTownCaption(NearestTown()); }

// Replaces the caption when the town changes; calling it again for the same town does nothing. An
// index of -1 just closes the open one. caption_ and captionTown are set together at the end, so
// if no window can be made the town stays -1 and the next call tries again.
void WorldMapView::ShowTownCaption(std::int32_t index) {
  if (index == captionTown) return;
  Game* game = Game::Instance();
  StatusPanel* panel = game != nullptr ? game->statusPanel : nullptr;
  if (caption_ != nullptr) {
    CloseWindow(caption_);
    if (panel != nullptr) panel->ClearMessage(true);
    caption_ = nullptr;
    captionWindow = -1;
    captionTown = -1;
  }
  const DataTables* tables = DataTables::Current();
  const PlaceRecord* place = index >= 0 && tables != nullptr ? tables->GetPlace(index) : nullptr;
  if (place == nullptr || (place->worldMapX == 0 && place->worldMapY == 0)) return;
  // A name that fills its 16 bytes has no NUL of its own.
  std::memset(captionName_, 0, sizeof(captionName_));
  std::memcpy(captionName_, place->name, strnlen(place->name, sizeof(place->name)));
  if (WindowManager::Instance() == nullptr) return;
  auto* window = NewWindow<NoticeWindow>(captionName_, false, 48, 256);
  if (window == nullptr) return;
  if (panel != nullptr) panel->SetMessage(tables->GetPlaceCaption(index));
  SnapshotFlag = false;
  OpenWindow(window, -1);
  caption_ = window;
  captionTown = index;
  captionWindow = window->Slot();
}
