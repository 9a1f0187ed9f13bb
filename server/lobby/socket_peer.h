// One open socket as the lobby sees it, and the way the lobby gets work done
// off its own thread. Both are implemented by the network layer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zorvan::server {

class SocketPeer {
  public:
    virtual ~SocketPeer() = default;
    virtual std::uint64_t id() const = 0;
    // The session token the socket was opened with (cookie or ?token=); held
    // in memory only.
    virtual const std::string& presentedToken() const = 0;
    virtual const std::string& address() const = 0;
    // Queues one text frame; a peer that cannot keep up is closed.
    virtual void send(std::shared_ptr<const std::string> text) = 0;
    // Sends what is queued, then closes the socket with this code.
    virtual void closeAfterSending(std::uint16_t code, std::string reason) = 0;
};

class LobbyThread {
  public:
    virtual ~LobbyThread() = default;
    // `work` runs on a worker thread (it may block on the database); `then`
    // runs on the lobby's thread afterwards, also when `work` threw.
    virtual void blocking(std::function<void()> work, std::function<void()> then) = 0;
    // Runs `task` on the lobby's thread.
    virtual void post(std::function<void()> task) = 0;
    virtual void after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

}  // namespace zorvan::server
