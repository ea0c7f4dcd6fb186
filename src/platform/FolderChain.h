#pragma once

#include <QByteArray>
#include <QList>

#include <vector>

// A folder and the folders above it up to where the walk began, each held open, so that a path
// is never looked up again and empty folders can be removed from the bottom up. Used to put a
// file back where it was and to tidy the holding folder.
class TFolderChain {
public:
    TFolderChain() = default;
    ~TFolderChain();
    TFolderChain(const TFolderChain&) = delete;
    TFolderChain& operator=(const TFolderChain&) = delete;

    // Opens `root` (the user's drive mapping, which may be reached through a link), then each
    // name below it without following a link, made when missing and `create`. 0 or the error
    // (ELOOP for a link or a file where a folder should be); with ENOENT and !create,
    // Complete() tells whether the whole chain is open.
    int Open(const QByteArray& root, const QList<QByteArray>& names, bool create);
    bool Complete() const { return fComplete; }
    // The open folder at the end of the chain.
    int Last() const { return fFds.back(); }
    // Removes the empty folders of the chain from the bottom up, keeping the first `keep`
    // levels below the root; stops at the first that is not empty.
    void RemoveEmpty(qsizetype keep);

private:
    std::vector<int> fFds;
    std::vector<QByteArray> fNames;
    bool fComplete = false;
};
