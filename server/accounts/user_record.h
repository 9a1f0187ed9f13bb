// The current-user record as clients read it.
#pragma once

#include "json_fields.h"
#include "store/store.h"

namespace zorvan::server {

// isAdmin is true for every staff role other than none, and avatarId is null rather than left out
// when the account has none.
inline Json userRecord(const Account& account) {
    return Json{{"id", account.id},
                {"name", account.name},
                {"email", account.email},
                {"rating", account.rating},
                {"isAdmin", account.staff != StaffRole::none},
                {"avatarId", account.avatarId ? Json(*account.avatarId) : Json(nullptr)}};
}

}  // namespace zorvan::server
