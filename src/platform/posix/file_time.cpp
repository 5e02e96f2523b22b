/*
 * Unix times become 100-nanosecond ticks counted from 1601, split into the two halves of a
 * FILETIME. A statx time first has negative nanoseconds normalised, then passes the range checks,
 * and only then is multiplied. Times that do not fit share one marker value instead of being
 * clamped.
 */
#include "file_time.h"

#include <limits>

namespace {

constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kNanosecondsPerTick = 100;
constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kOutOfRange = std::uint64_t{1} << 63;

bool earlier(const statx_timestamp& a, const statx_timestamp& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

} // namespace

FILETIME fileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds)
{
    // Range first: the multiplication overflows long before `seconds` does.
    const std::int64_t subTicks = nanoseconds / kNanosecondsPerTick;
    // The accepted seconds run from -11644473600, which gives tick 0, to 910692730085, which gives
    // the last whole second that fits.
    if (seconds < -kSecondsFrom1601To1970 || nanoseconds >= 1'000'000'000 ||
        seconds > kMaxTicks / kTicksPerSecond - kSecondsFrom1601To1970)
        return fileTimeFromTicks(kOutOfRange);
    const std::int64_t wholeSeconds = seconds + kSecondsFrom1601To1970;
    // In that last second only part of the ticks fit: 4775807 is accepted, 4775808 would pass the
    // signed maximum.
    if (wholeSeconds == kMaxTicks / kTicksPerSecond && subTicks > kMaxTicks % kTicksPerSecond)
        return fileTimeFromTicks(kOutOfRange);
    return fileTimeFromTicks(static_cast<std::uint64_t>(wholeSeconds * kTicksPerSecond + subTicks));
}

FILETIME fileTimeFromStatx(const statx_timestamp& time)
{
    // A driver that divides toward zero (ntfs3 in Linux 6.12) hands out a time
    // before 1970 with negative nanoseconds, which the unsigned field holds as
    // 2^32 minus them: they count back from the second.
    const auto signedNanoseconds = static_cast<std::int32_t>(time.tv_nsec);
    // For example, -5 s with -300000000 ns becomes -6 s with 700000000 ns. The minimum tv_sec is
    // excluded because subtracting 1 from it would overflow.
    if (signedNanoseconds < 0 && signedNanoseconds > -1'000'000'000 &&
        time.tv_sec > std::numeric_limits<std::int64_t>::min())
        return fileTimeFromUnix(time.tv_sec - 1,
                                static_cast<std::uint32_t>(signedNanoseconds + 1'000'000'000));
    return fileTimeFromUnix(time.tv_sec, time.tv_nsec);
}

statx_timestamp creationTimestamp(const struct statx& status)
{
    // The mask has to be tested first: an unset birth time may read as zero, which would pass for
    // 1970.
    if ((status.stx_mask & STATX_BTIME) != 0)
        return status.stx_btime;
    statx_timestamp earliest = status.stx_ctime;
    if (earlier(status.stx_mtime, earliest))
        earliest = status.stx_mtime;
    if (earlier(status.stx_atime, earliest))
        earliest = status.stx_atime;
    return earliest;
}

FILETIME fileTimeFromTicks(std::uint64_t ticks)
{
    // The first cast keeps the low 32 bits: the ticks of 1970, 0x019DB1DED53E8000, split into low
    // 0xD53E8000 and high 0x019DB1DE.
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}
