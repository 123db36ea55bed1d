#include "game/field/script/scene_data.h"

// No scene file can be read yet, so there is no scene to rebuild.
void SceneData::Reload() {}

void SceneData::Load(std::int32_t, std::int32_t) {}

void SceneData::RunInitScript() {}

void SceneData::RunEntryScript() {}

void SceneData::RunAbortScript() {}

const std::uint8_t* SceneData::SceneFile() { return nullptr; }
