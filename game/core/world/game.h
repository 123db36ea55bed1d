#pragma once

#include <cstdint>
#include <span>

#include "drivers/contracts/screen_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/graphics/graphics_hooks.h"
#include "game/core/state/game_hooks.h"
#include "game/core/state/game_state.h"
#include "game/field/commands/shop_event_queue.h"

class Bitmap;
class ChipSet;
class Map;
class SceneData;
class SceneEffect;
class ScriptEngine;
class StatusPanel;
class TextInserts;
class WindowManager;
class WorldMapView;
struct Actor;
struct ActorDescriptor;
struct CharacterStatus;
struct EffectMessageData;
struct OverlaySprite;
struct SettingsRecord;
struct LockInfo;
struct ShadowStripEntry;
class MapCoverSource;
struct SceneEffectParams;

// A fade's per-step callback: level 0..256 and the two values the fade was given.
using FadeStepCallback = void (*)(std::int32_t level, std::intptr_t a, std::intptr_t b);

inline constexpr int kMaxSceneActors = 128;
inline constexpr int kMaxSceneEffects = 256;
inline constexpr int kOverlaySlots = 4;

// The one game object of the game thread. It lives on the thread's stack for the thread's
// life (tests make their own, one at a time) and owns or points to everything the frame loop
// touches; all its memory but the record itself comes from the arena, released to the marks
// it keeps. It installs itself as the game hooks and its tables as the current tables, and
// puts back what it replaced when it goes.
//
// The members that later systems fill are virtual, so tests replace them with recorders; until
// those systems exist they do the least that is true.
class Game : public GameHooks {
 public:
  // Null without a game.
  static Game* Instance();
  static void SetInstance(Game* game);

  // Reads the seven data tables, makes the live state, the window manager and the system chips.
  // A table that fails its checks throws DataError.
  Game();
  ~Game() override;
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // ---- Modes ----
  void SetMode(std::int32_t newMode);
  void EnterTitleMode();
  void EnterFieldMode();
  void EnterWorldMapMode();
  // All eight overlay slots empty.
  void ClearOverlays();

  // ---- Tables ----
  const ItemRecord* GetItemRecord(int key) const;
  int FindItemIndex(int key) const;
  bool GetItem(ItemCopy& out, int key) const;
  bool GetItemAt(ItemCopy& out, int index) const;
  void GetMagic(MagicCopy& out, int magicNumber) const;
  void GetSkill(SkillCopy& out, int skillNumber) const;
  const BattleRecord* GetBattleRecord(int battleNumber) const;
  void CopyState(GameState& dst, const GameState& src);
  // Chips and patterns of the scene's actor set, never prepared.
  virtual void LoadChips(std::int32_t firstChip, std::int32_t fileId);
  virtual void LoadIndex(std::int32_t firstPattern, std::int32_t fileId);

  // ---- Game hooks, and the loads that use them ----
  int CurrentMode() const override;
  int SceneKind() const override;
  void SyncActorCount() override;
  void ResetMapCaches() override;
  void ResetStatusPanel() override;
  void PlayMusic(std::int32_t track, bool loop) override;
  // Throws FileException with the live state unchanged when the slot cannot be loaded.
  void LoadAndApply(int slot, bool withTransition);
  void ApplyLoadedState(const GameState& loaded, bool withTransition);

  // ---- Frame ----
  // The next multiple of the frame step above v, wrapping like the clock.
  static std::uint32_t NextFrameStep(std::uint32_t v);
  void AdvanceFrameA();
  void AdvanceFrameB();
  void AdvanceClock();
  bool EveryFrames(std::int32_t n) const;
  void RestoreSurfaces();
  void RedrawAll();
  void UpdatePointer();
  void PointerCursor();
  void SetLeader(std::int32_t index);
  void GlidePointer(bool force, std::uint32_t durationMs);
  void RunActorScripts();
  void UpdateWindows();
  void IdleScene();
  void UpdateCamera(std::int32_t snap);
  void DrawFrame(std::int32_t statusValue, std::int32_t statusMask);
  void DrawScene(std::int32_t statusValue, std::int32_t statusMask);
  // True when the frame was presented in time.
  bool Present(std::uint32_t budget, bool sync);
  void ClearScreen(bool bothPages);
  // Both recolour every chip of the actor and mark sets and the map, and return how many chips
  // of the two sets they changed: a script loop of them is charged for that work.
  std::int32_t SetTint(std::uint32_t rgb);
  std::int32_t SetChannelMultiply(std::int32_t red, std::int32_t green, std::int32_t blue);
  // n below 0: every chip of the set from `first` on.
  void ApplyTone(ChipSet* set, std::int32_t first, std::int32_t n);
  void GoToTitle();

  // ---- Party resources and flags ----
  void AddMoney(std::uint32_t n);
  bool SpendMoney(std::uint32_t n, bool all);
  void AddTurel(std::uint32_t n);
  std::int32_t TurelValue() const;
  void DamageHp(CharacterStatus& status, std::uint32_t n);
  void SpendMp(CharacterStatus& status, std::uint32_t n);
  void HealHp(CharacterStatus& status, std::uint32_t n);
  void HealMp(CharacterStatus& status, std::uint32_t n);
  std::uint32_t GetMagicTargets(int magic) const;
  // The MP the magic costs for the kinds used outside battle, else 0.
  std::uint16_t ApplyMagicToMember(int caster, int target, int magic, int mode);
  int GetFlag(int n) const;
  void SetFlag(int n, bool on);

  // ---- Members that later systems fill ----
  // Scene change, transitions, fades, ambient sound and scene effects.
  void ResetScene() override;
  // Carries out a pending load or map change; false when nothing is pending.
  virtual bool ChangeMap();
  void SaveAmbientSe(bool keep) override;
  virtual void RestoreAmbientSe();
  virtual void UpdateAmbientSe(bool apply);
  virtual void FadeScreen(FadeStepCallback callback, std::intptr_t a, std::intptr_t b);
  virtual void FadeInScreen();
  virtual void TransitionCross(std::int32_t kind, std::int32_t a, std::int32_t b, std::int32_t c);
  void TransitionIn(int kind, int a, int b, int c, int d) override;
  // False stops a broadcast.
  virtual bool SendEffectMessage(std::int32_t id, EffectMessageData& data);
  // Actors.
  virtual void UpdateActors();
  void BuildDrawList() override;

  // ---- Actors: placement, update, movement, drawing and overlay sprites ----
  // Loops over "the actors" reach actors[i] for i below min(state->ActorCount, 128), skipping
  // null entries. Indexes that scripts pass and name no actor change and draw nothing.
  void SetActorPos(Actor& actor, std::int32_t x, std::int32_t y, std::int32_t z,
                   std::int32_t pattern, bool reset);
  void InitActor(Actor& actor, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t pattern,
                 std::int32_t chipLine, std::int32_t status);
  // An index outside 0..127 is a data error of the scene.
  void BindActor(std::int32_t index);
  void ResetActorLink(Actor& actor);
  void ResetActorLinks();
  // Returns the new actorCount; a 129th actor is a data error of the scene.
  std::int32_t AddActor(const ActorDescriptor& descriptor, bool keepCount);
  void StartMoveScript(Actor& actor);
  void ResetActorMatrix(Actor& actor);
  void SetActorFlags(std::int32_t index, std::int32_t flags);
  void ClearActorFlags(std::int32_t mask);
  void PauseActorScripts(std::int32_t index);
  void ResumeActorScripts(std::int32_t index);
  // Installs another actor table (and draw list) of `size` entries, answering the one it
  // replaces; the loops over actors and the draw list run to the count, within that size.
  Actor** SwapActorTable(Actor** table, std::int32_t size = kMaxActors);
  Actor** SwapDrawList(Actor** table);
  // `count` within 0 .. actorTableSize.
  std::int32_t TableCount(std::int32_t count) const;
  void InterpolateActor(Actor& actor);
  void UpdateFloorCache(Actor& actor);
  void ApplyActorMatrix(Actor& actor);
  void DirectionStep(Actor& actor);
  // 0 stepped, 1 landed, 2 rising or falling, 3 busy or idle.
  std::int32_t StepActor(Actor& actor, std::int32_t speed);
  bool TryTurn(Actor& actor);
  void RecordTurnSide(Actor& actor, std::int32_t direction);
  bool CanStep(Actor& actor);
  void RevertStep(Actor& actor, bool revert);
  bool CheckFloor(Actor& actor);
  void ApplyFall(Actor& actor, bool timed);
  // The index of an actor standing there, -2 for one on the same screen rows at another
  // level, -1 none.
  std::int32_t FindActorAt(const Actor& actor, std::int32_t x, std::int32_t y, std::int32_t z);
  static std::int32_t Direction(const Actor& a, const Actor& b);
  // distanceOut (may be null) gets 2147483647 when no actor qualifies.
  std::int32_t NearestActor(std::int32_t x, std::int32_t y, std::int32_t excludeMask,
                            std::int32_t* distanceOut);
  void SortDrawList();
  void SortDrawListBack();
  void DrawActorsMatching(LockInfo* dc, std::int32_t value, std::int32_t mask);
  void DrawActorsFiltered(LockInfo* dc, std::int32_t value, std::int32_t mask,
                          std::int32_t minLevel);
  void DrawActor(LockInfo* dc, Actor& actor);
  // x, y: the actor's map position as DrawActor uses it.
  void UpdateActorCover(Actor& actor, std::int32_t x, std::int32_t y);
  void DrawShadowColumn(LockInfo* dc, Actor& actor, std::int32_t k, std::int32_t defaultPattern,
                        std::int32_t minLevel);
  // Null without a strip cache or a cover source.
  ShadowStripEntry* LookupShadowStrip(Actor& actor, std::int32_t x, std::int32_t y, std::int32_t z);
  void DrawActorMark(LockInfo* dc, std::int32_t index);
  static OverlaySprite& ClearOverlaySprite(OverlaySprite& sprite);
  void AddOverlay1(OverlaySprite* array, std::int32_t count);
  void AddOverlay2(OverlaySprite* array, std::int32_t count);
  void RemoveOverlay(const OverlaySprite* array);
  void DrawOverlays1(LockInfo* dc);
  void DrawOverlays2(LockInfo* dc);
  void DrawOverlay(LockInfo* dc, const OverlaySprite* array, std::int32_t count);
  // ---- End of actors ----
  // The title's choice list, opened in front of every window; the window slot, -1 none. A
  // choice that continues or loads a game writes 1 to *result.
  virtual std::int32_t OpenTitleMenu(std::uint8_t* result);
  // The camp-menu screen, the layer pictures and the picture view.
  virtual void RunSystemMenu();
  virtual void LoadPicture(std::int32_t layer, std::int32_t fileId);
  // Writes the picture into texture surface `layer` as its texels and remembers the file, so
  // that it is loaded again after a surface loss. Only with the 3-D device and layers 0..3.
  void ShowPicture(std::int32_t layer, std::int32_t fileId, const Bitmap& picture);
  virtual void RedrawPictureGrey();
  // Draws the scene once and keeps the view as a still picture for the zoomed frames; an open
  // picture view is replaced.
  void OpenPictureView(std::int32_t drawValue, std::int32_t viewValue, std::int32_t mask);
  // Gives the picture's block back; without an open picture view nothing happens.
  void ClosePictureView();
  // Stretches pictureRect of the view surface (the picture with its grey) over the view.
  void DrawPictureView();
  // The world-map screen: its own frame loop until the cancel key is released, then back to
  // the same field scene.
  virtual void RunWorldMapScreen();

  // ---- Map change, scene creation, scene effects, transitions, fades, ambient sound ----
  // Recorded during a frame; ChangeMap carries it out after the frame's yield point.
  void RequestMapChange(std::int32_t map, std::int32_t entry, std::int32_t kind, bool save);
  void LoadScene(std::int32_t map, std::int32_t entry);
  void EnterScene(std::int32_t map, std::int32_t entry);
  void SceneAfterLoad();
  // Called by the scene loader: the map object by the header's scene kind, initialised and
  // loaded. A kind without a map class is a data error.
  void CreateScene(const std::uint8_t* sceneHeader, const std::uint8_t* entry);
  void LoadCommonChips();
  // The place-name caption of the new scene; the window manager's windows open it.
  virtual void OpenPlaceNameCaption();
  // The credits between two scenes; built with the staff roll.
  virtual void StaffRoll();

  // A full list or a type that makes nothing adds nothing.
  void AddEffect(std::int32_t type, const SceneEffectParams& params);
  void StartEffects();
  void PrepareEffects();
  void DrawEffectsBeforeMap();
  void DrawEffectsAfterMap();
  // True once an effect drew the actors; the map then skips its own actor drawing.
  bool DrawEffectActors(std::int32_t statusValue, std::int32_t statusMask);
  void DrawEffectsAfterActors();
  void DrawEffectsLast();

  // Grey flash of the view from level `from` to `to` (-31..31) in `count` steps.
  void TransitionSlide(std::int32_t from, std::int32_t to, std::int32_t count);
  // To a plain 15-bit colour; the field stays hidden afterwards (SystemFlag bit 2).
  virtual void TransitionOut(std::int32_t kind, std::int32_t colour, std::int32_t rate,
                             std::int32_t cursor);
  // A and B are 512x320 pictures of the view; A is changed when blur is on.
  void RunTransition(std::int32_t kind, Bitmap& a, const Bitmap& b, bool blur, std::int32_t rate,
                     std::int32_t cursor, std::int32_t divisor);
  virtual void RippleTransition(std::int32_t ignored, std::int32_t cursor);

  // A seventeenth source is ignored.
  void AddSeSource(std::int32_t channel, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                   std::int32_t y1, std::int32_t keepRange, std::int32_t zeroRange,
                   std::int32_t maxVolume);
  void ClearSeSources();
  // level 0..256 from the snapshot toward the present channels.
  void FadeAmbientSe(std::int32_t level);

  // The ambient channels as they were before a change; not saved.
  struct AmbientSnapshot {
    bool valid = false;
    std::int32_t se[4] = {-1, -1, -1, -1};
    std::int32_t volume[4] = {65536, 65536, 65536, 65536};
  };
  AmbientSnapshot ambientSnapshot;
  // The full effect list has been reported for this scene.
  bool effectListFullReported = false;
  // The scene file LoadScene is reading, for CreateScene's data error; -1 outside a load.
  std::int32_t loadingSceneFile = -1;

  // ---- The record ----
  bool menuRequest = false;
  bool menuPageRequest[3] = {};
  bool staffRollRequest = false;
  void* modeMark = nullptr;
  void* sceneMark = nullptr;
  GameState* state = nullptr;
  std::uint32_t mode = 0;
  std::int32_t pointerCursor = 0;
  std::int32_t glideActor = -1;
  std::int32_t placeNameMode = 0;
  std::int32_t actorCount = 0;
  // Entries of the installed actor table and draw list: the state's own 128, or a battle's larger
  // table.
  std::int32_t actorTableSize = kMaxActors;
  std::int32_t backgroundPicture = -1;
  std::uint32_t mapEffectFlags = 0;
  std::uint32_t sceneKind = 0;
  std::uint32_t frameCounterA = 0;
  std::uint32_t frameCounterB = 0;
  // While non-zero, the battle's frames leave frame counter B standing (the effects timed on it
  // hold still).
  std::int32_t frameCounterBFreeze = 0;
  ChipSet* commonChips = nullptr;
  ChipSet* actorChips = nullptr;
  ChipSet* systemChips = nullptr;
  ChipSet* markChips = nullptr;
  Actor** actors = nullptr;
  Actor** drawList = nullptr;
  std::int32_t overlayCounts1[kOverlaySlots] = {};
  OverlaySprite* overlayLists1[kOverlaySlots] = {};
  std::int32_t overlayCounts2[kOverlaySlots] = {};
  OverlaySprite* overlayLists2[kOverlaySlots] = {};
  std::uint16_t coverColours[64][80] = {};
  std::uint8_t coverWeights[64][80] = {};
  std::int32_t glideOrigin[2] = {};
  std::int32_t hotActor = -1;
  StatusPanel* statusPanel = nullptr;
  SceneData* sceneData = nullptr;
  ScriptEngine* scriptEngine = nullptr;
  Map* scene = nullptr;
  WindowManager* windowManager = nullptr;
  WorldMapView* worldMap = nullptr;
  SceneEffect* effects[kMaxSceneEffects] = {};
  std::int32_t effectCount = 0;
  std::int32_t pendingMap = -1;
  std::int32_t pendingEntry = -1;
  std::int32_t pendingKind = -1;
  bool pendingSave = false;
  std::int32_t pendingLoadSlot = -1;
  // The seven data tables with their lookups.
  DataTables tables;
  std::int32_t layerPictures[4] = {-1, -1, -1, -1};
  void* pictureViewMark = nullptr;
  // The arena bottom just past the picture's block.
  void* pictureViewEnd = nullptr;
  Bitmap* pictureView = nullptr;
  std::int32_t pictureGrey = 0;
  std::int32_t pictureGreyShown = -1;
  std::int32_t pictureViewValue = 0;
  std::int32_t pictureViewMask = 0;
  std::int32_t pictureRect[4] = {};
  // While set, the frame shows the field view in one colour (RGB555) instead of the map and its
  // actors; windows and the battle's panels still draw over it.
  std::uint8_t screenFlash = 0;
  std::uint16_t screenFlashColour = 0;
  bool fillMode = false;
  std::uint16_t fillColour = 0;
  bool tintOn = false;
  bool multiplyOn = false;
  // 0x00RRGGBB, components 0..31: its bytes blue, green, red are what ChipSet::Tint reads.
  std::uint32_t tint = 0;
  std::uint8_t multiplyBlue = 0;
  std::uint8_t multiplyGreen = 0;
  std::uint8_t multiplyRed = 0;
  SettingsRecord* settings = nullptr;

 private:
  // The chips of the actor and mark sets a tint or a channel multiply changes.
  std::int32_t RecolouredChips() const;

  // What the game replaced while it lives; put back also when construction throws.
  class Installation {
   public:
    Installation();
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

   private:
    Game* instance_;
    GameHooks* hooks_;
    GraphicsHooks* graphicsHooks_;
    DataTables* tables_;
    // Text seams: the glyph colour chips and the text inserts.
    std::span<const SpriteChip> glyphColourChips_;
    TextInserts* textInserts_;
    // The one window manager, which the game makes in its arena.
    WindowManager* windowManager_;
    // The shop command opens the game's shop window.
    ShopWindowOpener shopWindowOpener_;
  };
  Installation installation_;

  // What the drawing room asks of the game: its clock, its actors, the scene's placement.
  class Graphics final : public GraphicsHooks {
   public:
    explicit Graphics(Game& game) : game_(game) {}
    std::uint32_t FrameCounterA() const override;
    std::int32_t ActorCount() const override;
    bool MapToScreen(std::int32_t x, std::int32_t y, POINT* out) const override;
    void DrawActor(LockInfo* target, Actor* actor) override;

   private:
    Game& game_;
  };
  Graphics graphics_{*this};
};
