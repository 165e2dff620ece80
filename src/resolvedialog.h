#ifndef RESOLVEDIALOG_H
#define RESOLVEDIALOG_H

#include "ui_resolvedialog.h"

#include <QDialog>

// The dialog shown when no Java runtime was found: three ways to get one,
// OK and Quit.
class ResolveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ResolveDialog(QWidget *parent = nullptr);

    // The way chosen: 0 to pick a java executable by hand, 1 to install the
    // runtime shipped with the software, 2 to download one.
    int choice() const;

    // Open to the caller, who disables the second way when there is nothing
    // to install.
    Ui_ResolveDialog ui;
};

#endif // RESOLVEDIALOG_H
