#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/field/script/scene_file.h"

class Game;

// The field's scene loader: reads the scene file and its three companion script files into the
// arena, has the game build the map, places the leader and the actors, records the scene's
// numbers in the live state and runs the entry's set-up scripts. Made in the arena by the
// field mode; never deleted. The members the game object calls are virtual so its tests record
// them.
//
// A malformed scene file is a data error of that file; the arena goes back to where the load
// began and nothing outside the file is read.
class SceneData {
 public:
  SceneData() = default;
  SceneData(const SceneData&) = delete;
  SceneData& operator=(const SceneData&) = delete;

  // Builds the scene again from the live state's scene file and entry, around the saved
  // actors.
  virtual void Reload();
  // Reads scene file `fileId` and builds the scene at entry `entry`.
  virtual void Load(std::int32_t fileId, std::int32_t entry);
  virtual void RunInitScript();
  virtual void RunEntryScript();
  // The script of the scene being left.
  virtual void RunAbortScript();
  // The loaded scene file's first byte, which script offsets count from; null without one.
  virtual const std::uint8_t* SceneFile();

  // Bytes from the scene file's first byte to the end of the last companion: the code region.
  std::size_t CodeSize() const { return codeSize_; }
  // Companion i (0: 0x1025, 1: 0x1026, 2: 0x2169) as an offset from the scene file; -1 none.
  std::int32_t CompanionOffset(int i) const;
  // The entry record `index` (26 bytes); null when the file has no such entry.
  const std::uint8_t* GetEntry(std::int32_t index) const;
  // The record of the live state's EntryNo; all zero without one.
  SceneEntry CurrentEntry() const;
  // String n of the string table; empty without a scene file or past the table's end.
  std::string_view GetString(std::int32_t n) const;
  const SceneFileView& View() const { return view_; }
  const std::uint8_t* TriggerList() const { return triggerList_; }
  const std::uint8_t* ZoneList() const { return zoneList_; }

 protected:
  ~SceneData() = default;

 private:
  // Reads the four files behind each other at the arena bottom and checks the scene file with
  // `entry`; throws the scene's data error.
  void ReadFiles(std::int32_t fileId, std::int32_t entry);
  void LoadLists(Game& game, const SceneEntry& entry);
  void Forget();

  const std::uint8_t* sceneFile_ = nullptr;
  std::size_t codeSize_ = 0;
  const std::uint8_t* companions_[3] = {};
  const std::uint8_t* triggerList_ = nullptr;
  const std::uint8_t* zoneList_ = nullptr;
  SceneFileView view_;
};

// Whether `entry` is an entry of scene file `fileId` that the loader accepts; a file that
// cannot be read is no error here (loading it is).
bool IsSceneFileEntry(std::int32_t fileId, std::int32_t entry);
