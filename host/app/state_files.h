// The host folder and its two state files: the saved display mode and the
// saved window size. Reading never fails (a bad file gives the default);
// writing failures are ignored, because the window works without them.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/display_mode.h"
#include "app/window_geometry.h"

namespace zorvan::host {

inline constexpr const char* kDisplayModeFile = "display-mode.json";
inline constexpr const char* kWindowSizeFile = "window-size.json";

// A saved size is trusted only inside these bounds (logical pixels); the upper
// one keeps a hand-edited file from asking for a window no display can hold.
inline constexpr Size kMinInnerSize{1024, 640};
inline constexpr double kMaxSavedSide = 16384;

DisplayMode parseDisplayModeFile(std::string_view text);
std::optional<Size> parseWindowSizeFile(std::string_view text);

class HostFolder {
  public:
    explicit HostFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& path() const { return folder_; }

    DisplayMode readDisplayMode() const;
    void writeDisplayMode(DisplayMode mode) const;
    std::optional<Size> readWindowSize() const;
    // Rounds each side to the nearest whole number.
    void writeWindowSize(Size size) const;

  private:
    std::optional<std::string> read(const char* name) const;
    void write(const char* name, const std::string& line) const;

    std::filesystem::path folder_;
};

}  // namespace zorvan::host
