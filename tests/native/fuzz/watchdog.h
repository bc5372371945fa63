// Ends the scripts of a fuzz input that keeps them running past a budget. A script may run
// until its time limit (seconds), and a fuzzer finds endless loops at once: without this an
// input of two jumps would cost two seconds and the target would fuzz a few inputs a second.
// The engines' stop requests may come from any thread; a player then plays on without
// scripts.
#pragma once

#include "swfplayer/player.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

class ScriptWatchdog {
public:
    explicit ScriptWatchdog(std::chrono::milliseconds budget) : budget_(budget), thread_([this] { run(); }) {}
    ~ScriptWatchdog() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    // Calls stop (empty: nothing is watched) once the budget from now has passed; what stop
    // reaches must be let go (watch({})) before it is destroyed.
    void watch(std::function<void()> stop) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stop_ = std::move(stop);
            deadline_ = std::chrono::steady_clock::now() + budget_;
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock<std::mutex> hold(lock_);
        while (!quit_) {
            if (!stop_) {
                wake_.wait(hold);
                continue;
            }
            if (wake_.wait_until(hold, deadline_) == std::cv_status::timeout && stop_ &&
                std::chrono::steady_clock::now() >= deadline_) {
                std::exchange(stop_, nullptr)();
            }
        }
    }

    const std::chrono::milliseconds budget_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::function<void()> stop_;
    std::chrono::steady_clock::time_point deadline_;
    bool quit_ = false;
    std::thread thread_;  // last: it starts once the rest is ready
};

// Watching with a stop request for the lifetime of the object.
class Watching {
public:
    Watching(ScriptWatchdog& dog, std::function<void()> stop) : dog_(dog) { dog_.watch(std::move(stop)); }
    ~Watching() { dog_.watch({}); }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;

private:
    ScriptWatchdog& dog_;
};

// A player of movie watched for its lifetime.
class WatchedPlayer {
public:
    // Frame 1 runs in the player's making: the stop request is the host's from the start.
    WatchedPlayer(ScriptWatchdog& dog, std::shared_ptr<const swf::Movie> movie)
        : stop_(std::make_shared<std::atomic<bool>>(false)), watching_(dog, [stop = stop_] { stop->store(true); }) {
        swf::StageHost host;
        host.stop = stop_;
        player_ = std::make_unique<swf::Player>(std::move(movie), nullptr, std::move(host));
    }
    swf::Player& operator*() { return *player_; }
    swf::Player* operator->() { return player_.get(); }

private:
    std::shared_ptr<std::atomic<bool>> stop_;
    Watching watching_;
    std::unique_ptr<swf::Player> player_;
};
