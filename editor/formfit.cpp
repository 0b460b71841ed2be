// The main window's left column fits its texts: the captions of either language, in the fonts
// this system has, are shown whole.

#include "editor/TFZembrolat.h"

#include "ui_TFZembrolat.h"

#include <QTabBar>
#include <algorithm>

namespace {

// The column's width at design; it grows only when its captions need more.
constexpr int kLeftColumnWidth = 233;

} // namespace

void TFZembrolat::fitLeftColumn() {
    // Every page's tab shows its whole caption, never behind scroll arrows.
    ui->PageControl1->setUsesScrollButtons(false);
    ui->PageControl1->tabBar()->setElideMode(Qt::ElideNone);
    ui->Panel1->setFixedWidth(
        std::max(kLeftColumnWidth, ui->PageControl1->minimumSizeHint().width()));
}
