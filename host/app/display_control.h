// What the host does to the main window: apply a display mode, and follow the
// resize rule on every resize.
#pragma once

#include "app/display_mode.h"
#include "app/state_files.h"
#include "shell.h"

namespace zorvan::host {

// Full screen, or windowed at the saved size; then tells the pages. Does
// nothing (and tells nobody) when there is no main window. False then.
bool applyDisplayMode(Shell& shell, const HostFolder& folder, DisplayMode mode);

// Holds a windowed main window at 16:10 and saves its size once it has that shape.
void followResizeRule(Window& window, const HostFolder& folder);

// A second start brings the running window forward.
void bringMainWindowForward(Shell& shell);

}  // namespace zorvan::host
