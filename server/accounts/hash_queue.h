// Password hashing on threads of its own. argon2 takes tens of megabytes and
// most of a core per call, so a burst of logins must not take the threads
// that answer other requests or write the games: at most `threads` hashes run
// at once, `waiting` more may queue, and one address has at most `perKey` of
// those; anything beyond is refused at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorvan::server {

class HashQueue {
  public:
    HashQueue(unsigned threads, std::size_t waiting, int perKey);
    ~HashQueue();
    HashQueue(const HashQueue&) = delete;
    HashQueue& operator=(const HashQueue&) = delete;

    // Runs `work` on a hashing thread and waits for it to finish. Answers
    // false without running it when the queue is full or the key (an
    // address) already has its share in flight.
    bool run(const std::string& key, const std::function<void()>& work);

    std::size_t inFlight() const;

  private:
    struct Task {
        const std::function<void()>* work;
        bool done = false;
    };
    void serve();

    const std::size_t limit_;
    const int perKey_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<Task*> queue_;
    std::size_t inFlight_ = 0;
    std::map<std::string, int> byKey_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace zorvan::server
