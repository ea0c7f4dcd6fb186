/*
 * Records whether the variable was set and what its old value was, then sets the new value in the
 * constructor. The destructor puts the old value back, or unsets the variable if it was absent, so
 * an absent variable never ends up set but empty. Copying is deleted, so only one object restores
 * the variable.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

// Sets an environment variable for the fixture's lifetime.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QString& value)
        : fName(name)
        , fHad(qEnvironmentVariableIsSet(name))
        , fSaved(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedVariable()
    {
        if (fHad)
            qputenv(fName, fSaved);
        else
            qunsetenv(fName);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* fName;
    bool fHad;
    QByteArray fSaved;
};
