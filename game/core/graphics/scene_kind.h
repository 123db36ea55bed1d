#pragma once

// The kind of the current scene, as the installed game hooks report it; 0 without any (no
// scene exists before the game object).
int CurrentSceneKind();

// Kinds 1 and 3 compose their tiles from RGB555 chips with alpha 0..255, so every sprite sheet
// of those scenes stays unprepared.
constexpr bool SceneComposesIn555(int kind) { return kind == 1 || kind == 3; }
