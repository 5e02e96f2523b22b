// Process start-up on POSIX.
//
// On Windows a write to a pipe whose reader has gone, or past a file-size
// limit, simply fails. POSIX would end the process with SIGPIPE or SIGXFSZ
// instead, and the report's contract is to finish with exit status 0
// whatever happens to its output. Ignoring both signals before the entry
// runs makes such writes fail the Windows way.

#include <csignal>

namespace {

[[gnu::constructor]] void ignoreOutputSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace
