/*
 * Gives tests a way into the in-process screen's record, and archives on disk: constructing
 * TestArchives redirects the global data folder and archive hooks, Write fills that folder and
 * loads its tables, and destruction clears both globals.
 */
#include "tests/game/core/graphics/graphics_fixture.h"

#include <stdexcept>

#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/surface_store.h"
#include "game/core/data/archive.h"
#include "host/messages.h"
#include "tools/archive/archive_writer.h"

namespace graphicstest {

void DiscardMessages() {
  host::Message message;
  while (host::PeekMessage(message, true)) {
  }
}

void SimulateDisplayChange(ScreenRecord* screen) { screen::SimulateDisplayChange(screen); }

std::uint32_t TextureHandleOf(const ScreenRecord* screen, int n) {
  return screen->textureHandles[n];
}

TestArchives::TestArchives() {
  DataFolder = temp_.Path() + "/Lib";
  SetArchiveHooks({.feed = nullptr, .wait = [](std::uint32_t) {
                     throw std::runtime_error("an archive read was retried");
                   }});
}

TestArchives::~TestArchives() {
  // temp_ is destroyed after this body, so the globals let go of the folder first.
  SetArchiveHooks({});
  DataFolder.clear();
}

void TestArchives::Write(const std::map<FileId, Bytes>& entries) {
  std::map<FileId, qrvtools::ArchiveEntry> packed;
  for (const auto& [id, bytes] : entries) packed[id] = qrvtools::ArchiveEntry::Packed(bytes);
  qrvtools::WriteDataFolder(DataFolder, packed);
  // A failed ASSERT returns from Write alone; the calling test runs on unless it checks for fatal
  // failures.
  ASSERT_TRUE(LoadArchiveTables());
}

}  // namespace graphicstest
