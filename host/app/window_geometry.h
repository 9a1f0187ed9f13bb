// Sizes and positions the host passes between its rules and the shell.
#pragma once

namespace zorvan::host {

struct Size {
    double width = 0;
    double height = 0;
};

struct Position {
    double x = 0;
    double y = 0;
};

// Logical pixels are the system's device-independent unit; physical pixels are
// logical pixels times the window's scale factor.
enum class Pixels { Logical, Physical };

}  // namespace zorvan::host
