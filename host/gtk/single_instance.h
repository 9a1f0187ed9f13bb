// One running instance per user and host folder: the first start listens on
// a local socket; a later start tells it to come forward and ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace zorvan::host::gtk {

class SingleInstance {
  public:
    // Receives the activation token the second start was given (may be empty).
    using OnSecondStart = std::function<void(const std::string& activationToken)>;

    // The listener when this process is the first; nullptr when another
    // instance took the hand-over (this process should then end).
    static std::unique_ptr<SingleInstance> claim(const std::string& name,
                                                 OnSecondStart onSecondStart, bool& handedOver);
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

  private:
    SingleInstance(int listener, OnSecondStart onSecondStart);
    static int onConnection(int fd, unsigned condition, void* self);

    int listener_;
    unsigned watch_ = 0;
    OnSecondStart onSecondStart_;
};

}  // namespace zorvan::host::gtk
