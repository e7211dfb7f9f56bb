// Passes per second of a scheduler holding 50 tasks and 50 repeating timers, the clock moving
// 1 ms between passes: half of the tasks sleep a few ms per run, the other half wait until
// their timer wakes them.
#include "foundation/Scheduler.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace kelvor {
namespace {

class StepClock final : public Clock {
public:
    uint32_t uptimeMs() const override { return now_; }
    void advance(uint32_t ms) { now_ += ms; }

private:
    uint32_t now_ = 0;
};

class BenchTask final : public Task {
public:
    explicit BenchTask(int32_t result) : Task("Bench"), result_(result) {}
    int32_t run() override {
        ++runs;
        return result_;
    }
    int64_t runs = 0;

private:
    int32_t result_;
};

class WakeListener final : public TimerListener {
public:
    explicit WakeListener(Task& task) : task_(task) {}
    int32_t onTimer(int32_t) override {
        task_.wake();
        return 1;
    }

private:
    Task& task_;
};

void BM_SchedulerPass(benchmark::State& state) {
    constexpr int kCount = 50;
    StepClock clock;
    Scheduler scheduler(clock);
    std::vector<std::unique_ptr<BenchTask>> tasks;
    std::vector<std::unique_ptr<WakeListener>> listeners;
    std::vector<std::unique_ptr<Timer>> timers;
    for (int i = 0; i < kCount; ++i) {
        const int32_t result = i % 2 == 0 ? 1 + i % 7 : Task::kWaitForWake;
        tasks.push_back(std::make_unique<BenchTask>(result));
        scheduler.addTask(*tasks.back(), i % 11);
        tasks.back()->wake();
        listeners.push_back(std::make_unique<WakeListener>(*tasks.back()));
        timers.push_back(scheduler.startTimer(*listeners.back(), 5 + i));
    }
    int64_t runs = 0;
    for (auto _ : state) {
        clock.advance(1);
        benchmark::DoNotOptimize(scheduler.runPass());
    }
    for (const auto& task : tasks) {
        runs += task->runs;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["task_runs_per_pass"] =
        static_cast<double>(runs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SchedulerPass);

}  // namespace
}  // namespace kelvor
