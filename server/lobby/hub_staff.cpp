// The staff roster as every socket sees it. `zorvan-server admin grant` runs
// in another process, so the roster is read again every few seconds and a
// change goes out to everyone.
#include "lobby/hub.h"
#include "log.h"

namespace zorvan::server {
namespace {

constexpr auto kStaffRereadEvery = std::chrono::seconds(10);

}  // namespace

Json Hub::staffMessage(const std::vector<std::pair<std::string, StaffRole>>& roster) const {
    Json admins = Json::array(), supers = Json::array();
    for (const auto& [name, role] : roster) {
        (role == StaffRole::super ? supers : admins).push_back(name);
    }
    return Json{{"type", "staff"}, {"admins", admins}, {"supers", supers}};
}

void Hub::startStaffWatch() {
    rereadStaff();
}

void Hub::rereadStaff() {
    using Roster = std::vector<std::pair<std::string, StaffRole>>;
    auto roster = std::make_shared<std::optional<Roster>>();
    thread_.blocking([this, roster] { *roster = store_.staffRoster(); },
                     [this, roster] {
                         if (stopped_) return;
                         if (*roster && **roster != roster_) applyRoster(std::move(**roster));
                         thread_.after(kStaffRereadEvery, [this] {
                             if (!stopped_) rereadStaff();
                         });
                     });
}

void Hub::applyRoster(std::vector<std::pair<std::string, StaffRole>> roster) {
    roster_ = std::move(roster);
    for (auto& [id, m] : members_) {
        if (!m.joined) continue;
        m.staff = StaffRole::none;
        for (const auto& [name, role] : roster_) {
            if (name == m.name) m.staff = role;
        }
    }
    logLine("lobby", "staff roster changed: " + std::to_string(roster_.size()) + " member(s)");
    sendToJoined(staffMessage(roster_));
    usersChanged();
}

}  // namespace zorvan::server
