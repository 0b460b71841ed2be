#include "platform/titlebar.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace {

int titleBarWidth(const QString& title) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    QStyleOptionTitleBar bar;
    bar.text = title;
    bar.fontMetrics = QFontMetrics(font);
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    QStyle* style = QApplication::style();
    const int height = style->pixelMetric(QStyle::PM_TitleBarHeight, &bar);
    // What the style's title bar leaves for the title at some width is that width less its icon
    // and buttons; half the bar's height of room on each side of the text.
    constexpr int probe = 1000;
    bar.rect = QRect(0, 0, probe, height);
    const int label =
        style->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel).width();
    return probe - label + bar.fontMetrics.horizontalAdvance(title) + height;
}

} // namespace

void fitToTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const QMargins margins = grid->contentsMargins();
    const int width = titleBarWidth(box.windowTitle()) - margins.left() - margins.right();
    // The box takes the width its layout needs at least; an empty row of that width sets it.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}
