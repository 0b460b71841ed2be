// The main window's left column fits its texts: the captions of either language, in the fonts
// this system has, are shown whole.

#include "editor/TFZembrolat.h"

#include "ui_TFZembrolat.h"

#include <QLayout>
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
    // The numerals box is as wide as its longest item in the language of the moment.
    ui->ComboLang->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui->ComboLang->setMinimumWidth(ui->ComboLang->sizeHint().width());
    // The property panel keeps its room while it is hidden, so that the column is wide enough
    // for it before a label is selected and does not change width then.
    QSizePolicy panel = ui->GroupBox4->sizePolicy();
    panel.setRetainSizeWhenHidden(true);
    ui->GroupBox4->setSizePolicy(panel);
    // Hidden widgets do not pass a change of their size up to the layouts that hold them: the
    // sizes kept on the way from the numerals box up to the column are forgotten here.
    for (QWidget* w = ui->ComboLang; w && w != ui->Panel1; w = w->parentWidget()) {
        if (w->layout()) w->layout()->invalidate();
        w->updateGeometry();
    }
    ui->Panel1->setFixedWidth(
        std::max(kLeftColumnWidth, ui->PageControl1->minimumSizeHint().width()));
}
