// The language table's list: loading, sorting and looking up tables of 100, 10,000 and
// 100,000 entries. The sort is timed on shuffled, already sorted and all-equal names, and
// its growth between sizes is set against n log n and n squared, in time and in compares.
#include "benchclock.h"
#include "installer/qorClasses.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using bench::nowMs;

namespace {

// Keys in the table's style, with values of a typical length.
std::vector<std::string> tableNames(int n, const char* order) {
    std::vector<std::string> names;
    char name[64];
    for (int i = 0; i < n; ++i) {
        if (std::string(order) == "all equal") std::snprintf(name, sizeof name, "CUI_Player_Caption");
        else std::snprintf(name, sizeof name, "CUI_Screen%03d_Item%06d", i % 997, i);
        names.push_back(name);
    }
    if (std::string(order) == "shuffled") std::shuffle(names.begin(), names.end(), std::mt19937(n));
    return names;
}

winapp::MemoryStream tableStream(const std::vector<std::string>& names) {
    TValueStringList list;
    for (const auto& name : names) list.AddValue(name, "a translated text of some forty characters");
    winapp::MemoryStream stream;
    list.SaveToStream(stream);
    stream.SetPosition(0);
    return stream;
}

long long compares = 0;
int CountingCompare(TValueStringList* list, int index1, int index2) {
    ++compares;
    return CompareItemNames(list, index1, index2);
}

struct SortFigure {
    double ms;
    long long compares;
};

// The time of one run of body, repeated until at least 200 ms have passed.
template <class Body>
double timePerRun(Body body) {
    int runs = 0;
    const double start = nowMs();
    double elapsed;
    do {
        body();
        ++runs;
    } while ((elapsed = nowMs() - start) < 200);
    return elapsed / runs;
}

// The sort alone (CustomSort with CompareItemNames, as Sort does, counting the compares),
// on a list freshly loaded for each run.
SortFigure timeSort(const std::vector<std::string>& names) {
    const winapp::MemoryStream stream = tableStream(names);
    SortFigure figure{};
    int runs = 0;
    const double start = nowMs();
    do {
        TValueStringList list;
        winapp::MemoryStream copy(stream.Bytes());
        list.LoadFromStream(copy);
        compares = 0;
        const double t = nowMs();
        list.CustomSort(CountingCompare);
        figure.ms += nowMs() - t;
        figure.compares = compares;
        ++runs;
    } while (nowMs() - start < 200);
    figure.ms /= runs;
    return figure;
}

double nLogN(double n) { return n * std::log2(n); }

}  // namespace

int main() {
    const int sizes[] = {100, 10000, 100000};
    const char* orders[] = {"shuffled", "sorted", "all equal"};
    std::vector<std::vector<SortFigure>> sorts(3);

    std::printf("%-9s %10s %12s %12s %12s\n", "entries", "load ms", "sort ms", "scan us", "bisect us");
    for (int s = 0; s < 3; ++s) {
        const int n = sizes[s];
        const std::vector<std::string> names = tableNames(n, "shuffled");
        const winapp::MemoryStream stream = tableStream(names);
        const double loadMs = timePerRun([&] {
            TValueStringList list;
            winapp::MemoryStream copy(stream.Bytes());
            list.LoadFromStream(copy);
        });
        for (int o = 0; o < 3; ++o) {
            std::vector<std::string> ordered = tableNames(n, orders[o]);
            if (std::string(orders[o]) == "sorted") {
                TValueStringList list;
                for (const auto& name : ordered) list.Add(name);
                list.Sort();
                for (int i = 0; i < n; ++i) ordered[size_t(i)] = list.Get(i);
            }
            sorts[size_t(o)].push_back(timeSort(ordered));
        }

        // The installer's lookups: a linear scan ignoring case after one sort; and the
        // bisection that a list with Sorted set makes.
        TValueStringList list;
        winapp::MemoryStream copy(stream.Bytes());
        list.LoadFromStream(copy);
        list.Sort();
        const int lookups = n >= 100000 ? 20 : 200;
        std::mt19937 pick(7);
        const double scanMs = timePerRun([&] {
            for (int i = 0; i < lookups; ++i) list.IndexOf(names[pick() % names.size()]);
        });
        list.Sorted = true;
        const double bisectMs = timePerRun([&] {
            for (int i = 0; i < lookups; ++i) list.IndexOf(names[pick() % names.size()]);
        });
        std::printf("%-9d %10.3f %12.3f %12.2f %12.2f\n", n, loadMs, sorts[0].back().ms, scanMs * 1000 / lookups,
                    bisectMs * 1000 / lookups);
    }

    std::printf("\nsort growth (time and compares) against n log n and n squared\n");
    std::printf("%-10s %-16s %10s %12s %10s %10s\n", "input", "sizes", "time x", "compares x", "nlogn x", "n^2 x");
    bool quadratic = false;
    for (int o = 0; o < 3; ++o) {
        for (int s = 1; s < 3; ++s) {
            const double a = sizes[s - 1], b = sizes[s];
            const auto& small = sorts[size_t(o)][size_t(s - 1)];
            const auto& large = sorts[size_t(o)][size_t(s)];
            const double timeRatio = large.ms / small.ms;
            const double compareRatio = double(large.compares) / double(small.compares);
            const double logRatio = nLogN(b) / nLogN(a), squareRatio = (b / a) * (b / a);
            std::printf("%-10s %6d->%-8d %10.1f %12.1f %10.1f %10.0f\n", orders[o], sizes[s - 1], sizes[s], timeRatio,
                        compareRatio, logRatio, squareRatio);
            // Nearer n squared than n log n, on a log scale, counts as quadratic.
            if (compareRatio * compareRatio > logRatio * squareRatio) quadratic = true;
        }
    }
    std::printf("%s\n", quadratic ? "FAIL: the sort grows quadratically" : "the sort grows as n log n");
    return quadratic ? 1 : 0;
}
