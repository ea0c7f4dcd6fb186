/*
 * Opens a chain of folders below a root, one descriptor per level, each name resolved from the
 * folder opened before it with links refused; Open can create missing levels, RemoveEmpty removes
 * levels deepest first, and the destructor closes every descriptor.
 */
#include "platform/FolderChain.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TFolderChain::~TFolderChain()
{
    for (const int fd : fFds)
        ::close(fd);
}

int TFolderChain::Open(const QByteArray& root, const QList<QByteArray>& names, bool create)
{
    const int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    fFds.push_back(fd);
    for (const QByteArray& name : names) {
        // A "." or ".." would not step one level down, so the whole walk is refused before
        // anything is created.
        if (name == "." || name == "..")
            return EINVAL;
        // EEXIST is accepted, so a folder that is already there is simply opened.
        if (create && ::mkdirat(fFds.back(), name.constData(), 0777) != 0 && errno != EEXIST)
            return errno;
        const int next = ::openat(
            fFds.back(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        // A name that is not a folder, ENOTDIR, is reported as ELOOP, the error O_NOFOLLOW gives
        // for a link.
        if (next < 0)
            return errno == ENOTDIR ? ELOOP : errno;
        fFds.push_back(next);
        fNames.push_back(name);
    }
    // Set only when every name opened; an early return leaves the descriptors opened so far in
    // fFds for the destructor.
    fComplete = true;
    return 0;
}

void TFolderChain::RemoveEmpty(qsizetype keep)
{
    // fFds holds the root first, so fFds[level] is the parent of fNames[level]; with names a, b
    // and keep 0, b is removed from a's descriptor, then a from the root's.
    for (qsizetype level = qsizetype(fNames.size()) - 1; level >= keep; --level) {
        // Stops at the first failure, such as a folder that is not empty, which leaves it and
        // every level above it.
        if (::unlinkat(fFds[size_t(level)], fNames[size_t(level)].constData(), AT_REMOVEDIR) != 0)
            return;
    }
}
