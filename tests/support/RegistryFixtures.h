#pragma once

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QString>

// The fields of a PurgeInfo value as Windows lays them out; Bytes() gives the value.
struct TPurge {
    quint32 OneSetting = 1;
    quint16 GlobalPercent = 10;
    quint32 SwitchedOff = 0;
    QHash<QChar, quint16> DrivePercent = {}; // drives not named: 10
    int Length = 72;

    QByteArray Bytes() const
    {
        QByteArray b(72, '\0');
        const auto put = [&](int at, quint32 v, int size) {
            for (int i = 0; i < size; ++i)
                b[at + i] = char((v >> (8 * i)) & 0xFF);
        };
        put(0, 72, 4);
        put(4, OneSetting, 4);
        for (int i = 0; i < 26; ++i)
            put(8 + 2 * i, DrivePercent.value(QChar(char16_t(u'A' + i)), 10), 2);
        put(60, 10, 2); // unread, but part of the default
        put(62, GlobalPercent, 2);
        put(64, SwitchedOff, 4);
        return b.left(Length);
    }
};

// The bytes as a registry export writes them after "hex:", continued over several lines as the
// registry editor writes long values.
inline QString HexLine(const QByteArray& bytes)
{
    QString text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        text += QString::number(quint8(bytes.at(i)), 16).rightJustified(2, QLatin1Char('0'));
        if (i + 1 < bytes.size())
            text += (i % 20 == 19) ? QStringLiteral(",\\\r\n  ") : QStringLiteral(",");
    }
    return text;
}

// A text as the registry editor saves its version 5 exports: UTF-16LE after a byte-order mark.
inline QByteArray Utf16LeWithBom(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}
