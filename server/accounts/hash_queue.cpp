/*
 * Runs callers' work on a fixed set of threads while each caller blocks in run. One mutex guards
 * the queue, the counts and the done flags; wake_ rouses the threads and finished_ the callers.
 * Destruction lets the threads empty the queue before joining them.
 */
#include "accounts/hash_queue.h"

#include <exception>

namespace zorvan::server {

HashQueue::HashQueue(unsigned threads, std::size_t waiting, int perKey)
    : limit_(threads + waiting), perKey_(perKey) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
}

HashQueue::~HashQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

std::size_t HashQueue::inFlight() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

bool HashQueue::run(const std::string& key, const std::function<void()>& work) {
    Task task{&work};
    std::unique_lock lock(mutex_);
    int& mine = byKey_[key];
    // inFlight_ counts running and queued work alike: 2 threads with 8 waiting admit 10 calls and
    // refuse the next.
    if (stopping_ || inFlight_ >= limit_ || mine >= perKey_) {
        // The lookup above created a zero entry for a new key; drop it so refused keys don't pile
        // up.
        if (mine == 0) byKey_.erase(key);
        return false;
    }
    ++mine;
    ++inFlight_;
    // The task lives on this stack frame, which stays valid because run waits for done.
    queue_.push_back(&task);
    wake_.notify_one();
    finished_.wait(lock, [&] { return task.done; });
    --inFlight_;
    if (--byKey_[key] == 0) byKey_.erase(key);
    return true;
}

void HashQueue::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        Task* task = queue_.front();
        queue_.pop_front();
        // Unlocked while working, so other threads can take tasks and callers can queue more.
        lock.unlock();
        try {
            (*task->work)();
        } catch (const std::exception&) {
            // the caller sees what its work left behind
        }
        lock.lock();
        task->done = true;
        // All callers share one condition variable, so wake them all and let each check its own
        // task.
        finished_.notify_all();
    }
}

}  // namespace zorvan::server
