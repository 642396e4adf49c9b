// Searches on several engines at once: one engine process per job, each job a
// thread that takes the next search, runs it on its engine and hands the result
// back. The main thread starts the pool, collects the results as they come (in
// any order) and finishes it. The pool never stops a search half-way; after a
// failure (an engine that cannot start, ends or breaks the protocol) it hands
// out no more searches.
#pragma once

#include "analyse/engine.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct search_task {
    std::string position; // "position ..." as the engine reads it
    bool chess960 = false;
};

struct pool_settings {
    std::string engine; // the engine's path
    int jobs = 1;
    int threads = 1; // search threads per engine
    search_limit limit;
};

struct search_pool {
    pool_settings settings;
    // Gives search number i; called by the jobs' threads, so it may only read
    // what no one changes while the pool runs.
    std::function<search_task(int)> task_of;
    int total = 0;

    std::mutex lock; // guards everything below
    std::condition_variable changed;
    int next = 0;    // the next search to hand out
    int running = 0; // jobs not yet ended
    bool failed = false;
    std::string error;
    std::vector<std::pair<int, search_result>> finished; // not yet collected
    std::vector<std::thread> threads;
    std::string engine_name;
};

// Starts min(jobs, total) jobs over the searches 0 .. total - 1.
void pool_start(search_pool& pool, const pool_settings& settings, int total,
                std::function<search_task(int)> task_of);
// Waits up to timeout_ms for results and moves those that came into results.
// False once every job has ended and every result has been collected.
bool pool_collect(search_pool& pool, int timeout_ms,
                  std::vector<std::pair<int, search_result>>& results);
// Hands out no more searches (those running finish).
void pool_cancel(search_pool& pool);
// Waits for the jobs to end and stops their engines; the first failure's
// reason, or empty.
std::string pool_finish(search_pool& pool);
