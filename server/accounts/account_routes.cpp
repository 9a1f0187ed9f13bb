// The account endpoints: register, verify, log in and out, passwords, delete,
// avatar, and who am I.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "accounts/account_rules.h"
#include "accounts/hash_queue.h"
#include "accounts/mailer.h"
#include "accounts/passwords.h"
#include "accounts/user_record.h"
#include "log.h"
#include "net/router.h"
#include "net/static_files.h"
#include "net/url_text.h"
#include "options.h"
#include "security/address_block.h"
#include "security/rate_limiter.h"

namespace zorvan::server {
namespace {

// The mails in mailLink state these lifetimes in words, so a change here needs a change of text
// there.
constexpr std::int64_t kVerifyLifetimeMs = 24LL * 3600 * 1000;
constexpr std::int64_t kResetLifetimeMs = 3600LL * 1000;
// One text for an unknown account, a malformed identifier and a wrong password, so the answer does
// not tell which it was.
const char* kBadLogin = "Wrong name or password.";
const char* kNeedLogin = "Please log in.";

// The lifetime is in seconds. An empty token with a lifetime of 0 makes the browser drop the
// cookie, which is how logout and account deletion clear it.
std::string sessionCookie(const Services& services, const std::string& token, long long maxAge) {
    std::string cookie = std::string(kSessionCookie) + "=" + token +
                         "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" + std::to_string(maxAge);
    // Browsers do not return a Secure cookie over plain http, so logins on a server with an http
    // origin would not hold if it were always set.
    if (services.options.publicOrigin.starts_with("https://")) cookie += "; Secure";
    return cookie;
}

// A field that cannot be read as text becomes empty, so the handlers' checks for empty or
// malformed values cover missing fields too.
std::string field(const Json& body, const char* key) {
    return textField(body, key).value_or("");
}

// Returns the finished refusal when the limit is reached, or nothing when the request may go on.
// The log names the limit but not the key, which may be a mail address.
std::optional<HttpResponse> limited(RouteCall& call, const char* limit, const std::string& key) {
    if (std::optional<int> wait = call.services.limiter.hit(limit, key, call.now())) {
        logLine("limit", std::string(limit) + " reached");
        return tooManyResponse(*wait);
    }
    return std::nullopt;
}

// argon2 runs on the hashing threads: a burst of logins waits there, or is
// turned away, instead of holding the threads everyone else needs
HttpResponse hashingBusy() {
    HttpResponse busy = errorResponse(503, "The server is busy. Try again in a moment.");
    busy.headers.emplace_back("Retry-After", "2");
    return busy;
}

// Nothing is returned both when the hashing queue turns the job away and when hashing yields no
// text; callers answer either with hashingBusy(). The job writes to a local variable, so this
// relies on run() not returning true before the job is done.
std::optional<std::string> hashed(RouteCall& call, const std::string& password) {
    std::string hash;
    if (!call.services.hashing.run(call.clientAddress(), [&] { hash = hashPassword(password); }) ||
        hash.empty()) {
        return std::nullopt;
    }
    return hash;
}

// Answers nothing when the check could not run now.
std::optional<bool> passwordMatches(RouteCall& call, const std::string& hash,
                                    const std::string& password) {
    // The result has three states. Callers must test the optional before the bool inside it, or a
    // busy server would be reported as a wrong password.
    bool matches = false;
    if (!call.services.hashing.run(call.clientAddress(),
                                   [&] { matches = verifyPassword(hash, password); })) {
        return std::nullopt;
    }
    return matches;
}

// The store is given only the token's hash, while the token itself goes out in the mail. What is
// stored is therefore not enough to build a working link.
void mailLink(RouteCall& call, const Account& account, MailPurpose purpose) {
    const std::string token = randomToken();
    const std::int64_t now = call.now();
    call.services.store.createMailToken(
        account.id, purpose, tokenHash(token), now,
        now + (purpose == MailPurpose::verify ? kVerifyLifetimeMs : kResetLifetimeMs));
    const std::string& origin = call.services.options.publicOrigin;
    Mail mail;
    mail.to = account.email;
    // The verification link leads straight to the API route, as opening it is all that is needed.
    // The reset link leads to a page instead, because a new password has to be entered first.
    if (purpose == MailPurpose::verify) {
        mail.subject = "Verify your Zorvan account";
        mail.text = "Hello " + account.name +
                    ",\n\nConfirm this address to finish setting up your Zorvan account:\n\n" +
                    origin + "/api/verify-email?token=" + token +
                    "\n\nThe link works once and expires in 24 hours. If you did not register, "
                    "ignore this mail.\n";
    } else {
        mail.subject = "Reset your Zorvan password";
        mail.text = "Hello " + account.name +
                    ",\n\nChoose a new password for your Zorvan account here:\n\n" + origin +
                    "/reset-password.html?token=" + token +
                    "\n\nThe link works once and expires in one hour. If you did not ask for "
                    "it, ignore this mail; your password stays as it is.\n";
    }
    call.services.mailer.send(std::move(mail));
}

// Shared end of a successful login. The caller must have checked the password and the verification
// already, as nothing is checked here. As with mail tokens, the store receives only the hash.
HttpResponse signedIn(RouteCall& call, const Account& account) {
    const std::string token = randomToken();
    const std::int64_t now = call.now();
    call.services.store.createSession(account.id, tokenHash(token), now, now + kSessionLifetimeMs);
    logLine("account", "login " + account.name);
    HttpResponse response =
        jsonResponse(200, Json{{"token", token}, {"user", userRecord(account)}});
    // Max-Age counts seconds while the session lifetime is in milliseconds, hence the division.
    // The token is also in the body, for clients that do not use the cookie.
    response.headers.emplace_back("Set-Cookie",
                                  sessionCookie(call.services, token, kSessionLifetimeMs / 1000));
    return response;
}

// Having no session is an ordinary answer here: status 200 with an empty object, not a 401, so a
// client can ask before anyone has logged in.
HttpResponse me(RouteCall& call) {
    if (const auto& session = call.session()) {
        return jsonResponse(200, Json{{"user", userRecord(session->account)}});
    }
    return jsonResponse(200, Json::object());
}

// What a registration is answered; the same whether or not the address
// already had an account.
HttpResponse registered(const RouteCall& call) {
    if (call.services.options.requireVerification) {
        return jsonResponse(200, Json{{"message", "Check your email to verify your account."}});
    }
    return jsonResponse(200, Json{{"message", "Account created. You can log in now."}});
}

// The owner of an address that someone tried to register again hears of it
// by mail, with the way back into the account.
void mailAccountExists(RouteCall& call, const std::string& email) {
    std::optional<Account> account = call.services.store.accountByEmail(email);
    // The account may have been deleted between the refused registration and this lookup; then
    // there is nobody to write to.
    if (!account) return;
    Mail mail;
    mail.to = account->email;
    mail.subject = "Someone tried to register with your address";
    mail.text = "Hello " + account->name +
                ",\n\nSomeone, perhaps you, tried to register a new Zorvan account with this "
                "address. It already has an account, named " +
                account->name + ", so no new account was made.\n\nLog in as " + account->name +
                " at " + call.services.options.publicOrigin +
                "/zorvan.html. If you forgot your password, choose \"Forgot password?\" on the "
                "login screen and enter this address: a link to choose a new one will be "
                "mailed to you.\n\nIf it was not you, ignore this mail; your account stays as "
                "it is.\n";
    call.services.mailer.send(std::move(mail));
}

HttpResponse registerAccount(RouteCall& call) {
    std::optional<Json> body = call.body();
    if (!body) return errorResponse(400, "Send a JSON object.");
    // Counted before the fields are checked, so malformed registrations use up the allowance as
    // well.
    if (auto stop = limited(call, "register-ip", call.clientAddress())) return *stop;
    // Name and address are trimmed and put in lower case, as login does with its identifier, so
    // both sides look up the same spelling. The password is taken exactly as sent.
    const std::string email = lowerAscii(trimmed(field(*body, "email")));
    const std::string name = lowerAscii(trimmed(field(*body, "name")));
    const std::string password = field(*body, "password");
    if (auto problem = emailProblem(email)) return errorResponse(400, *problem);
    if (auto problem = nameProblem(name)) return errorResponse(400, *problem);
    if (auto problem = passwordProblem(password)) return errorResponse(400, *problem);
    NewAccount account;
    account.name = name;
    account.email = email;
    // Hashed before the store is asked, so a taken address costs the same hashing work as a free
    // one and does not stand out by a quick answer.
    std::optional<std::string> hash = hashed(call, password);
    if (!hash) return hashingBusy();
    account.passwordHash = *hash;
    // Without required verification the account starts out verified, and the mail step further
    // down is skipped.
    account.verified = !call.services.options.requireVerification;
    account.rating = call.services.startingRating;
    account.now = call.now();
    std::int64_t id = 0;
    // The store alone decides whether the name and address are free. There is no separate lookup
    // beforehand, which could be outdated by the time the account is made.
    switch (call.services.store.createAccount(account, id)) {
        case CreateResult::nameTaken:
            // names are public in the lobby: saying so tells nothing new
            return errorResponse(409, "That name is taken.");
        case CreateResult::emailTaken:
            // answered as a free address is, so that only the address's
            // owner learns that it has an account
            logLine("account", "registration refused: the address has an account");
            mailAccountExists(call, email);
            return registered(call);
        case CreateResult::created:
            break;
    }
    logLine("account", "registered " + name);
    if (!account.verified) {
        // Read back from the store because the mail needs a full Account with its id, which
        // NewAccount does not have.
        if (std::optional<Account> created = call.services.store.accountById(id)) {
            mailLink(call, *created, MailPurpose::verify);
        }
    }
    return registered(call);
}

// The order of the checks is part of the contract: address limits, field sizes, lookup, account
// limit, password, and verification last. Every refusal up to the password avoids telling whether
// the account exists.
HttpResponse login(RouteCall& call) {
    std::optional<Json> body = call.body();
    if (!body) return errorResponse(400, "Send a JSON object.");
    const std::string identifier = lowerAscii(trimmed(field(*body, "identifier")));
    const std::string password = field(*body, "password");
    if (auto stop = limited(call, "login-ip", call.clientAddress())) return *stop;
    // A second limit on a wider key, the block the address belongs to, so changing addresses
    // within one block does not give a fresh allowance.
    if (auto stop = limited(call, "login-block", addressBlock(call.clientAddress()))) return *stop;
    // Overlong input is refused before any lookup or hashing, with the same answer as a wrong
    // password.
    if (identifier.empty() || password.empty() || identifier.size() > 254 ||
        password.size() > 1024) {
        return errorResponse(401, kBadLogin);
    }
    std::optional<Account> account;
    // An '@' decides whether the identifier is looked up as an address or as a name. A malformed
    // one is not looked up and goes on as an unknown account.
    if (identifier.find('@') != std::string::npos) {
        if (!emailProblem(identifier)) account = call.services.store.accountByEmail(identifier);
    } else if (isNameShape(identifier)) {
        account = call.services.store.accountByName(identifier);
    }
    // counted per account, so its name and its address share one allowance
    if (auto stop = limited(call, "login-account", account ? account->name : identifier)) {
        return *stop;
    }
    if (!account) {
        // Does the work of a password check although there is no hash to check against. Without it
        // an unknown account would be answered noticeably faster than a wrong password.
        if (!call.services.hashing.run(call.clientAddress(),
                                       [&] { verifyAgainstDummy(password); })) {
            return hashingBusy();
        }
        return errorResponse(401, kBadLogin);
    }
    const std::optional<bool> matches = passwordMatches(call, account->passwordHash, password);
    if (!matches) return hashingBusy();
    if (!*matches) return errorResponse(401, kBadLogin);
    if (call.services.options.requireVerification && !account->verified) {
        // the address is only told to whoever knows the password
        return jsonResponse(403, Json{{"error", "Please verify your email before logging in."},
                                      {"email", account->email}});
    }
    return signedIn(call, *account);
}

// Succeeds without a session too: the cookie is cleared either way, so a client with an expired
// session still ends up logged out.
HttpResponse logout(RouteCall& call) {
    // The content of the body is not used, but a request without a JSON object is refused.
    if (!call.body()) return errorResponse(400, "Send a JSON object.");
    if (const auto& session = call.session()) {
        // Revoked in the store first, so whoever acts on the notice finds the session already
        // ended.
        call.services.store.revokeSession(session->sessionId);
        call.services.notices.sessionsRevoked({session->sessionId});
        logLine("account", "logout " + session->account.name);
    }
    HttpResponse response = jsonResponse(200, Json::object());
    response.headers.emplace_back("Set-Cookie", sessionCookie(call.services, "", 0));
    return response;
}

// Opened by a browser from the mail, so the outcome is a redirect to the game page with verified=1
// or verified=0 instead of a JSON answer.
HttpResponse verifyEmail(RouteCall& call) {
    const std::string token = queryParam(call.request.query, "token").value_or("");
    bool verified = false;
    // The length is bounded before the token is hashed; an empty or overlong one simply counts as
    // not verified.
    if (!token.empty() && token.size() <= 200) {
        if (auto account = call.services.store.consumeMailToken(MailPurpose::verify,
                                                                tokenHash(token), call.now())) {
            call.services.store.setVerified(*account);
            verified = true;
            logLine("account", "verified account " + std::to_string(*account));
        }
    }
    HttpResponse response;
    response.status = 302;
    // A redirect carries no body, so it states no content type.
    response.contentType.clear();
    response.headers.emplace_back("Location",
                                  verified ? "/zorvan.html?verified=1" : "/zorvan.html?verified=0");
    return response;
}

HttpResponse resendVerification(RouteCall& call) {
    std::optional<Json> body = call.body();
    if (!body) return errorResponse(400, "Send a JSON object.");
    const std::string email = lowerAscii(trimmed(field(*body, "email")));
    if (auto stop = limited(call, "resend-ip", call.clientAddress())) return *stop;
    // Keyed by the address as typed, after trimming and lower-casing, whether or not it has an
    // account. Reaching the limit therefore tells nothing about the address.
    if (auto stop = limited(call, "resend-account", email)) return *stop;
    if (!emailProblem(email)) {
        std::optional<Account> account = call.services.store.accountByEmail(email);
        // An address that is unknown or already verified gets no mail, but the answer below is the
        // same in each case.
        if (account && !account->verified) mailLink(call, *account, MailPurpose::verify);
    }
    return jsonResponse(
        200, Json{{"message", "If that address needs verifying, a new link is on its way."}});
}

// Follows the same pattern as resending a verification: limits per client and per address, then
// one answer for known and unknown addresses alike.
HttpResponse forgotPassword(RouteCall& call) {
    std::optional<Json> body = call.body();
    if (!body) return errorResponse(400, "Send a JSON object.");
    const std::string email = lowerAscii(trimmed(field(*body, "email")));
    if (auto stop = limited(call, "forgot-ip", call.clientAddress())) return *stop;
    if (auto stop = limited(call, "forgot-account", email)) return *stop;
    if (!emailProblem(email)) {
        // Accounts that are not yet verified are mailed as well; completing the reset verifies
        // them.
        if (std::optional<Account> account = call.services.store.accountByEmail(email)) {
            mailLink(call, *account, MailPurpose::reset);
        }
    }
    return jsonResponse(
        200, Json{{"message", "If that email is registered, a reset link has been sent."}});
}

HttpResponse resetPassword(RouteCall& call) {
    std::optional<Json> body = call.body();
    if (!body) return errorResponse(400, "Send a JSON object.");
    const std::string token = field(*body, "token");
    const std::string password = field(*body, "password");
    // a password that will be refused does not use up the link
    if (auto problem = passwordProblem(password)) return errorResponse(400, *problem);
    std::optional<std::int64_t> accountId;
    if (!token.empty() && token.size() <= 200) {
        // The purpose is passed along with the hash, so the store can tell a reset token from a
        // verification token.
        accountId =
            call.services.store.consumeMailToken(MailPurpose::reset, tokenHash(token), call.now());
    }
    if (!accountId) return errorResponse(400, "This reset link is invalid or has expired.");
    const std::optional<std::string> hash = hashed(call, password);
    if (!hash) return hashingBusy();
    call.services.store.setPasswordHash(*accountId, *hash);
    // whoever opened the mail owns the address
    call.services.store.setVerified(*accountId);
    // The 0 stands where changePassword passes the session to keep. A reset has none to keep, and
    // whoever was logged in with the old password should not stay so.
    call.services.notices.sessionsRevoked(call.services.store.revokeOtherSessions(*accountId, 0));
    logLine("account", "password reset for account " + std::to_string(*accountId));
    return jsonResponse(200, Json{{"message", "Password updated. You can log in now."}});
}

HttpResponse changePassword(RouteCall& call) {
    const auto& session = call.session();
    if (!session) return errorResponse(401, kNeedLogin);
    std::optional<Json> body = call.body();
    if (!body) return errorResponse(400, "Send a JSON object.");
    const std::string current = field(*body, "currentPassword");
    const std::string next = field(*body, "newPassword");
    // The same limit and key as in login, which also counts by account name, so guesses made
    // through an open session and guesses at the login draw on one allowance.
    if (auto stop = limited(call, "login-account", session->account.name)) return *stop;
    const std::optional<bool> matches =
        passwordMatches(call, session->account.passwordHash, current);
    if (!matches) return hashingBusy();
    if (!*matches) return errorResponse(403, "Current password is wrong.");
    // The rules for the new password are applied only once the current one has been proved, and
    // before the costly second hashing.
    if (auto problem = passwordProblem(next)) return errorResponse(400, *problem);
    const std::optional<std::string> hash = hashed(call, next);
    if (!hash) return hashingBusy();
    call.services.store.setPasswordHash(session->account.id, *hash);
    // The session that made the change stays logged in; the account's others are revoked and their
    // ids passed on as a notice.
    call.services.notices.sessionsRevoked(
        call.services.store.revokeOtherSessions(session->account.id, session->sessionId));
    logLine("account", "password changed by " + session->account.name);
    return jsonResponse(200, Json{{"message", "Password updated."}});
}

// A session alone is not enough: the password is asked for again, and attempts count against the
// login allowance.
HttpResponse deleteAccount(RouteCall& call) {
    const auto& session = call.session();
    if (!session) return errorResponse(401, kNeedLogin);
    std::optional<Json> body = call.body();
    if (!body) return errorResponse(400, "Send a JSON object.");
    if (auto stop = limited(call, "login-account", session->account.name)) return *stop;
    const std::optional<bool> matches =
        passwordMatches(call, session->account.passwordHash, field(*body, "password"));
    if (!matches) return hashingBusy();
    if (!*matches) return errorResponse(403, "Wrong password.");
    // The store comes first, so that the account is already gone when the notice goes out. The log
    // line after it takes the name from the request's session, not from the store.
    call.services.store.deleteAccount(session->account.id);
    call.services.notices.accountGone(session->account.id);
    logLine("account", "deleted " + session->account.name);
    HttpResponse response = jsonResponse(200, Json{{"message", "Account deleted."}});
    response.headers.emplace_back("Set-Cookie", sessionCookie(call.services, "", 0));
    return response;
}

// The avatar ids the shipped (or operator's) avatar preset offers; empty when
// the preset cannot be read, and then any well-formed id is taken.
std::vector<std::string> presetAvatarIds(const StaticFiles& files) {
    // Nothing is cached here: the preset is found and read on every call. A missing file, invalid
    // JSON or a missing "avatars" object all end in the same empty list.
    std::vector<std::string> ids;
    std::optional<StaticFile> preset = files.find("/presets/avatar-config.json");
    if (!preset) return ids;
    std::ifstream in(preset->path);
    std::stringstream text;
    text << in.rdbuf();
    std::optional<Json> config = parseObject(text.str());
    if (!config) return ids;
    auto avatars = config->find("avatars");
    if (avatars == config->end() || !avatars->is_object()) return ids;
    // Only the keys of the object matter, since they are the ids; the entries themselves are not
    // checked.
    for (const auto& [id, entry] : avatars->items()) ids.push_back(id);
    return ids;
}

HttpResponse setAvatar(RouteCall& call) {
    const auto& session = call.session();
    if (!session) return errorResponse(401, kNeedLogin);
    std::optional<Json> body = call.body();
    if (!body) return errorResponse(400, "Send a JSON object.");
    const std::string avatarId = field(*body, "avatarId");
    const std::vector<std::string> offered = presetAvatarIds(call.services.files);
    // The shape is tested in either case, because it is the only check left when the preset offers
    // no list.
    if (!isAvatarIdShape(avatarId) || (!offered.empty() && std::find(offered.begin(), offered.end(),
                                                                     avatarId) == offered.end())) {
        return errorResponse(400, "No such avatar.");
    }
    call.services.store.setAvatar(session->account.id, avatarId);
    // Sent after the store has the new avatar, so that a listener reading the account again sees
    // the change.
    call.services.notices.accountChanged(session->account.id);
    return jsonResponse(200, Json{{"avatarId", avatarId}});
}

}  // namespace

// The table says nothing about who may call a route: handlers that need a login test for the
// session themselves, and a new one has to do the same. Verification is a GET because it is
// reached by following a link.
std::vector<Route> accountRoutes() {
    return {
        {"GET", "/api/me", me},
        {"POST", "/api/register", registerAccount},
        {"POST", "/api/login", login},
        {"POST", "/api/logout", logout},
        {"GET", "/api/verify-email", verifyEmail},
        {"POST", "/api/resend-verification", resendVerification},
        {"POST", "/api/forgot-password", forgotPassword},
        {"POST", "/api/reset-password", resetPassword},
        {"POST", "/api/account/change-password", changePassword},
        {"POST", "/api/account/delete", deleteAccount},
        {"POST", "/api/account/avatar", setAvatar},
    };
}

}  // namespace zorvan::server
