// The holidays of a calendar page (six weeks, 42 days): every page of a year in turn,
// so that each year's holidays are computed on its first page and looked up on the
// others, and a page of a year not seen before (the year computed, then looked up),
// beside a bare loop asking each day its weekday.
#include "common/UHolidays.h"

#include <QDate>
#include <benchmark/benchmark.h>

namespace {

constexpr int PageDays = 42;

void BM_HolidaysOfAPage(benchmark::State& state)
{
    int month = 0;
    for (auto _ : state) {
        const QDate first = QDate(2025, 1, 1).addMonths(month++ % 12).addDays(-7);
        for (int day = 0; day < PageDays; ++day) benchmark::DoNotOptimize(HolidayOf(first.addDays(day)));
    }
}
BENCHMARK(BM_HolidaysOfAPage)->Unit(benchmark::kMicrosecond);

void BM_HolidaysOfAPageOfANewYear(benchmark::State& state)
{
    int year = 1949;
    for (auto _ : state) {
        // More years than the years kept: each page's year is computed anew.
        const QDate first(year, 4, 24);
        year = year == 9998 ? 1949 : year + 1;
        for (int day = 0; day < PageDays; ++day) benchmark::DoNotOptimize(HolidayOf(first.addDays(day)));
    }
}
BENCHMARK(BM_HolidaysOfAPageOfANewYear)->Unit(benchmark::kMicrosecond);

void BM_WeekdaysOfAPage(benchmark::State& state)
{
    int month = 0;
    for (auto _ : state) {
        const QDate first = QDate(2025, 1, 1).addMonths(month++ % 12).addDays(-7);
        for (int day = 0; day < PageDays; ++day) benchmark::DoNotOptimize(first.addDays(day).dayOfWeek());
    }
}
BENCHMARK(BM_WeekdaysOfAPage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
