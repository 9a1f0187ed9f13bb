// The main window's rules: how it is described at start-up, and the resize
// rule that holds a windowed window at 16:10 and remembers its size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/environment.h"
#include "app/state_files.h"
#include "app/window_plan.h"

namespace zorvan::host {

inline constexpr const char* kMainWindowLabel = "main";
inline constexpr const char* kMainPage = "zorvan.html";
inline constexpr Size kDefaultInnerSize{1280, 800};
inline constexpr Size kMultiInstanceInnerSize{1024, 640};
inline constexpr double kWindowAspect = 1.6;

WindowPlan describeMainWindow(const HostEnvironment& env, const HostFolder& folder,
                              std::string pageScript);

// What the platform could tell about the window when it was resized; a
// nullopt is a query that failed.
struct WindowFacts {
    std::optional<bool> fullscreen;
    std::optional<bool> maximized;
    std::optional<std::uint32_t> physicalWidth;
    std::optional<std::uint32_t> physicalHeight;
    std::optional<double> scaleFactor;
};

struct ResizeDecision {
    enum class Kind { Nothing, Correct, Save } kind = Kind::Nothing;
    // Correct: the new inner size in physical pixels.
    // Save: the size to remember, in logical pixels (already rounded).
    double width = 0;
    double height = 0;
};

ResizeDecision decideResize(const WindowFacts& facts);

}  // namespace zorvan::host
