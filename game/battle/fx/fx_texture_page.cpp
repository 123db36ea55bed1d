#include "game/battle/fx/fx_texture_page.h"

#include <cstdio>

#include "game/battle/fx/fx_heap.h"
#include "game/core/base/arena.h"
#include "game/core/world/game.h"

FxTexturePage EffectTexturePage;
FxHeap EffectHeap;

namespace {

constexpr std::int32_t kTextureSlot = 1;

}  // namespace

void FxTexturePage::Init() {
  page = Bitmap{};
  page.Create(kSide, kSide, false);
  // The last battle's page block went with its arena release: the common page is read again.
  current = -1;
  Select(kCommonPage);
  EffectHeap.Init(ArenaAlloc(FxHeap::kBlockBytes));
}

void FxTexturePage::Select(std::int32_t fileId) {
  if (fileId == current) return;
  page.Reload(fileId, false);
  Game* const game = Game::Instance();
  if (page.width != kSide || page.height != kSide) {
    // Shapes sample the page as 256 x 256: a smaller picture would be read past its end.
    std::fprintf(stderr, "effect texture %d: %dx%d is not a %dx%d page\n", fileId, page.width,
                 page.height, kSide, kSide);
    page.width = kSide;
    page.height = kSide;
    page.alpha = nullptr;
    page.Clear();
    if (game != nullptr) game->ShowPicture(kTextureSlot, fileId, page);
    current = fileId;
    return;
  }
  if (game != nullptr) game->ShowPicture(kTextureSlot, fileId, page);
  page.Premultiply();
  page.ToScreenFormat();
  current = fileId;
}
