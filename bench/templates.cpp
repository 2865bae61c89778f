// The bet template search: the time to compute the whole table on all hardware threads, and the
// annealing search beside a plain greedy on the same (v, k, t), sizes side by side with the time of
// each (median of the repeats, the two interleaved). Where the k-sets can be listed the search starts
// from the plain greedy's covering when that is the smaller, so its time includes the greedy's.
//
//   bench_templates [moves per template for the table, default 200000 — the shipped table used
//                    5000000] [moves per search, default 2000000] [repeats, default 3]
#include "tools/templates/covering_search.h"
#include "tools/templates/template_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace templates;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template<typename F>
double seconds_of(F f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const uint64_t table_moves = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200'000;
    const uint64_t search_moves = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2'000'000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;

    SearchSettings settings;
    settings.moves = table_moves;
    size_t templates = 0;
    double table_seconds = seconds_of([&] { templates = build_table(settings, nullptr).size(); });
    std::printf("whole table: %zu templates, %llu moves per template and level, %u threads: %.1f s\n\n", templates,
        static_cast<unsigned long long>(table_moves), std::max(1u, std::thread::hardware_concurrency()), table_seconds);

    const CoveringSize shapes[] = { { 21, 5, 2 }, { 30, 6, 2 }, { 17, 5, 3 }, { 20, 6, 3 }, { 22, 6, 3 }, { 24, 8, 3 },
        { 14, 6, 4 }, { 11, 5, 4 }, { 12, 6, 5 } };
    std::printf("(v,k,t)      Schönheim  greedy  search  greedy/search  greedy s  search s\n");
    for (const CoveringSize& s : shapes) {
        std::vector<double> greedy_times, search_times;
        size_t greedy_size = 0, search_size = 0;
        for (int r = 0; r < repeats; ++r) {
            greedy_times.push_back(seconds_of([&] { greedy_size = plain_greedy_covering(s).size(); }));
            search_times.push_back(
                seconds_of([&] { search_size = search_covering(s, 200, search_moves, 1).blocks.size(); }));
        }
        std::printf("(%2d,%d,%d)   %9llu  %6zu  %6zu  %13.3f  %8.2f  %8.2f\n", s.v, s.k, s.t,
            static_cast<unsigned long long>(schoenheim_bound(s.v, s.k, s.t)), greedy_size, search_size,
            search_size ? static_cast<double>(greedy_size) / static_cast<double>(search_size) : 0.0,
            median(greedy_times), median(search_times));
    }
    return 0;
}
