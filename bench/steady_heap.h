// For benchmarks that allocate and free large blocks every iteration: a heap
// that keeps what it has and is grown and touched once at start-up, so that
// no benchmark pays page faults for memory that one before it gave back (or
// gains from memory one before it left behind), and the page faults of each
// iteration, shown beside its time.
#ifndef BENCH_STEADY_HEAP_H
#define BENCH_STEADY_HEAP_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>

// Every block from the heap proper (none mapped apart) and nothing returned
// to the system; then warm_bytes taken, touched and freed, so that later
// allocations up to that much find pages already there.
inline void steady_heap(std::size_t warm_bytes) {
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_ARENA_MAX, 1);
    if (void* p = std::malloc(warm_bytes)) {
        std::memset(p, 1, warm_bytes);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

inline long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Page faults per iteration since the count taken before the loop.
inline void report_faults(benchmark::State& state, long before) {
    state.counters["faults"] = benchmark::Counter(static_cast<double>(minor_faults() - before),
                                                  benchmark::Counter::kAvgIterations);
}

// BENCHMARK_MAIN with the heap made steady before any benchmark runs.
#define STEADY_HEAP_BENCHMARK_MAIN(warm_bytes)                                                     \
    int main(int argc, char** argv) {                                                              \
        steady_heap(warm_bytes);                                                                   \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }

#endif
