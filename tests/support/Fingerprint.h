#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

// Every entry below a folder, by its full path, links and special files as themselves, with
// what identifies its contents: its mode (on Windows its permissions, the read-only attribute
// among them), and a digest of a regular file or the target of a link.
// Two fingerprints of a folder are equal only if nothing below it was added, removed or changed.
inline std::map<QString, QByteArray> Fingerprint(const QString& folder)
{
    std::map<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
#ifdef _WIN32
        const QFileInfo info(path);
        QByteArray print = QByteArray::number(int(info.permissions()), 16) + ' ';
        if (info.isSymLink()) {
            print += info.symLinkTarget().toUtf8();
        } else if (info.isFile()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                print += QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
        }
#else
        struct stat info { };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        QByteArray print = QByteArray::number(info.st_mode, 8) + ' ';
        if (S_ISREG(info.st_mode)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                print += QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
        } else if (S_ISLNK(info.st_mode)) {
            print += QFile::symLinkTarget(path).toUtf8();
        }
#endif
        entries[path] = print;
    }
    return entries;
}
