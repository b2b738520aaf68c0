// A bounded first-in, first-out queue between one producer and one consumer thread: the
// producer waits while it is full, the consumer while it is empty.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace host {

template <typename Job>
class JobQueue {
  public:
    explicit JobQueue(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

    void push(Job job) {
        std::unique_lock lock(mutex_);
        not_full_.wait(lock, [this] { return jobs_.size() < capacity_; });
        jobs_.push_back(std::move(job));
        not_empty_.notify_one();
    }

    Job pop() {
        std::unique_lock lock(mutex_);
        not_empty_.wait(lock, [this] { return !jobs_.empty(); });
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        not_full_.notify_one();
        return job;
    }

  private:
    std::size_t capacity_;
    std::deque<Job> jobs_;
    std::mutex mutex_;
    std::condition_variable not_full_, not_empty_;
};

}  // namespace host
