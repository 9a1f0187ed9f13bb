/*
 * Runs the update from check to download to install, recording progress in the shared UpdaterState
 * and announcing it to the shell. The check leaves a pending update there and moves the status to
 * "available"; the download is accepted only from that status, verifies the package and stores it
 * as "ready"; the install verifies it again and restarts. Background steps run on threads kept in
 * tasks_ under tasksLock_ and joined on destruction. Data is stored before the status that
 * announces it, because the next step may start on another thread at once.
 */
#include "updater/updater.h"

#include <chrono>
#include <iostream>

#include "updater/minisign.h"
#include "updater/release_manifest.h"

namespace zorvan::host::updater {

// The shell, state and fetcher are held by reference and must outlive the updater.
Updater::Updater(Shell& shell, UpdaterState& state, Fetcher& fetcher, UpdaterConfig config)
    : shell_(shell), state_(state), fetcher_(fetcher), config_(std::move(config)) {}

// The threads use this object, so they must end before its members go. They are joined outside the
// lock, so that a step needing tasksLock_ cannot deadlock with the join. No new request may arrive
// once destruction has begun, as its thread would miss this join.
Updater::~Updater() {
    std::vector<std::thread> tasks;
    {
        std::lock_guard<std::mutex> hold(tasksLock_);
        tasks.swap(tasks_);
    }
    for (std::thread& task : tasks) {
        if (task.joinable()) task.join();
    }
}

// Finished threads stay in tasks_ until the destructor joins them.
void Updater::spawn(void (Updater::*step)()) {
    std::lock_guard<std::mutex> hold(tasksLock_);
    tasks_.emplace_back([this, step] { (this->*step)(); });
}

void Updater::announce(const UpdateStatus& status) {
    shell_.emit("update-status", toJson(status));
}

// Reports one failure three ways: to the error log, in the status that can be read later, and as
// an event of its own.
void Updater::fail(const std::string& message) {
    std::cerr << "[updater] " << message << "\n";
    announce(state_.changeStatus([&](UpdateStatus& status) {
        status.state = "failed";
        status.error = message;
    }));
    shell_.emit("updater-failed", message);
}

void Updater::startCheck() {
    // Set before the thread starts; otherwise a quick check could have its result overwritten by
    // "checking".
    announce(state_.changeStatus([](UpdateStatus& status) { status.state = "checking"; }));
    spawn(&Updater::check);
}

void Updater::check() {
    FetchResult fetched = fetcher_.fetch(config_.endpoint, kMaxManifestBytes, {});
    if (!fetched.ok) return fail("update check: " + fetched.error);
    std::string error;
    std::optional<ReleaseManifest> manifest = parseReleaseManifest(
        std::string_view(reinterpret_cast<const char*>(fetched.body.data()), fetched.body.size()),
        error);
    if (!manifest) return fail("update check: " + error);
    auto entry = manifest->platforms.find(config_.platform);
    if (entry == manifest->platforms.end()) {
        return fail("update check: the release has no package for " + config_.platform);
    }
    std::optional<Version> running = parseVersion(config_.currentVersion);
    if (!running) {
        return fail("update check: this build's version \"" + config_.currentVersion +
                    "\" is not a semantic version");
    }
    // The dereference relies on parseReleaseManifest having refused versions that do not parse. An
    // equal or older release counts as no update, so 1.4.0 is not offered 1.4.0-rc.1.
    if (compareVersions(*parseVersion(manifest->version), *running) <= 0) {
        announce(state_.changeStatus([](UpdateStatus& status) { status.state = "none"; }));
        return;
    }
    PendingUpdate pending;
    pending.version = manifest->version;
    pending.notes = manifest->notes;
    pending.url = entry->second.url;
    pending.signature = entry->second.signature;
    pending.size = entry->second.size;
    // Must come before "available": from that moment a download may start, and it reads the
    // pending update.
    state_.setPendingUpdate(pending);
    announce(state_.changeStatus([&](UpdateStatus& status) {
        status.state = "available";
        status.version = pending.version;
        status.currentVersion = config_.currentVersion;
        status.notes = pending.notes;
    }));
}

void Updater::requestDownload() {
    bool claimed = false;
    UpdateStatus after = state_.changeStatus([&](UpdateStatus& status) {
        // From another status the request is dropped without an answer. After a failed download,
        // that holds until a new check finds an update.
        if (status.state != "available") return;
        status.state = "downloading";
        status.downloaded = 0;
        claimed = true;
    });
    if (!claimed) return;
    announce(after);
    spawn(&Updater::download);
}

void Updater::download() {
    std::optional<PendingUpdate> pending = state_.pendingUpdate();
    if (!pending) return fail("download: no update is pending");
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastReport = Clock::now();
    // The stated size, when there is one, is a tighter limit than the general maximum.
    const std::uint64_t limit = pending->size.value_or(kMaxPackageBytes);
    FetchResult fetched =
        fetcher_.fetch(pending->url, limit, [&](std::uint64_t received, std::uint64_t announced) {
            // The state takes every progress call, but the shell hears of it only when 250 ms have
            // passed since the last report, or since the start for the first one.
            UpdateStatus now = state_.changeStatus([&](UpdateStatus& status) {
                status.downloaded = received;
                status.total = announced;
            });
            if (Clock::now() - lastReport >= std::chrono::milliseconds(kProgressIntervalMs)) {
                lastReport = Clock::now();
                announce(now);
            }
        });
    if (!fetched.ok) return fail("download: " + fetched.error);
    if (pending->size && fetched.body.size() != *pending->size) {
        return fail("download: the package is " + std::to_string(fetched.body.size()) +
                    " bytes, the release states " + std::to_string(*pending->size));
    }
    // checked before it is kept: a package that fails is dropped here
    std::string error;
    if (!verifyPackage(config_.publicKey, pending->signature, fetched.body, error)) {
        return fail("download: " + error);
    }
    // Read before the move below, which leaves the body without its bytes.
    const std::uint64_t size = fetched.body.size();
    state_.storePackage(std::move(fetched.body));
    announce(state_.changeStatus([&](UpdateStatus& status) {
        status.state = "ready";
        status.downloaded = size;
        status.total = size;
    }));
}

std::string Updater::install() {
    std::optional<PendingUpdate> pending = state_.pendingUpdate();
    // These two early returns leave the status as it is, since nothing has failed yet; only a
    // failed verification or installation goes through fail().
    if (!pending) return "no update available";
    std::optional<std::vector<std::uint8_t>> package = state_.takePackage();
    if (!package) return "update not downloaded";
    std::string error;
    // The package is verified again right before use, and the order of the two calls matters:
    // installUpdate is not reached when the signature fails. Either one leaves its reason in
    // error.
    if (!verifyPackage(config_.publicKey, pending->signature, *package, error) ||
        !shell_.installUpdate(*package, error)) {
        const std::string message = "install: " + error;
        fail(message);
        return message;
    }
    shell_.restart();
    return {};
}

void Updater::requestInstall(CommandReply reply) {
    // unpacking and writing the program is disk work: off the interface thread
    std::lock_guard<std::mutex> hold(tasksLock_);
    // Not started through spawn, which takes a step without arguments, while this one has to carry
    // its own copy of the reply.
    tasks_.emplace_back([this, reply] {
        std::string error = install();
        if (!error.empty()) reply.fail(error);
    });
}

}  // namespace zorvan::host::updater
