#pragma once

#include "model/norvikObjs.h"

// Every argument of the junk file type's full constructor, each settable by name, in range or
// not; Make() builds the type.
struct TJunkFields {
    QString Name;
    bool Checked = true;
    qint32 Backtype = 0;
    TDirList Dirs;
    QStringList Deletes;
    QStringList Prots;
    bool DateRestrict = false;
    qint32 DateType = 0;
    TDateTime Date1 = 0;
    TDateTime Date2 = 0;
    bool AgeRestrict = false;
    qint32 AgeType = 0;
    qint32 Age1 = 0;
    qint32 Age2 = 0;
    bool SizeRestrict = false;
    qint32 SizeType = 0;
    qint32 Size1 = 0;
    qint32 Size2 = 0;
    qint32 Unit = 0;

    TJunkFileObj Make() const
    {
        return TJunkFileObj(Name, Checked, Backtype, Dirs, Deletes, Prots, DateRestrict, DateType,
            Date1, Date2, AgeRestrict, AgeType, Age1, Age2, SizeRestrict, SizeType, Size1, Size2,
            Unit);
    }
};
