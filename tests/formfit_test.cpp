// Every caption of every form shows whole in either language, with the fonts of this system
// (which are wider than the ones the forms ask for): labels, wrapped sentences, buttons, check
// boxes, group box titles and tabs.

#include "editor/TAboutBox.h"
#include "editor/TFDatoVariable.h"
#include "editor/TFMargenes.h"
#include "editor/TFZembrolat.h"

#include "platform/screen.h"
#include "sheet/TFPapel.h"
#include "sheet/TFPrint.h"
#include "sheet/TFPuntero.h"
#include "sheet/mylabel.h"
#include "sheet/strings.h"
#include "tests/testutil.h"

#include "ui_TFPuntero.h"
#include "ui_TFZembrolat.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

namespace {

QString plain(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

// The captions of a shown form that do not show whole, each named by its control.
QStringList cutCaptions(QWidget* form) {
    QStringList cut;
    const auto shown = [form](const QWidget* w) { return w->isVisibleTo(form) && w->width() > 0; };
    for (const QLabel* label : form->findChildren<QLabel*>()) {
        // Names of printers and files are cut on purpose and carry the whole name as their hint.
        if (!shown(label) || label->text().isEmpty() ||
            label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            continue;
        const bool whole = label->wordWrap()
                               ? label->heightForWidth(label->width()) <= label->height()
                               : label->sizeHint().width() <= label->width();
        if (!whole) cut << label->objectName() + QStringLiteral(": ") + label->text();
    }
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        if (!shown(button) || button->text().isEmpty()) continue;
        const int text = button->fontMetrics().horizontalAdvance(plain(button->text()));
        // A push button's frame and padding; a check box's or radio button's own hint.
        const bool whole = qobject_cast<const QPushButton*>(button)
                               ? text + 8 <= button->width()
                               : button->sizeHint().width() <= button->width();
        if (!whole) cut << button->objectName() + QStringLiteral(": ") + button->text();
    }
    for (const QGroupBox* box : form->findChildren<QGroupBox*>()) {
        if (!shown(box) || box->title().isEmpty()) continue;
        if (box->fontMetrics().horizontalAdvance(box->title()) > box->width())
            cut << box->objectName() + QStringLiteral(": ") + box->title();
    }
    for (const QTabBar* tabs : form->findChildren<QTabBar*>()) {
        if (!shown(tabs)) continue;
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) continue;
            const QRect tab = tabs->tabRect(i);
            if (tab.left() < 0 || tab.right() >= tabs->width() ||
                tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) > tab.width())
                cut << tabs->parentWidget()->objectName() + QStringLiteral(" tab: ") +
                           tabs->tabText(i);
        }
    }
    return cut;
}

class FormFit : public ::testing::TestWithParam<bool> {
protected:
    FormFit() {
        setScreenGeometryOverride([] { return ScreenGeometry{1920, 508}; });
    }
    ~FormFit() override {
        setScreenGeometryOverride({});
        uiSpanish = savedLanguage;
    }

    // A form shown, its captions checked, in the language of the test.
    void check(QWidget& form, const char* name) {
        form.show();
        QTest::qWait(20);
        EXPECT_EQ(cutCaptions(&form), QStringList()) << name;
    }

    NoCupsEnvironment noCups;
    const bool savedLanguage = uiSpanish;
};

TEST_P(FormFit, EveryCaptionShowsWhole) {
    TFZembrolat window;
    const bool spanish = GetParam();
    spanish ? window.castellano1Click() : window.English1Click();
    ASSERT_EQ(uiSpanish, spanish);
    Ui::TFZembrolat& ui = *window.ui;
    window.show();

    // The main window's pages, and the property panel of a text and of a picture label.
    for (QWidget* page : {ui.TabSheet1, ui.TabSheet2}) {
        ui.PageControl1->setCurrentWidget(page);
        check(window, qPrintable(page->objectName()));
    }
    ui.PageControl1->setCurrentWidget(ui.TabSheet3);
    for (const LabelType kind : {ltSequential, ltVariableText, ltVariableImage}) {
        auto* label = new MyLabel(0, ui.Panel2, kind, true);
        window.label_vector.push_back(label);
        window.selectedLabel = label;
        window.showLabelProperties(label);
        ui.GroupBox4->show();
        check(window, "labels page");
    }

    TFPapel paper(&window);
    check(paper, "TFPapel");
    TFPrint print(&window, nullptr);
    check(print, "TFPrint");
    // The longest message the program shows in its own box.
    TFPuntero message(&window);
    message.ui->Label1->setText(langText(81));
    check(message, "TFPuntero");
    TAboutBox about(&window);
    check(about, "TAboutBox");
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QMargins margins;
    int32_t fit = 1;
    TFMargenes marginsDialog(&window, picture, &margins, &fit);
    check(marginsDialog, "TFMargenes");
    for (MyLabel* label : window.label_vector) {
        if (label->type == ltSequential) continue;
        TFDatoVariable lists(&window, ui.ListBox1, label);
        check(lists, "TFDatoVariable");
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, FormFit, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Spanish" : "English";
                         });

} // namespace
