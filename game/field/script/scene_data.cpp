#include "game/field/script/scene_data.h"

// No scene file can be read yet, so there is no scene to rebuild.
void SceneData::Reload() {}
