/*
 * Sizes and decorates dialogs. fixDialogToWidth measures the dialog's layout and fixes the
 * dialog's size from it, and showCloseBoxOnly replaces its title-bar flags.
 */
#include "sheet/dialogfit.h"

#include <QDialog>
#include <QLayout>
#include <algorithm>

void fixDialogToWidth(QDialog* dialog, int width) {
    QLayout* layout = dialog->layout();
    if (!layout) return;
    // Drops cached sizes so the measures reflect texts set since the last layout.
    layout->invalidate();
    layout->activate();
    const QSize least = layout->totalMinimumSize();
    const int w = std::max(width, least.width());
    const int h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w)
                                              : layout->totalSizeHint().height();
    dialog->setFixedSize(w, std::max(h, least.height()));
}

void showCloseBoxOnly(QDialog* dialog) {
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}
