#pragma once

// One frame of the field or the world map on the game object: updates in their fixed order,
// then (when `draw` is set) the view, the windows and the present, the yield point and the map
// change asked for during the frame. A present that came late clears `draw`, so the next frame
// only updates; the frame after it draws again.
void FrameStep(bool& draw);
