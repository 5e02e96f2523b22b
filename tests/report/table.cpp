#include "table.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <gtest/gtest.h>

namespace table {

using harness::gOptions;
using harness::reportOf;
using harness::traceOf;

int racingRuns(int runs)
{
    return gOptions.emulator.empty() ? runs : runs / 5;
}

int mixedReports(const std::string& name, const std::vector<Lines>& reports,
                 const std::vector<std::string>& wrapper, int runs, std::vector<int>* shownOut)
{
    std::vector<int> shown(reports.size());
    int mixed = 0;
    runs = racingRuns(runs);
    for (int i = 0; i < runs; ++i) {
        Invocation run;
        run.args = {name};
        run.wrapper = wrapper;
        const Lines lines = reportOf(run);
        const auto which = std::find(reports.begin(), reports.end(), lines);
        if (which == reports.end()) {
            if (++mixed <= 3)
                ADD_FAILURE() << "a report that is no one file's: "
                              << ::testing::PrintToString(lines);
        } else {
            ++shown[static_cast<std::size_t>(which - reports.begin())];
        }
    }
    std::printf("of %d reports of %s:", runs, name.c_str());
    for (const int count : shown)
        std::printf(" %d", count);
    std::printf(" as given, %d of no one file\n", mixed);
    if (shownOut != nullptr)
        *shownOut = shown;
    return mixed;
}

namespace {

// Whether the trace shows the traced program's end.
bool traceEnded(const Lines& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(" +++ exited with ") != std::string::npos ||
               line.find(" +++ killed by ") != std::string::npos;
    });
}

// Takes the steps in turn, each on a line after the last one's, while the
// traced program runs; the program's number, to be ended (SIGKILL) after the
// run. It ends with status 0 where it took every step, 1 where the traced
// program ended first (on a busy machine a step may come too late).
pid_t onTrace(const std::string& trace, const std::vector<TraceStep>& steps)
{
    const pid_t helper = fork();
    if (helper != 0)
        return helper;
    std::size_t line = 0;
    for (const TraceStep& step : steps) {
        const std::size_t first = line; // past the last step's line
        for (bool found = false; !found;) {
            const Lines lines = traceOf(trace);
            for (; !found && line < lines.size(); ++line)
                found =
                    std::all_of(step.seen.begin(), step.seen.end(), [&](const std::string& text) {
                        return lines[line].find(text) != std::string::npos;
                    });
            if (!found) {
                if (traceEnded(lines))
                    _exit(1);
                // The last line may be a call's start, still being written.
                line = std::max(first, lines.empty() ? std::size_t{0} : lines.size() - 1);
                usleep(1000);
            }
        }
        if (traceEnded(traceOf(trace)))
            _exit(1);
        step.act();
    }
    _exit(0);
}

} // namespace

bool reportWithSteps(const std::string& trace, const std::vector<TraceStep>& steps,
                     const Invocation& run, Lines* lines)
{
    std::remove(trace.c_str());
    const pid_t helper = onTrace(trace, steps);
    if (helper < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return false;
    }
    *lines = reportOf(run);
    int status = 0;
    if (waitpid(helper, &status, WNOHANG) != helper) {
        kill(helper, SIGKILL);
        waitpid(helper, &status, 0);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void waitForANewSecond()
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec rest = {0, 1'000'000'000 - now.tv_nsec};
    nanosleep(&rest, nullptr);
}

} // namespace table
