#include "engine/pmatchu.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

// Names and patterns as a clean-up run meets them: protect entries checked against every
// candidate file.
static void BM_MatchPatternTypical(benchmark::State& state)
{
    const QStringList names = {u"~WRL0001.tmp"_qs, u"index.dat"_qs, u"Thumbs.db"_qs, u"README"_qs,
        u"setup.log.1"_qs, u"report.tmp1"_qs, u"desktop.ini"_qs, u"a.b.c.d.e.bak"_qs};
    const QStringList patterns
        = {u"~*.tmp"_qs, u"*.*"_qs, u"thumbs*"_qs, u"*."_qs, u"*.log.?"_qs, u"?????.ini"_qs};
    for (auto _ : state) {
        int hits = 0;
        for (const QString& n : names)
            for (const QString& p : patterns)
                hits += MatchPattern(n, p);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * names.size() * patterns.size());
}
BENCHMARK(BM_MatchPatternTypical);

// Many stars against a long name that almost matches: a plain recursive matcher takes time
// exponential in the number of stars here.
static void BM_MatchPatternManyStars(benchmark::State& state)
{
    const QString name = QString(200, u'a') + u".tm"_qs;
    const QString pattern = QString(u"*a"_qs).repeated(int(state.range(0))) + u"*.tmp"_qs;
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchPattern(name, pattern));
}
BENCHMARK(BM_MatchPatternManyStars)->Arg(5)->Arg(20)->Arg(80);

BENCHMARK_MAIN();
