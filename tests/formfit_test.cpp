// Every caption of every form shows whole in either language, with the fonts of this system
// (which are wider than the ones the forms ask for): labels, wrapped sentences, buttons, check
// boxes, group box titles and tabs.

#include "editor/TAboutBox.h"
#include "editor/TFDatoVariable.h"
#include "editor/TFMargenes.h"
#include "editor/TFZembrolat.h"

#include "platform/exception.h"
#include "platform/guard.h"
#include "platform/screen.h"
#include "sheet/TFPapel.h"
#include "sheet/TFPrint.h"
#include "sheet/TFPuntero.h"
#include "sheet/mylabel.h"
#include "sheet/prompt.h"
#include "sheet/strings.h"
#include "tests/testutil.h"

#include "ui_TFPuntero.h"
#include "ui_TFZembrolat.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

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
    // A list shows each of its items whole in its field.
    for (const QComboBox* list : form->findChildren<QComboBox*>()) {
        if (!shown(list)) continue;
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = list->isEditable();
        option.frame = list->hasFrame();
        const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, list);
        for (int i = 0; i < list->count(); ++i)
            if (list->fontMetrics().horizontalAdvance(list->itemText(i)) > field.width())
                cut << list->objectName() + QStringLiteral(" item: ") + list->itemText(i);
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

// Whether a box is wide enough for its whole title on a title bar as the style draws one: in the
// bold title font, beside the window's icon and the minimise, maximise and close buttons.
bool titleShowsWhole(const QWidget& box) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    QStyleOptionTitleBar bar;
    bar.text = box.windowTitle();
    bar.fontMetrics = QFontMetrics(font);
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    bar.rect = QRect(0, 0, box.width(), box.style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar));
    const QRect label =
        box.style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, &box);
    return bar.fontMetrics.horizontalAdvance(bar.text) <= label.width();
}

// The title of the next modal box, and whether it shows whole; the box is then closed.
struct SeenBox {
    QString title;
    bool whole = false;
};

void takeNextBox(std::vector<SeenBox>& seen) {
    QTimer::singleShot(0, [&seen] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        seen.push_back({box->windowTitle(), titleShowsWhole(*box)});
        box->close();
    });
}

// The program's message boxes are at least as wide as their titles, also with a short message.
TEST_P(FormFit, EveryMessageBoxShowsItsTitle) {
    TFZembrolat window;
    GetParam() ? window.castellano1Click() : window.English1Click();
    window.show();
    std::vector<SeenBox> seen;

    // A picture that cannot be loaded, through the window.
    QTemporaryDir folder;
    const QString broken = folder.filePath(QStringLiteral("broken.png"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture");
    }
    takeNextBox(seen);
    EXPECT_FALSE(window.loadBackgroundImage(broken));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, GetParam() ? QStringLiteral("Error al intentar cargar la imagen")
                                        : QStringLiteral("Error while trying to load the image"));

    // The other titles of the standard boxes, and of the program's own box, under a short text.
    for (const QString& title :
         {langText(78), langText(97), QStringLiteral("Error"), QStringLiteral("Printer Error")}) {
        takeNextBox(seen);
        prompter().ask(&window, QStringLiteral("x"), title, Prompter::Icon::Error,
                       Prompter::Buttons::Ok);
    }
    for (const QString& title : {langText(78), langText(79), langText(37), langText(41),
                                 langText(45), langText(160), QStringLiteral("ActualizaLabel()")}) {
        takeNextBox(seen);
        showMessageDialog(&window, QStringLiteral("x"), title);
    }
    // An error that escaped a command.
    takeNextBox(seen);
    runGuarded([] { throw Exception(QStringLiteral("x")); });

    ASSERT_EQ(seen.size(), 13u);
    for (const SeenBox& box : seen)
        EXPECT_TRUE(box.whole) << box.title.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, FormFit, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Spanish" : "English";
                         });

} // namespace
