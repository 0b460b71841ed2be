/*
 * Tests the fixed-size message dialog TFPuntero and its picture, the prompter's question boxes,
 * the error-text helper and the conversion of file filters to Qt name filters. answerNextBox sets
 * a zero-delay timer before the modal call, so its callback runs inside that box's own event loop,
 * records the title, text, format and size, then clicks the named button. While a ScriptedPrompter
 * exists, messages go to it instead of to a box.
 */
#include "sheet/TFPuntero.h"

#include "sheet/prompt.h"
#include "sheet/strings.h"
#include "tests/scriptedprompter.h"

#include "ui_TFPuntero.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <unistd.h>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The default member initializer reads uiSpanish on construction and the destructor puts it back,
// so a test may switch language freely.
class LanguageGuard {
public:
    ~LanguageGuard() { uiSpanish = saved; }

private:
    bool saved = uiSpanish;
};

TEST(MessageDialog, HasItsFixedLayoutInEitherLanguage) {
    const LanguageGuard guard;
    for (const bool spanish : {true, false}) {
        uiSpanish = spanish;
        TFPuntero box(nullptr);
        EXPECT_EQ(box.size(), QSize(428, 169));
        // Equal minimum and maximum sizes keep the box at a fixed size.
        EXPECT_EQ(box.minimumSize(), box.maximumSize());
        EXPECT_EQ(box.ui->Image1->geometry(), QRect(8, 0, 150, 130));
        EXPECT_EQ(box.ui->Image1->pixmap().size(), QSize(150, 130));
        EXPECT_EQ(box.ui->Label1->geometry(), QRect(164, 8, 248, 105));
        EXPECT_TRUE(box.ui->Label1->wordWrap());
        EXPECT_EQ(box.ui->Button1->geometry(), QRect(337, 132, 75, 25));
        EXPECT_EQ(box.ui->Button1->text(), langText(125));
        EXPECT_EQ(box.palette().color(QPalette::Window), QColor(Qt::white));
    }
}

TEST(MessageDialog, PictureIsALineDrawingOnWhite) {
    const QImage picture = presenterPicture();
    ASSERT_EQ(picture.size(), QSize(150, 130));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white));
    // Counts pixels with a gray level under 64 as line; more than 300 and under a quarter of the
    // 19500 pixels.
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 64) ++dark;
    // Some lines, mostly paper.
    EXPECT_GT(dark, 300);
    EXPECT_LT(dark, picture.width() * picture.height() / 4);
}

// Answers the next modal box from the event loop with the button whose text is buttonText, after
// taking what it shows.
struct ModalAnswer {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QSize size;
    // Set only when the callback found a modal widget, so a test can tell that a box really
    // opened.
    bool seen = false;
};

// The timer captures seen by reference, so it must outlive the modal call. Mnemonic ampersands are
// stripped before the button texts are compared, and a box with no matching button is simply
// closed.
void answerNextBox(ModalAnswer& seen, const QString& buttonText) {
    QTimer::singleShot(0, [&seen, buttonText] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.size = box->size();
        if (auto* puntero = qobject_cast<TFPuntero*>(box)) {
            seen.text = puntero->ui->Label1->text();
            seen.format = puntero->ui->Label1->textFormat();
        } else if (auto* message = qobject_cast<QMessageBox*>(box)) {
            seen.text = message->text();
            seen.format = message->textFormat();
        }
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
            if (button->text().remove(QLatin1Char('&')) == buttonText) {
                button->click();
                return;
            }
        }
        box->close();
    });
}

// The markup is shown literally as plain text, and a text too long for the label leaves the box at
// 428 × 169.
TEST(MessageDialog, ShowsTheMessageAsTypedAndReturnsOnOk) {
    const LanguageGuard guard;
    uiSpanish = false;
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    // Longer than the label can hold: cut at its lower edge, the box keeps its size.
    const QString text =
        QStringLiteral("Impresora <b>Oficina</b>: ") + QString(600, QLatin1Char('x'));
    ModalAnswer seen;
    answerNextBox(seen, langText(125));
    showMessageDialog(&owner, text, QStringLiteral("Imprimir"));
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, QStringLiteral("Imprimir"));
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.size, QSize(428, 169));
}

TEST(MessageDialog, GoesThroughTheScriptInTests) {
    ScriptedPrompter script;
    // With the script alive no box is shown, and exactly one message is recorded with its text and
    // caption.
    showMessageDialog(nullptr, QStringLiteral("texto"), QStringLiteral("t\u00EDtulo"));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, QStringLiteral("texto"));
    EXPECT_EQ(script.messages[0].caption, QStringLiteral("t\u00EDtulo"));
}

TEST(Prompter, QuestionsArePlainTextAndAnswerWithTheirNumbers) {
    // Each button gives its own id, and the markup in the question is shown literally as plain
    // text.
    const std::pair<QString, int> answers[] = {{QStringLiteral("Yes"), idYes},
                                               {QStringLiteral("No"), idNo},
                                               {QStringLiteral("Cancel"), idCancel}};
    for (const auto& [button, answer] : answers) {
        ModalAnswer seen;
        answerNextBox(seen, button);
        const int result = prompter().ask(nullptr, QStringLiteral("\u00BFGuardar <b>rifa</b>?"),
                                          QStringLiteral("Zembrolat"), Prompter::Icon::Question,
                                          Prompter::Buttons::YesNoCancel);
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(result, answer) << button.toStdString();
        EXPECT_EQ(seen.text, QStringLiteral("\u00BFGuardar <b>rifa</b>?"));
        EXPECT_EQ(seen.format, Qt::PlainText);
    }
}

TEST(ErrorText, ReadsTheErrorOfTheFailedCallInTheInterfaceLanguage) {
    const bool savedLanguage = uiSpanish;
    // With errno at 0 the text is empty, so a message built as words plus two line feeds ends in
    // those line feeds.
    errno = 0;
    EXPECT_EQ(getLastErrorText(), QString());
    // Words, two line feeds and no error text end in the two line feeds.
    EXPECT_TRUE(
        (QStringLiteral("Error:\n\n") + getLastErrorText()).endsWith(QStringLiteral("\n\n")));

    // The failed open sets errno, which the helper reads in English; switched to Spanish, ELOOP
    // comes back in Spanish.
    ASSERT_EQ(::open("/nonexistent-zbl/x", O_RDONLY), -1);
    EXPECT_EQ(getLastErrorText(), QStringLiteral("No such file or directory"));
    uiSpanish = true;
    errno = ELOOP;
    EXPECT_EQ(getLastErrorText(),
              QString::fromUtf16(u"Demasiados niveles de enlaces simb\u00F3licos"));
    uiSpanish = savedLanguage;
    errno = 0;
}

TEST(FileDialogs, FiltersBecomeQtNameFiltersInBothCases) {
    // Descriptions and patterns alternate, split on '|'. Each pattern with letters is listed as
    // typed and in the other case, ";" becomes a space, and a filter with an empty pattern, an odd
    // part count or no text gives no filters.
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("Archivo de Zembrolatas (*.zbl)|*.ZBL"),
         {QStringLiteral("Archivo de Zembrolatas (*.ZBL *.zbl)")}},
        {QStringLiteral("JPEG|*.jpg;*.jpeg|Todos|*.*"),
         {QStringLiteral("JPEG (*.jpg *.JPG *.jpeg *.JPEG)"), QStringLiteral("Todos (*.*)")}},
        {QStringLiteral("Sin patrones|"), {}},
        {QStringLiteral("Impar"), {}},
        {QString(), {}},
    };
    for (const auto& [filter, expected] : cases)
        EXPECT_EQ(qtNameFilters(filter), expected) << filter.toStdString();
}

} // namespace
