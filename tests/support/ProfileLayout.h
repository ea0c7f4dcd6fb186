#pragma once

#include "support/FileBytes.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A settings file as the profile functions laid it out. Windows' own write UTF-16 after the
// byte order mark the program gives a new file, and choose line ends and blank lines as they
// please, so there the lines that are not blank are compared; elsewhere the bytes themselves.
inline void ExpectProfileLayout(const QString& path, const QByteArray& expected)
{
    const QByteArray bytes = ReadAll(path);
#ifdef Q_OS_WIN
    const QString text = bytes.startsWith("\xFF\xFE")
        ? QString::fromUtf16(
            reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
        : QString::fromUtf8(bytes);
    const auto linesOf = [](const QString& all) {
        QStringList lines = all.split(QRegularExpression(QStringLiteral("\r?\n")));
        lines.removeAll(QString());
        return lines;
    };
    EXPECT_EQ(linesOf(text), linesOf(QString::fromUtf8(expected))) << path.toStdString();
#else
    EXPECT_EQ(bytes, expected) << path.toStdString();
#endif
}
