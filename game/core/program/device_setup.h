#pragma once

// The pass's devices over the bound plug-in tables. Window thread.

// Both throw Exception (code 0) with the text to show.
void LoadPlugins();
void InitDevices();
// Frees what exists, in the fixed order; safe with any subset. The script extension stays.
void FreeDevices();
