// Test-only hooks, on with --test-control: lines on stdout that tell when the
// window and the page were first painted, and page scripts run on request from
// stdin ("eval ID BODY": BODY is an async function body; its JSON-encoded
// result comes back as "[test] result ID JSON", a failure as "[test] error ID TEXT").
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

namespace zorvan::host::gtk {

class WebWindow;

class TestControl {
  public:
    explicit TestControl(std::function<WebWindow*()> mainWindow);
    ~TestControl();

    void watch(WebWindow& window);
    void say(const std::string& line) const;

  private:
    static int onInput(int fd, unsigned condition, void* self);
    void runLine(const std::string& line);
    long long elapsedMs() const;

    std::function<WebWindow*()> mainWindow_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::string pending_;
    unsigned inputWatch_ = 0;
    bool windowPainted_ = false;
    bool pageLoaded_ = false;
    bool pagePainted_ = false;
};

}  // namespace zorvan::host::gtk
