/*
 * Holds the application title in one function-local static, read and replaced through
 * TApplicationTitle.
 */
#include "common/ApplicationTitle.h"

namespace {

QString& Title()
{
    static QString title = QStringLiteral("Tidax 2013");
    return title;
}

} // namespace

QString TApplicationTitle::Text()
{
    return Title();
}

void TApplicationTitle::Set(const QString& title)
{
    Title() = title;
}
