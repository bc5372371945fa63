/*
 * Shares the numbered jobs of one run call between the workers and the calling thread. All shared
 * state is read and changed under mutex_, which runJobs lets go of only while a job runs.
 */
#include "swfplayer/render/bandpool.h"

#include <utility>

namespace swf {

BandPool::BandPool(int threads) {
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

BandPool::~BandPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

bool BandPool::runJobs(std::unique_lock<std::mutex>& lock) {
    bool ran = false;
    while (job_ && next_ < count_) {
        // The number is taken and running_ raised before unlocking, so no two threads get the same
        // job and run cannot return while one is still going.
        const int i = next_++;
        ++running_;
        const std::function<void(int)>& job = *job_;
        lock.unlock();
        std::exception_ptr error;
        try {
            job(i);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        // Only the first exception is kept, and the remaining jobs still run.
        if (error && !error_) error_ = error;
        --running_;
        ran = true;
    }
    if (ran && next_ >= count_ && running_ == 0) done_.notify_all();
    return ran;
}

void BandPool::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || (job_ && next_ < count_); });
        if (stopping_) return;
        runJobs(lock);
    }
}

void BandPool::run(int count, const std::function<void(int)>& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &job;
    next_ = 0;
    count_ = count;
    wake_.notify_all();
    runJobs(lock);
    // Workers use the caller's job by reference, so run must outlast them all.
    done_.wait(lock, [this] { return next_ >= count_ && running_ == 0; });
    job_ = nullptr;
    if (std::exception_ptr error = std::exchange(error_, nullptr)) std::rethrow_exception(error);
}

}  // namespace swf
