/*
 * Starts the settings tool by handing the arguments to qrvconf::WinMain.
 */
#include "settings/settings_main.h"

int main(int argc, char** argv) { return qrvconf::WinMain(argc, argv); }
