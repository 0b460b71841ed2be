#include "sheet/TFPrint.h"
#include "sheet/prompt.h"
#include "sheet/strings.h"

#include "ui_TFPrint.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The window that owns the document, as far as the dialog sees it.
class FakePrintHost : public PrintDialogHost {
public:
    QString sheetCountText() const override { return sheets; }
    // Marks the document changed, so tests can tell whether the dialog wrote the count back.
    void setSheetCountText(const QString& text) override {
        sheets = text;
        modified = true;
    }
    // Fixed captions let tests check how the dialog joins them: "Format:" and "A4" show as
    // "Format: A4".
    QString printerCaption() const override { return QStringLiteral("Office laser"); }
    QString formatCaption() const override { return QStringLiteral("Format:"); }
    QString paperCaption() const override { return QStringLiteral("A4"); }
    QString sizeCaption() const override { return QStringLiteral("Size:"); }
    QString printableSizeCaption() const override { return QStringLiteral("203 x 290 mm"); }
    bool printerMakesCopies() const override { return makesCopies; }
    int printerCopies() const override { return copies; }
    bool printerCollates() const override { return collates; }

    QString sheets = QStringLiteral("25");
    bool modified = false;
    // With makesCopies false the dialog starts from one copy whatever copies holds (see
    // ThePrintersOwnCopiesAndCollation).
    bool makesCopies = true;
    int copies = 1;
    bool collates = true;
};

// Messages are recorded instead of shown.
class RecordingPrompter : public Prompter {
public:
    // Registered in the constructor and cleared in the destructor. As a fixture member it is built
    // before, and destroyed after, any dialog made in a test body.
    RecordingPrompter() { setPrompter(this); }
    ~RecordingPrompter() override { setPrompter(nullptr); }
    void message(QWidget*, const QString& text, const QString& caption) override {
        messages.push_back({text, caption});
    }
    // Every question is answered No.
    int ask(QWidget*, const QString&, const QString&, Icon, Buttons) override { return idNo; }
    QString openFileName(QWidget*, const FileDialogSettings&, const QString&) override {
        return {};
    }
    QString saveFileName(QWidget*, const FileDialogSettings&, const QString&) override {
        return {};
    }

    struct Message {
        QString text, caption;
    };
    std::vector<Message> messages;
};

class TFPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // uiSpanish is read when a dialog is built. Saving it and forcing English keeps the
        // expected texts independent of test order.
        savedLanguage = uiSpanish;
        uiSpanish = false;
    }
    void TearDown() override { uiSpanish = savedLanguage; }

    // The dialog shown (not blocking) and Print pressed: whether it closed accepted.
    bool pressPrint(TFPrint& dialog) {
        // open() shows the dialog and returns at once, so the click runs within this call.
        // Acceptance must also hide the dialog.
        dialog.open();
        dialog.ui->BtnPrint->click();
        return dialog.result() == QDialog::Accepted && !dialog.isVisible();
    }

    bool savedLanguage = false;
    FakePrintHost host;
    RecordingPrompter prompts;
};

TEST_F(TFPrintTest, OpensWithTheDocumentsSheetsAndAllChosen) {
    TFPrint dialog(nullptr, &host);
    EXPECT_EQ(dialog.ui->ENPliegos->text(), QStringLiteral("25"));
    // The range box starts as 1 to the sheet count: 25 gives "1-25".
    EXPECT_EQ(dialog.ui->Edit1->text(), QStringLiteral("1-25"));
    EXPECT_TRUE(dialog.ui->RadioButton1->isChecked());
    EXPECT_FALSE(dialog.rangeChosen());
    EXPECT_EQ(dialog.ui->LPrinter->text(), QStringLiteral("Office laser"));
    EXPECT_EQ(dialog.ui->LFormat->text(), QStringLiteral("Format: A4"));
    EXPECT_EQ(dialog.ui->LPaperSize->text(), QStringLiteral("Size: 203 x 290 mm"));
    EXPECT_EQ(dialog.copies(), 1);
    EXPECT_TRUE(dialog.collate());
    EXPECT_FALSE(dialog.ui->CheckBox1->isEnabled());
    EXPECT_TRUE(dialog.ui->BtnPrint->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print"));
    EXPECT_EQ(dialog.ui->GroupBox3->title(), QStringLiteral("Carbon copies"));
    EXPECT_EQ(dialog.ui->SpinEdit1->toolTip(),
              QStringLiteral("Number of copies with the same number"));
    // Showing the document's own number is no change to it.
    EXPECT_FALSE(host.modified);
}

TEST_F(TFPrintTest, TypingARangeChoosesPages) {
    TFPrint dialog(nullptr, &host);
    dialog.show();
    // End alone changes no text, so no range is chosen. The Backspace that edits "1-25" into "1-2"
    // checks RadioButton2, and then typing "0" gives "1-20".
    QTest::keyClick(dialog.ui->Edit1, Qt::Key_End);
    EXPECT_FALSE(dialog.ui->RadioButton2->isChecked());
    QTest::keyClick(dialog.ui->Edit1, Qt::Key_Backspace);
    EXPECT_TRUE(dialog.ui->RadioButton2->isChecked());
    QTest::keyClicks(dialog.ui->Edit1, QStringLiteral("0"));
    EXPECT_EQ(dialog.rangeText(), QStringLiteral("1-20"));
}

TEST_F(TFPrintTest, TheSheetCountGoesStraightIntoTheDocument) {
    {
        TFPrint dialog(nullptr, &host);
        dialog.show();
        // selectAll makes the typed "30" replace "25". Each keystroke reaches the host and refills
        // the range box at once, with no Print pressed.
        dialog.ui->ENPliegos->selectAll();
        QTest::keyClicks(dialog.ui->ENPliegos, QStringLiteral("30"));
        EXPECT_EQ(host.sheets, QStringLiteral("30"));
        EXPECT_TRUE(host.modified);
        EXPECT_EQ(dialog.ui->Edit1->text(), QStringLiteral("1-30"));
        // Only digits go in.
        QTest::keyClicks(dialog.ui->ENPliegos, QStringLiteral("x-"));
        EXPECT_EQ(dialog.ui->ENPliegos->text(), QStringLiteral("30"));
        dialog.reject();
    }
    // Cancel leaves the change in place.
    EXPECT_EQ(host.sheets, QStringLiteral("30"));
}

TEST_F(TFPrintTest, PrintNeedsSomeSheets) {
    TFPrint dialog(nullptr, &host);
    // Both an empty box and "0" disable Print; "7" enables it again.
    dialog.ui->ENPliegos->clear();
    EXPECT_FALSE(dialog.ui->BtnPrint->isEnabled());
    dialog.ui->ENPliegos->setText(QStringLiteral("0"));
    EXPECT_FALSE(dialog.ui->BtnPrint->isEnabled());
    dialog.ui->ENPliegos->setText(QStringLiteral("7"));
    EXPECT_TRUE(dialog.ui->BtnPrint->isEnabled());

    // Pressed anyway (Enter reaches the handler whatever the button shows).
    dialog.ui->ENPliegos->setText(QStringLiteral("0"));
    dialog.open();
    // Calling the handler directly bypasses the disabled button. The dialog then stays open,
    // records one message captioned Print and puts focus back in the sheet box.
    dialog.BtnPrintClick();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Write the number of pages to print."));
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Print"));
    EXPECT_EQ(dialog.focusWidget(), dialog.ui->ENPliegos);
}

TEST_F(TFPrintTest, CollationFollowsTheCopies) {
    TFPrint dialog(nullptr, &host);
    // Raising copies to 2 enables CheckBox1, already checked from the host's collates = true.
    dialog.ui->SpinEdit1->setValue(2);
    EXPECT_TRUE(dialog.ui->CheckBox1->isEnabled());
    EXPECT_TRUE(dialog.ui->CheckBox1->isChecked());
    dialog.ui->CheckBox1->click();
    EXPECT_FALSE(dialog.collate());
    // Unchecking shows collationPicture(1); checking again shows collationPicture(0).
    EXPECT_EQ(dialog.ui->Image1->pixmap().toImage(), TFPrint::collationPicture(1));
    dialog.ui->CheckBox1->click();
    EXPECT_EQ(dialog.ui->Image1->pixmap().toImage(), TFPrint::collationPicture(0));
    dialog.ui->SpinEdit1->setValue(1);
    EXPECT_FALSE(dialog.ui->CheckBox1->isEnabled());
    EXPECT_NE(TFPrint::collationPicture(0), TFPrint::collationPicture(1));
}

TEST_F(TFPrintTest, ThePrintersOwnCopiesAndCollation) {
    // The host's copies and collation are read when the dialog is built, so they are set first.
    // The second dialog shows a printer that makes no copies giving 1, not the host's 3.
    host.collates = false;
    host.copies = 3;
    TFPrint dialog(nullptr, &host);
    EXPECT_FALSE(dialog.collate());
    EXPECT_EQ(dialog.ui->Image1->pixmap().toImage(), TFPrint::collationPicture(1));
    EXPECT_EQ(dialog.copies(), 3);
    EXPECT_TRUE(dialog.ui->CheckBox1->isEnabled());

    host.makesCopies = false;
    TFPrint single(nullptr, &host);
    EXPECT_EQ(single.copies(), 1);
}

TEST_F(TFPrintTest, RangesOutsideTheSheetsAreRefused) {
    // Each case builds a fresh dialog on its own sheet count. Refused are ends past the count
    // (5-30, 26), a 0 at either end, and text. Accepted are a reversed range within the count
    // (30-5), a single sheet, and the whole span. The refusal names "1-" and the count.
    const struct {
        const char* sheets;
        const char* range;
        bool accepted;
    } cases[] = {
        {"25", "5-30", false}, {"25", "0-5", false}, {"25", "5-0", false}, {"25", "abc", false},
        {"25", "26", false},   {"30", "30-5", true}, {"25", "25", true},   {"25", "1-25", true},
    };
    for (const auto& c : cases) {
        host.sheets = QString::fromLatin1(c.sheets);
        prompts.messages.clear();
        TFPrint dialog(nullptr, &host);
        dialog.ui->RadioButton2->setChecked(true);
        dialog.ui->Edit1->setText(QString::fromLatin1(c.range));
        EXPECT_EQ(pressPrint(dialog), c.accepted) << c.range;
        if (c.accepted) {
            EXPECT_TRUE(prompts.messages.empty()) << c.range;
            continue;
        }
        ASSERT_EQ(prompts.messages.size(), 1u) << c.range;
        EXPECT_EQ(prompts.messages[0].text,
                  QStringLiteral("The page range is invalid.\nEnter numbers between 1-") +
                      host.sheets)
            << c.range;
        EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Print"));
    }

    // With all sheets chosen the range box is not looked at.
    host.sheets = QStringLiteral("25");
    TFPrint dialog(nullptr, &host);
    dialog.ui->Edit1->setText(QStringLiteral("abc"));
    EXPECT_TRUE(pressPrint(dialog));
}

TEST_F(TFPrintTest, CancelAndEscapeClose) {
    TFPrint dialog(nullptr, &host);
    dialog.open();
    dialog.ui->BtnCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    dialog.open();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(TFPrintTest, SpanishTexts) {
    // The Spanish message breaks its line with "\r\n" where the English one uses "\n"; both are
    // compared as the dialog builds them.
    uiSpanish = true;
    TFPrint dialog(nullptr, &host);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Imprimir"));
    EXPECT_EQ(dialog.ui->BtnCancel->text(), QStringLiteral("Cancelar"));
    dialog.ui->RadioButton2->setChecked(true);
    dialog.ui->Edit1->setText(QStringLiteral("5-30"));
    EXPECT_FALSE(pressPrint(dialog));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text,
              QStringLiteral("El intervalo de p\u00E1ginas no es v\u00E1lido.\r\nEscriba "
                             "n\u00FAmeros comprendidos entre 1-25"));
}

TEST_F(TFPrintTest, WithoutAWindowItKeepsItsOwnCount) {
    // With no host the dialog keeps the sheet count itself. Typing 12 still refills the range as
    // "1-12", and "3-12" is accepted against it.
    TFPrint dialog(nullptr, nullptr);
    dialog.ui->ENPliegos->setText(QStringLiteral("12"));
    EXPECT_EQ(dialog.ui->Edit1->text(), QStringLiteral("1-12"));
    dialog.ui->RadioButton2->setChecked(true);
    dialog.ui->Edit1->setText(QStringLiteral("3-12"));
    EXPECT_TRUE(pressPrint(dialog));
}

} // namespace
