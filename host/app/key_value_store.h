// A small persistent key-value store kept as one JSON file in the host folder.
// The page does not use it; it is there for the host's own settings.
#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zorvan::host {

class KeyValueStore {
  public:
    explicit KeyValueStore(std::filesystem::path file);

    std::optional<nlohmann::json> get(const std::string& key) const;
    // Both write the file at once; a failed write keeps the value in memory.
    void set(const std::string& key, nlohmann::json value);
    void erase(const std::string& key);

  private:
    void save() const;

    std::filesystem::path file_;
    mutable std::mutex lock_;
    nlohmann::json entries_ = nlohmann::json::object();
};

}  // namespace zorvan::host
