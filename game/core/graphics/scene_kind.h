#pragma once

// The kind of the current scene, as the game object keeps it. Until the game object exists
// there is no scene and the answer is 0; the game object installs its own source.
using SceneKindSource = int (*)();

int CurrentSceneKind();

// Installs `source` (null: answer 0) and returns the previous one.
SceneKindSource SetSceneKindSource(SceneKindSource source);
