/*
 * Carries display choices and resize events over to the main window. Applying a mode reads the
 * saved size from the host folder, and the resize rule writes it there, so the two share that
 * stored value and its unit.
 */
#include "app/display_control.h"

#include <cmath>
#include <limits>

#include "app/window_rules.h"

namespace zorvan::host {
namespace {

// Unusable sides become nullopt. The cap comes before the cast because converting a double beyond
// the 32-bit range is undefined; 1279.6 becomes 1280.
std::optional<std::uint32_t> wholePixels(double side) {
    if (!std::isfinite(side) || side < 0) return std::nullopt;
    return static_cast<std::uint32_t>(
        std::min(std::round(side), double(std::numeric_limits<std::uint32_t>::max())));
}

}  // namespace

bool applyDisplayMode(Shell& shell, const HostFolder& folder, DisplayMode mode) {
    Window* window = shell.findWindow(kMainWindowLabel);
    if (window == nullptr) return false;
    // each step is tried even when the one before it failed
    const bool fullscreen = mode == DisplayMode::Fullscreen;
    window->setFullscreen(fullscreen);
    // Full screen and maximized states are left before the size is set, since the saved size is
    // meant for a plain window. Without a saved size the window keeps the one it has.
    if (!fullscreen) {
        window->unmaximize();
        if (std::optional<Size> saved = folder.readWindowSize()) {
            window->setInnerSize(*saved, Pixels::Logical);
        }
    }
    shell.emit("fullscreen-changed", fullscreen);
    return true;
}

void followResizeRule(Window& window, const HostFolder& folder) {
    WindowFacts facts;
    facts.fullscreen = window.isFullscreen();
    facts.maximized = window.isMaximized();
    if (std::optional<Size> inner = window.innerSize()) {
        facts.physicalWidth = wholePixels(inner->width);
        facts.physicalHeight = wholePixels(inner->height);
    }
    facts.scaleFactor = window.scaleFactor();

    ResizeDecision decision = decideResize(facts);
    switch (decision.kind) {
        case ResizeDecision::Kind::Correct:
            // the resize this causes comes back through the rule and is saved then
            window.setInnerSize({decision.width, decision.height}, Pixels::Physical);
            break;
        case ResizeDecision::Kind::Save:
            // applyDisplayMode sets this stored size as logical pixels, so a Save decision must
            // carry logical units, unlike Correct above, which is physical.
            folder.writeWindowSize({decision.width, decision.height});
            break;
        case ResizeDecision::Kind::Nothing:
            break;
    }
}

void bringMainWindowForward(Shell& shell) {
    if (Window* window = shell.findWindow(kMainWindowLabel)) {
        window->unminimize();
        window->focus();
    }
}

}  // namespace zorvan::host
