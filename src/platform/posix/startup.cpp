// Process start-up on POSIX.
//
// On Windows a write to a pipe whose reader has gone simply fails. POSIX
// would end the process with SIGPIPE instead, and the report's contract is
// to finish with exit status 0 whatever happens to its output. Ignoring the
// signal before the entry runs makes such writes fail the Windows way.

#include <csignal>

namespace {

[[gnu::constructor]] void ignoreBrokenPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace
