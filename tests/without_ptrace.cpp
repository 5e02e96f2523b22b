// Runs a command where ptrace is refused, as the seccomp profiles of some
// container sandboxes refuse it: every ptrace call of the command and of
// everything it starts fails with EPERM, so no tracer works there.
//
//   without_ptrace COMMAND [ARGUMENT...]
//
// Exits with 77 where the kernel takes no seccomp filter, 127 where the
// command cannot be started.

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COMMAND [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    // The call's number, as this machine's programs make it.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ptrace, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::fprintf(stderr, "without_ptrace: no seccomp filter: %s\n", std::strerror(errno));
        return 77;
    }
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "without_ptrace: %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
