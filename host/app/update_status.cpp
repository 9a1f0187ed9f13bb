/*
 * Guards the updater's data for use from several threads. Reads hand out copies and the package is
 * moved out, so a caller never holds a reference into locked state.
 */
#include "app/update_status.h"

namespace zorvan::host {

nlohmann::ordered_json toJson(const UpdateStatus& status) {
    nlohmann::ordered_json record;
    // ordered_json keeps insertion order, so these lines fix the order of the output.
    record["state"] = status.state;
    record["version"] = status.version;
    record["currentVersion"] = status.currentVersion;
    record["notes"] = status.notes;
    record["downloaded"] = status.downloaded;
    record["total"] = status.total;
    record["error"] = status.error;
    return record;
}

UpdateStatus UpdaterState::status() const {
    std::lock_guard<std::mutex> hold(statusLock_);
    return status_;
}

UpdateStatus UpdaterState::changeStatus(const std::function<void(UpdateStatus&)>& change) {
    std::lock_guard<std::mutex> hold(statusLock_);
    // The callback runs with the lock held and must not call status() or changeStatus(), since a
    // std::mutex cannot be locked twice by one thread.
    change(status_);
    return status_;
}

std::optional<PendingUpdate> UpdaterState::pendingUpdate() const {
    std::lock_guard<std::mutex> hold(pendingLock_);
    return pending_;
}

void UpdaterState::setPendingUpdate(PendingUpdate update) {
    std::lock_guard<std::mutex> hold(pendingLock_);
    pending_ = std::move(update);
}

std::optional<std::vector<std::uint8_t>> UpdaterState::takePackage() {
    std::lock_guard<std::mutex> hold(packageLock_);
    std::optional<std::vector<std::uint8_t>> taken = std::move(package_);
    // Moving from an optional leaves it engaged with an emptied vector; the reset makes the next
    // taker get nullopt.
    package_.reset();
    return taken;
}

void UpdaterState::storePackage(std::vector<std::uint8_t> bytes) {
    std::lock_guard<std::mutex> hold(packageLock_);
    package_ = std::move(bytes);
}

}  // namespace zorvan::host
