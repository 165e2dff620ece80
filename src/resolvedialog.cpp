#include "resolvedialog.h"

ResolveDialog::ResolveDialog(QWidget *parent) : QDialog(parent)
{
    ui.setupUi(this);
    // The form's own size is set before its texts; a translation with longer
    // texts must still fit.
    resize(size().expandedTo(minimumSizeHint()));
}

int ResolveDialog::choice() const
{
    if (ui.manualRadioButton->isChecked())
        return 0;
    if (ui.providedRadioButton->isChecked())
        return 1;
    return 2;
}
