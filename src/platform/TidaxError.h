#pragma once

#include <QString>

#include <stdexcept>

// The program's general error: carries one fixed English message for the user
// ("Invalid backup type", "Stream read error", "Unable to write to %s", ...).
class TidaxError : public std::runtime_error {
public:
    explicit TidaxError(const QString& message)
        : std::runtime_error(message.toStdString())
        , fMessage(message)
    {
    }

    const QString& Message() const { return fMessage; }

private:
    QString fMessage;
};
