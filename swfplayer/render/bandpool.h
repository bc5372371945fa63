// A few threads that draw the bands of a frame: started once, each job runs jobs(i) for
// every band i across them and the caller's thread, and returns when all are done.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace swf {

class BandPool {
public:
    // threads in all, the caller's included: threads − 1 are started.
    explicit BandPool(int threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }
    // Runs job(0) … job(count − 1), each once, on the pool's threads and this one; the
    // first exception a job throws is thrown here once all have ended.
    void run(int count, const std::function<void(int)>& job);

private:
    void work();
    // Takes and runs jobs until none is left; false when there was none to take.
    bool runJobs(std::unique_lock<std::mutex>& lock);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    int next_ = 0, count_ = 0, running_ = 0;
    bool stopping_ = false;
    std::exception_ptr error_;
};

}  // namespace swf
