/*
 * Decides how the main window opens and what follows a resize. Both functions only compute: they
 * return a plan or a decision and leave acting on it to the caller.
 */
#include "app/window_rules.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace zorvan::host {

WindowPlan describeMainWindow(const HostEnvironment& env, const HostFolder& folder,
                              std::string pageScript) {
    WindowPlan plan;
    plan.label = kMainWindowLabel;
    plan.page = kMainPage;
    plan.title = env.title;
    plan.minInnerSize = kMinInnerSize;
    plan.pageScript = std::move(pageScript);
    plan.webDataFolder = folder.path() / "webview";
    if (env.multiInstance) {
        // side-by-side clients: always a small window, whatever the saved files say
        plan.innerSize = kMultiInstanceInnerSize;
        plan.fullscreen = false;
        plan.position = env.windowPosition;
        if (env.webDataFolder) plan.webDataFolder = *env.webDataFolder;
    } else {
        plan.fullscreen = folder.readDisplayMode() == DisplayMode::Fullscreen;
        // A missing or rejected size file gives the default of 1280 by 800.
        plan.innerSize = folder.readWindowSize().value_or(kDefaultInnerSize);
    }
    return plan;
}

ResizeDecision decideResize(const WindowFacts& facts) {
    // A failed query counts as "no" here, while a missing width or height below ends in Nothing.
    if (facts.fullscreen.value_or(false) || facts.maximized.value_or(false)) return {};
    if (!facts.physicalWidth || !facts.physicalHeight) return {};
    const double width = *facts.physicalWidth;
    const double height = *facts.physicalHeight;

    constexpr double kMaxU32 = std::numeric_limits<std::uint32_t>::max();
    // The width leads and the height follows: 1600 wide gives 1000, so 1600 by 900 is corrected to
    // 1600 by 1000.
    const double target = std::min(std::round(width / kWindowAspect), kMaxU32);

    // one pixel of difference is rounding, not a wrong shape
    if (target != 0 && std::abs(target - height) >= 2) {
        return {ResizeDecision::Kind::Correct, width, target};
    }
    const double scale = facts.scaleFactor.value_or(1.0);
    // Written this way round so that NaN is refused along with zero and negative scales.
    if (!(scale > 0)) return {};
    // Saves the target height, not the measured one: 1600 by 999 at scale 1.25 is saved as 1280 by
    // 800.
    return {ResizeDecision::Kind::Save, std::round(width / scale), std::round(target / scale)};
}

}  // namespace zorvan::host
