/*
 * Writes text and JSON to the standard streams through C stdio, flushing after every write so that
 * standard output and standard error stay in order when they share a terminal.
 */
#include "cli/CliOutput.h"

#include "platform/HostCalls.h"

#include <QJsonDocument>

#include <cstdio>

namespace {

void Print(std::FILE* stream, const QString& text)
{
    // The copy lets replace work while the argument stays const.
    const QByteArray bytes
        = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void PrintOut(const QString& text)
{
    Print(stdout, text);
}

void PrintErr(const QString& text)
{
    Print(stderr, text);
}

void PrintOutLine(const QString& text)
{
    Print(stdout, text + QLatin1Char('\n'));
}

void PrintErrLine(const QString& text)
{
    Print(stderr, text + QLatin1Char('\n'));
}

void PrintJson(const QJsonObject& json)
{
    // toJson gives UTF-8, and its indented form ends with a line end.
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

bool ErrIsTerminal()
{
    return StandardErrorIsTerminal();
}
