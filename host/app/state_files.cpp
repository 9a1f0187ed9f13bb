/*
 * Turns the two small JSON state files into checked values and back. HostFolder reads a file whole
 * and hands its text to a parser, which answers any missing, malformed or out-of-range content
 * with fullscreen or with no size. The parsers take plain text and touch no disk.
 */
#include "app/state_files.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/whole_file.h"

namespace zorvan::host {
namespace {

using nlohmann::json;

std::optional<json> parseObject(std::string_view text) {
    // With exceptions off, broken JSON yields a discarded value, which is not an object and so
    // falls out at the next test.
    json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!value.is_object()) return std::nullopt;
    return value;
}

std::optional<double> sideOf(const json& object, const char* key) {
    auto found = object.find(key);
    // The type is tested first because get<double>() throws on a string or null.
    if (found == object.end() || !found->is_number()) return std::nullopt;
    double side = found->get<double>();
    if (!std::isfinite(side)) return std::nullopt;
    return side;
}

}  // namespace

DisplayMode parseDisplayModeFile(std::string_view text) {
    std::optional<json> object = parseObject(text);
    if (!object) return DisplayMode::Fullscreen;
    auto mode = object->find("mode");
    if (mode == object->end() || !mode->is_string()) return DisplayMode::Fullscreen;
    // get_ref would throw on another type, hence the is_string test above.
    return normaliseDisplayMode(mode->get_ref<const std::string&>());
}

std::optional<Size> parseWindowSizeFile(std::string_view text) {
    std::optional<json> object = parseObject(text);
    if (!object) return std::nullopt;
    std::optional<double> w = sideOf(*object, "w");
    std::optional<double> h = sideOf(*object, "h");
    // Both sides must be present: {"w":1280} alone gives no size.
    if (!w || !h) return std::nullopt;
    // The bounds are inclusive: 1024 by 640 is accepted, 1023 by 640 is not.
    if (*w < kMinInnerSize.width || *h < kMinInnerSize.height) return std::nullopt;
    if (*w > kMaxSavedSide || *h > kMaxSavedSide) return std::nullopt;
    return Size{*w, *h};
}

DisplayMode HostFolder::readDisplayMode() const {
    std::optional<std::string> text = read(kDisplayModeFile);
    return text ? parseDisplayModeFile(*text) : DisplayMode::Fullscreen;
}

void HostFolder::writeDisplayMode(DisplayMode mode) const {
    write(kDisplayModeFile, json{{"mode", displayModeWord(mode)}}.dump());
}

std::optional<Size> HostFolder::readWindowSize() const {
    std::optional<std::string> text = read(kWindowSizeFile);
    return text ? parseWindowSizeFile(*text) : std::nullopt;
}

void HostFolder::writeWindowSize(Size size) const {
    // ordered: the file lists w before h
    nlohmann::ordered_json line;
    // llround takes halves away from zero, so 1280.5 by 800 is written as {"w":1281,"h":800}.
    line["w"] = std::llround(size.width);
    line["h"] = std::llround(size.height);
    write(kWindowSizeFile, line.dump());
}

std::optional<std::string> HostFolder::read(const char* name) const {
    return readWholeFile(folder_ / name);
}

void HostFolder::write(const char* name, const std::string& line) const {
    replaceWholeFile(folder_ / name, line);  // failures are ignored: the mode still applies
}

}  // namespace zorvan::host
