#pragma once

// Writes the back buffer to the next free Bmp/CaptureNNN.bmp (window thread, on the release of
// PrintScreen).
void CaptureScreen();
