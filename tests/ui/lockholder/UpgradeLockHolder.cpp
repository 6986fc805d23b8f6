// A second running copy of the program, for the upgrade tests: holds the
// upgrade lock file named by its argument, says "locked" and waits until the
// test ends it.

#include <QLockFile>

#include <cstdio>

#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    QLockFile lock(QString::fromLocal8Bit(argv[1]));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 1;
    std::puts("locked");
    std::fflush(stdout);
    for (;;)
        pause();
}
