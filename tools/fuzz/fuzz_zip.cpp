// Upgrade packages: an archive is opened and every entry extracted into a
// scratch folder, whole and entry by entry. Damage must raise ETessaly; nothing may be written outside
// the folder. Every call that creates, changes or removes a file or folder
// by name is seen here while the extraction runs, and its path, whatever
// its depth, must lie inside the target folder.

#include "FuzzSupport.h"
#include "uZip.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The real folder extraction must stay in, while it runs; empty otherwise.
std::string g_target;

// An absolute path with "." and ".." taken out by their text: where a
// folder on the way does not exist yet, the call fails, but an attempt to
// climb out is still a finding.
std::string Lexical(const std::string &path)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= path.size()) {
        size_t to = path.find('/', from);
        if (to == std::string::npos)
            to = path.size();
        const std::string part = path.substr(from, to - from);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = to + 1;
    }
    std::string joined;
    for (const std::string &part : parts)
        joined += '/' + part;
    return joined.empty() ? "/" : joined;
}

// The folder a path names, made absolute: its existing parent resolved
// (links followed) and the last part kept as written.
std::string Resolved(int dirfd, const char *path)
{
    std::string full = path ? path : "";
    if (full.empty() || full[0] != '/') {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base))
                return {};
        } else {
            const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
            const ssize_t n = readlink(link.c_str(), base, sizeof base - 1);
            if (n <= 0)
                return {};
            base[n] = '\0';
        }
        full = std::string(base) + '/' + full;
    }
    const size_t slash = full.find_last_of('/');
    std::string parent = full.substr(0, slash == 0 ? 1 : slash);
    const std::string last = full.substr(slash + 1);
    char real[PATH_MAX];
    parent = realpath(parent.c_str(), real) ? std::string(real) : Lexical(parent);
    if (last == "..")
        return {}; // leaves whatever folder it is in
    return parent + '/' + last;
}

void Check(int dirfd, const char *path)
{
    if (g_target.empty())
        return;
    const std::string where = Resolved(dirfd, path);
    const bool inside = where.compare(0, g_target.size(), g_target) == 0 &&
                        (where.size() == g_target.size() || where[g_target.size()] == '/');
    if (!inside) {
        std::fprintf(stderr, "written outside the target folder: %s\n", path ? path : "(null)");
        fuzzsupport::Require(false, "entries stay inside the target folder");
    }
}

template <class F>
F Real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The mode an open call carries only when it may create a file.
mode_t CreateMode(int flags, va_list ap)
{
    return (flags & O_CREAT) == O_CREAT || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(ap, int)) : 0;
}

// Every flavour of open: one that may write is checked, and all go to the
// C library's openat (open64 and openat64 are the same calls on 64-bit
// Linux).
int CheckedOpen(int dirfd, const char *path, int flags, mode_t mode)
{
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0)
        Check(dirfd, path);
    static const auto real = Real<int (*)(int, const char *, int, ...)>("openat");
    return real(dirfd, path, flags, mode);
}

} // namespace

// The calls Qt and the C library make to write by name. Each is checked,
// then passed on.
extern "C" {

int open(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = CreateMode(flags, ap);
    va_end(ap);
    return CheckedOpen(AT_FDCWD, path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = CreateMode(flags, ap);
    va_end(ap);
    return CheckedOpen(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = CreateMode(flags, ap);
    va_end(ap);
    return CheckedOpen(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = CreateMode(flags, ap);
    va_end(ap);
    return CheckedOpen(dirfd, path, flags, mode);
}

int creat(const char *path, mode_t mode)
{
    Check(AT_FDCWD, path);
    static const auto real = Real<int (*)(const char *, mode_t)>("creat");
    return real(path, mode);
}

int mkdir(const char *path, mode_t mode)
{
    Check(AT_FDCWD, path);
    static const auto real = Real<int (*)(const char *, mode_t)>("mkdir");
    return real(path, mode);
}

int mkdirat(int dirfd, const char *path, mode_t mode)
{
    Check(dirfd, path);
    static const auto real = Real<int (*)(int, const char *, mode_t)>("mkdirat");
    return real(dirfd, path, mode);
}

int rename(const char *from, const char *to)
{
    Check(AT_FDCWD, from);
    Check(AT_FDCWD, to);
    static const auto real = Real<int (*)(const char *, const char *)>("rename");
    return real(from, to);
}

int renameat(int fromfd, const char *from, int tofd, const char *to)
{
    Check(fromfd, from);
    Check(tofd, to);
    static const auto real = Real<int (*)(int, const char *, int, const char *)>("renameat");
    return real(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char *from, int tofd, const char *to, unsigned int flags)
{
    Check(fromfd, from);
    Check(tofd, to);
    static const auto real = Real<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    return real(fromfd, from, tofd, to, flags);
}

int link(const char *from, const char *to)
{
    Check(AT_FDCWD, to);
    static const auto real = Real<int (*)(const char *, const char *)>("link");
    return real(from, to);
}

int linkat(int fromfd, const char *from, int tofd, const char *to, int flags)
{
    Check(tofd, to);
    static const auto real = Real<int (*)(int, const char *, int, const char *, int)>("linkat");
    return real(fromfd, from, tofd, to, flags);
}

int symlink(const char *from, const char *to)
{
    Check(AT_FDCWD, to);
    static const auto real = Real<int (*)(const char *, const char *)>("symlink");
    return real(from, to);
}

int symlinkat(const char *from, int tofd, const char *to)
{
    Check(tofd, to);
    static const auto real = Real<int (*)(const char *, int, const char *)>("symlinkat");
    return real(from, tofd, to);
}

int unlink(const char *path)
{
    Check(AT_FDCWD, path);
    static const auto real = Real<int (*)(const char *)>("unlink");
    return real(path);
}

int unlinkat(int dirfd, const char *path, int flags)
{
    Check(dirfd, path);
    static const auto real = Real<int (*)(int, const char *, int)>("unlinkat");
    return real(dirfd, path, flags);
}

int rmdir(const char *path)
{
    Check(AT_FDCWD, path);
    static const auto real = Real<int (*)(const char *)>("rmdir");
    return real(path);
}

int chmod(const char *path, mode_t mode)
{
    Check(AT_FDCWD, path);
    static const auto real = Real<int (*)(const char *, mode_t)>("chmod");
    return real(path, mode);
}

int truncate(const char *path, off_t length)
{
    Check(AT_FDCWD, path);
    static const auto real = Real<int (*)(const char *, off_t)>("truncate");
    return real(path, length);
}

int utimensat(int dirfd, const char *path, const struct timespec times[2], int flags)
{
    if (reinterpret_cast<uintptr_t>(path) != 0) // a null path means the file dirfd names
        Check(dirfd, path);
    static const auto real = Real<int (*)(int, const char *, const struct timespec *, int)>("utimensat");
    return real(dirfd, path, times, flags);
}

} // extern "C"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzsupport::WriteInput(data, size, QStringLiteral("input.zip"));
    const QString folder = fuzzsupport::ScratchPath(QStringLiteral("extract"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    TZipFile zip;
    try {
        zip.Open(path);
    } catch (const ETessaly &) {
        return 0;
    }
    zip.Overwrite = true;
    char real[PATH_MAX];
    fuzzsupport::Require(realpath(QFile::encodeName(folder).constData(), real) != nullptr, "the target exists");
    g_target = real;
    // The whole archive as the package check extracts it; after a refusal,
    // each entry on its own as the upgrade takes the updater.
    try {
        zip.ExtractAll(folder);
    } catch (const ETessaly &) {
        for (int i = 0; i < zip.Count(); ++i) {
            zip.Find(zip.Entries(i)->Name);
            try {
                zip.Extract(i, folder);
            } catch (const ETessaly &) {
            }
        }
    }
    g_target.clear();
    return 0;
}
