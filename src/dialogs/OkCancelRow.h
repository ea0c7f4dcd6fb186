#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

// The OK and Cancel buttons of the specification dialogs, right-aligned in one row: OK is the
// default and starts disabled until the input is acceptable; Cancel never takes Return.
inline QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton*& btnOK, QPushButton*& btnCancel)
{
    btnOK = new QPushButton(QStringLiteral("OK"), dialog);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setEnabled(false);
    QObject::connect(btnOK, &QPushButton::clicked, dialog, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    QObject::connect(btnCancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    return buttons;
}
