#pragma once

// The kind of the current scene, as the installed game hooks report it; 0 without any (no
// scene exists before the game object).
int CurrentSceneKind();
