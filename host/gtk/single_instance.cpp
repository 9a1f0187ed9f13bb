/*
 * Uses a Unix socket name as a lock and as a message channel at once. claim() tries to bind the
 * name; if that fails it connects to the holder, sends one "activate TOKEN" line and reports the
 * hand-over. In the process that won the name, a GLib watch calls onConnection() for later starts,
 * which checks the sender, answers and passes the token to the stored callback. That callback
 * therefore runs on the main loop and only while the loop is turning.
 */
#include "gtk/single_instance.h"

#include <errno.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zorvan::host::gtk {
namespace {

// The pauses add up to about one second (50 times 20 ms); time spent connecting or sending comes
// on top.
constexpr int kAttempts = 50;
constexpr auto kRetryPause = std::chrono::milliseconds(20);

// An abstract socket address: no file to go stale when a process dies.
socklen_t abstractAddress(const std::string& name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Names are cut to what fits after the leading zero byte, so two names that differ only beyond
    // that point share one address.
    const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    // In an abstract address the length is part of the name, so just the used bytes are counted.
    // With "app" that is the offset of sun_path plus 1 plus 3; passing the whole structure would
    // name a different socket.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Bounds blocking reads and writes, so a silent peer delays a second start or the user-interface
// thread for a limited time.
void setTimeouts(int fd, int seconds) {
    timeval limit{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

std::string activationToken() {
    // The first variable that is set and not empty wins; an empty value counts as unset.
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

// Tells the running instance to come forward; true once it acknowledged, or
// at least took the message.
bool handOver(int fd) {
    setTimeouts(fd, 5);
    std::string line = "activate " + activationToken();
    for (char& c : line) {
        // A newline marks the end of the message, so one inside the token would cut it short.
        if (c == '\n') c = ' ';
    }
    line += "\n";
    // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE would end the
    // process. A short send also counts as failure, and claim() then tries again.
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        return false;
    }
    char answer[8];
    recv(fd, answer, sizeof answer, 0);  // best effort: the message was delivered
    return true;
}

}  // namespace

// There are three outcomes: an object when this process holds the name, nullptr with handedOver
// true when another instance took the message, and nullptr with handedOver false when neither
// worked. The caller has to look at handedOver to tell the last two apart.
std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& name,
                                                      OnSecondStart onSecondStart,
                                                      bool& handedOver) {
    handedOver = false;
    sockaddr_un address;
    const socklen_t length = abstractAddress(name, address);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Non-blocking, so accept4() in onConnection() returns at once if the waiting peer has
        // already gone.
        int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listener < 0) return nullptr;
        // The kernel gives the name to one socket at a time, so two simultaneous starts cannot
        // both get past bind.
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            listen(listener, 8) == 0) {
            return std::unique_ptr<SingleInstance>(
                new SingleInstance(listener, std::move(onSecondStart)));
        }
        close(listener);

        int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0) return nullptr;
        const bool connected = connect(client, reinterpret_cast<sockaddr*>(&address), length) == 0;
        if (connected && handOver(client)) {
            close(client);
            handedOver = true;
            return nullptr;
        }
        close(client);
        // the name is held but nobody answers yet: the first instance is
        // between bind and listen, or just ending
        std::this_thread::sleep_for(kRetryPause);
    }
    return nullptr;  // run without the guarantee rather than not at all
}

SingleInstance::SingleInstance(int listener, OnSecondStart onSecondStart)
    : listener_(listener), onSecondStart_(std::move(onSecondStart)) {
    watch_ =
        g_unix_fd_add(listener_, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&onConnection), this);
}

SingleInstance::~SingleInstance() {
    // The watch goes before the descriptor is closed, or GLib would poll a number that may already
    // belong to another file.
    if (watch_ != 0) g_source_remove(watch_);
    close(listener_);
}

int SingleInstance::onConnection(int fd, unsigned /*condition*/, void* self) {
    auto* instance = static_cast<SingleInstance*>(self);
    int peer = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return G_SOURCE_CONTINUE;

    // only starts by the same user may call the window forward
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const bool sameUser = getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
                          credentials.uid == getuid();
    setTimeouts(peer, 1);
    char buffer[512];
    // A different user, a timeout and an empty read all end in an empty line, which is neither
    // answered nor acted on.
    ssize_t got = sameUser ? recv(peer, buffer, sizeof buffer - 1, 0) : -1;
    std::string line = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    const bool activate = line.rfind("activate", 0) == 0;
    // The answer is sent before the callback runs, so the second process can end without waiting
    // for the window work.
    if (activate) send(peer, "ok\n", 3, MSG_NOSIGNAL);
    close(peer);

    if (activate) {
        // Trims the rest to the bare token: "activate abc\n" gives "abc". With no token, "activate
        // \n" shrinks to "\n" and then to an empty string, because npos + 1 is 0.
        std::string token = line.substr(std::strlen("activate"));
        token.erase(0, token.find_first_not_of(' '));
        token.erase(token.find_last_not_of(" \r\n") + 1);
        instance->onSecondStart_(token);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace zorvan::host::gtk
