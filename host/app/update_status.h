// The updater's shared state: the pending update, the downloaded package and
// the status record, each behind its own lock. No operation holds two locks;
// a status change copies the record under its lock and is announced after.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::host {

struct UpdateStatus {
    std::string state = "none";
    std::string version;
    std::string currentVersion;
    std::string notes;
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
    std::string error;
};

// All seven members, in the record's order.
nlohmann::ordered_json toJson(const UpdateStatus& status);

// An offer found by the update check: what is offered, and where its
// package and the package's signature are.
struct PendingUpdate {
    std::string version;
    std::string notes;
    std::string url;
    std::string signature;
    std::optional<std::uint64_t> size;  // when the release states it
};

class UpdaterState {
  public:
    UpdateStatus status() const;
    // Changes the record under its lock and returns a copy of the result.
    UpdateStatus changeStatus(const std::function<void(UpdateStatus&)>& change);

    std::optional<PendingUpdate> pendingUpdate() const;
    void setPendingUpdate(PendingUpdate update);

    // The package is consumed by whoever takes it.
    std::optional<std::vector<std::uint8_t>> takePackage();
    void storePackage(std::vector<std::uint8_t> bytes);

  private:
    mutable std::mutex pendingLock_;
    std::optional<PendingUpdate> pending_;
    std::mutex packageLock_;
    std::optional<std::vector<std::uint8_t>> package_;
    mutable std::mutex statusLock_;
    UpdateStatus status_;
};

}  // namespace zorvan::host
