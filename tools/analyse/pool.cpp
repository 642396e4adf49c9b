#include "analyse/pool.h"

#include <chrono>

namespace {

void fail(search_pool& pool, const std::string& why) {
    std::lock_guard<std::mutex> guard(pool.lock);
    if (!pool.failed) pool.error = why;
    pool.failed = true;
}

// One job: an engine of its own, then searches until none is left.
void job_run(search_pool& pool) {
    engine_session engine;
    if (!engine_start(engine, pool.settings.engine, pool.settings.threads)) {
        fail(pool, engine.error);
    } else {
        {
            std::lock_guard<std::mutex> guard(pool.lock);
            if (pool.engine_name.empty()) pool.engine_name = engine.name;
        }
        for (;;) {
            int index;
            {
                std::lock_guard<std::mutex> guard(pool.lock);
                if (pool.failed || pool.next >= pool.total) break;
                index = pool.next++;
            }
            search_task task = pool.task_of(index);
            search_result result;
            if (!engine_search(engine, task.position, task.chess960, pool.settings.limit, result)) {
                fail(pool, engine.error);
                break;
            }
            std::lock_guard<std::mutex> guard(pool.lock);
            pool.finished.emplace_back(index, std::move(result));
            pool.changed.notify_all();
        }
    }
    engine_stop(engine);
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.running--;
    pool.changed.notify_all();
}

} // namespace

void pool_start(search_pool& pool, const pool_settings& settings, int total,
                std::function<search_task(int)> task_of) {
    pool.settings = settings;
    pool.total = total;
    pool.task_of = std::move(task_of);
    int jobs = settings.jobs < total ? settings.jobs : total;
    pool.running = jobs;
    for (int j = 0; j < jobs; j++) pool.threads.emplace_back(job_run, std::ref(pool));
}

bool pool_collect(search_pool& pool, int timeout_ms,
                  std::vector<std::pair<int, search_result>>& results) {
    std::unique_lock<std::mutex> guard(pool.lock);
    pool.changed.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                          [&pool] { return !pool.finished.empty() || pool.running == 0; });
    for (auto& r : pool.finished) results.push_back(std::move(r));
    pool.finished.clear();
    return pool.running > 0 || !results.empty();
}

void pool_cancel(search_pool& pool) {
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.failed = true;
}

std::string pool_finish(search_pool& pool) {
    for (std::thread& t : pool.threads) t.join();
    pool.threads.clear();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.error;
}
