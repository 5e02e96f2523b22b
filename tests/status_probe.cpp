// Reads a file's status through the C library, as any program of this build
// does, after one line on standard output (which tells a tracer where the
// program's own calls begin):
//
//   status_probe FILE
//
// Exits with 0 where the C library gave the status, 1 where it did not.
// Run under a tracer that refuses statx, it shows whether this C library has
// another call to read a status with: independent of the tool's own code.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    constexpr char kLine[] = "status probe\n";
    if (argc != 2 || write(STDOUT_FILENO, kLine, sizeof kLine - 1) != sizeof kLine - 1)
        return 2;
    struct stat status = {};
    return fstatat(AT_FDCWD, argv[1], &status, 0) == 0 ? 0 : 1;
}
