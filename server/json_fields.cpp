/*
 * Parses text into a JSON object and reads single fields from it by type. Each accessor first
 * checks that it was given an object, so callers may pass array elements of any kind, and a field
 * of the wrong type reads like a missing one.
 */
#include "json_fields.h"

#include <climits>
#include <cmath>

namespace zorvan::server {

std::optional<Json> parseObject(std::string_view text) {
    // The final false turns exceptions off: bad input gives a discarded value, tested next.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::optional<std::string> textField(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get_ref<const std::string&>();
}

std::optional<bool> boolField(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

std::optional<long long> integerField(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_number_unsigned()) {
        const auto value = it->get<unsigned long long>();
        if (value > static_cast<unsigned long long>(LLONG_MAX)) return std::nullopt;
        return static_cast<long long>(value);
    }
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // Whole-valued floats are accepted: 5.0 reads as 5, while 5.5 is absent. The 9e15 bound
        // stays below 2^53, where doubles still represent every integer exactly.
        if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 9e15) {
            return std::nullopt;
        }
        return static_cast<long long>(value);
    }
    return std::nullopt;
}

std::string toText(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zorvan::server
