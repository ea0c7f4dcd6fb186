#pragma once

#include <QString>

// A file another program holds open for as long as this lives. On Windows it is opened with no
// sharing at all, so that every other open, rename or delete of it fails as "in use"; Linux
// lets those go ahead, and only a check for open files (FilesInUse) can tell.
class THeldFile {
public:
    explicit THeldFile(const QString& hostPath);
    ~THeldFile();
    THeldFile(const THeldFile&) = delete;
    THeldFile& operator=(const THeldFile&) = delete;

    bool IsHeld() const { return fHeld; }

private:
    bool fHeld = false;
#ifdef _WIN32
    void* fHandle = nullptr;
#else
    int fFd = -1;
#endif
};
