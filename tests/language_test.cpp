#include "editor/TAboutBox.h"
#include "editor/TFDatoVariable.h"
#include "editor/TFZembrolat.h"
#include "editor/app.h"
#include "editor/preferences.h"

#include "platform/screen.h"
#include "sheet/mylabel.h"
#include "sheet/printersetupdialog.h"
#include "sheet/strings.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"

#include "ui_TAboutBox.h"
#include "ui_TFZembrolat.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

class Language : public ::testing::Test {
protected:
    Language() {
        setScreenGeometryOverride([] { return ScreenGeometry{1920, 508}; });
    }
    ~Language() override {
        setScreenGeometryOverride({});
        setModalRunner({});
        uiSpanish = savedLanguage;
    }

    NoCupsEnvironment noCups;
    ScriptedPrompter prompt;
    const bool savedLanguage = uiSpanish;
};

TEST_F(Language, TheMenuSwitchesTheTextsAndStoresTheChoice) {
    uiSpanish = false;
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    ui.ComboLang->setCurrentIndex(2);

    ui.castellano1->trigger();
    EXPECT_TRUE(uiSpanish);
    EXPECT_EQ(loadLanguagePref(), 1);
    EXPECT_EQ(ui.Archivo1->title(), spanishStrings.at(0));
    EXPECT_EQ(ui.AlignBtnRight->toolTip(), langText(70));
    // No label selected: the numerals box shows no choice.
    EXPECT_EQ(ui.ComboLang->currentIndex(), -1);
    EXPECT_EQ(ui.ComboLang->itemText(nsRoman), langText(77));

    ui.English1->trigger();
    EXPECT_FALSE(uiSpanish);
    EXPECT_EQ(loadLanguagePref(), 2);
    EXPECT_EQ(ui.Archivo1->title(), englishStrings.at(0));

    // The menu ticks the language in use, and only that one.
    for (const bool spanish : {true, false, true}) {
        (spanish ? ui.castellano1 : ui.English1)->trigger();
        emit ui.Idioma1->aboutToShow();
        EXPECT_EQ(ui.castellano1->isChecked(), spanish);
        EXPECT_EQ(ui.English1->isChecked(), !spanish);
    }
}

TEST_F(Language, TheSelectedLabelKeepsItsAlignmentAndNumeralsShown) {
    uiSpanish = true;
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    auto* label = new MyLabel(3, nullptr, ltSequential, true);
    window.label_vector.push_back(label);
    const struct {
        LabelAlignment alignment;
        NumeralSystem numerals;
        QToolButton* down;
    } cases[] = {
        {laRight, nsRoman, ui.AlignBtnRight},
        {laCenter, nsChinese, ui.AlignBtnCenter},
        {laLeft, nsJapanese, ui.AlignBtnLeft},
    };
    window.selectedLabel = label;
    for (const auto& c : cases) {
        label->alignment = c.alignment;
        label->numeracion = c.numerals;
        ui.AlignBtnLeft->setChecked(true);
        uiSpanish ? window.English1Click() : window.castellano1Click();
        EXPECT_TRUE(c.down->isChecked()) << c.down->objectName().toStdString();
        EXPECT_EQ(ui.ComboLang->currentIndex(), int(c.numerals));
        EXPECT_EQ(ui.ComboLang->currentText(), langText(74 + int(c.numerals)));
        // Showing them changed nothing in the label.
        EXPECT_EQ(label->alignment, c.alignment);
        EXPECT_EQ(label->numeracion, c.numerals);
    }
}

// The stored choice wins over the user's locale at the next start.
TEST_F(Language, TheNextStartSpeaksTheChosenLanguage) {
    const ScopedEnv spanishLocale("LC_ALL", QByteArray("es_ES.UTF-8"));
    ASSERT_TRUE(isSpanishLocale());
    {
        TFZembrolat window;
        EXPECT_TRUE(uiSpanish);
        window.English1Click();
    }
    uiSpanish = true;
    TFZembrolat again;
    EXPECT_FALSE(uiSpanish);
    EXPECT_EQ(again.ui->Archivo1->title(), englishStrings.at(0));
}

// The status bar shows the hint of the control under the mouse, in the language in use.
TEST_F(Language, TheStatusBarShowsTheHintUnderTheMouse) {
    uiSpanish = false;
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    window.show();
    const auto hover = [&](QWidget* control) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), control->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(control, &enter);
        return ui.StatusBar1->currentMessage();
    };
    const auto leave = [&](QWidget* control) {
        QEvent left(QEvent::Leave);
        QApplication::sendEvent(control, &left);
        return ui.StatusBar1->currentMessage();
    };
    for (const bool spanish : {true, false}) {
        SCOPED_TRACE(spanish ? "Spanish" : "English");
        (spanish ? ui.castellano1 : ui.English1)->trigger();
        EXPECT_EQ(hover(ui.AlignBtnRight), langText(70));
        EXPECT_EQ(leave(ui.AlignBtnRight), QString());
        EXPECT_EQ(hover(ui.AlignBtnLeft), langText(68));
        // A label carries the hint of its kind in the language it was made in.
        auto* label = new MyLabel(0, ui.Panel2, ltVariableQR, true);
        window.label_vector.push_back(label);
        EXPECT_EQ(hover(label), langText(55));
    }
    // A name longer than its caption is its hint: shown as typed, markup and all.
    const QString name =
        QStringLiteral("/trabajos/<b>fondos</b>/una imagen de fondo muy larga.png");
    window.imagePath = name;
    window.reloadBackgroundImage();
    EXPECT_EQ(hover(ui.LblFile), name);
    EXPECT_EQ(shownToolTip(*ui.LblFile), name);
}

// ---- Qt's own texts ----------------------------------------------------------------------------

// The texts of the buttons of the next message box, which is then closed as with Esc.
void takeButtonsOfNextBox(QStringList& texts) {
    QTimer::singleShot(0, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (const QAbstractButton* button : box->buttons())
            texts << button->text();
        texts.sort();
        box->escapeButton()->click();
    });
}

// The boxes and menus that Qt draws speak the language chosen in the menu, switched back and
// forth, with Qt's own words for them.
TEST_F(Language, QtsOwnTextsFollowTheLanguage) {
    uiSpanish = false;
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    ui.IncluirImagen->click();
    ASSERT_TRUE(window.isModified());
    setPrompter(nullptr);
    const struct {
        QAction* language;
        QStringList buttons;
        QString undo;
    } cases[] = {
        {ui.castellano1, {"&No", "&S\u00ED", "Cancelar"}, "&Deshacer"},
        {ui.English1, {"&No", "&Yes", "Cancel"}, "&Undo"},
        {ui.castellano1, {"&No", "&S\u00ED", "Cancelar"}, "&Deshacer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.undo.toStdString());
        c.language->trigger();
        // File > New on a modified document asks whether to save it; Esc keeps it.
        QStringList buttons;
        takeButtonsOfNextBox(buttons);
        ui.Nuevo1->trigger();
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_TRUE(window.isModified());
        // An edit box's right-click menu.
        const std::unique_ptr<QMenu> menu(ui.Edit1->createStandardContextMenu());
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_TRUE(menu->actions().first()->text().startsWith(c.undo + QLatin1Char('\t')))
            << menu->actions().first()->text().toStdString();
    }
    setPrompter(&prompt);
    window.English1Click();
}

// The language stored in pref.ini puts Qt's own texts in that language from the start, without
// a switch in the menu.
TEST_F(Language, QtsOwnTextsSpeakTheStoredLanguageFromTheStart) {
    const QString path = getPrefFilePath();
    ASSERT_TRUE(path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const auto forget = qScopeGuard([&path] { QFile::remove(path); });
    const struct {
        const char* stored;
        bool spanish;
        QStringList buttons;
    } cases[] = {
        {"[Pref]\nlang=1\n", true, {"&No", "&S\u00ED", "Cancelar"}},
        {"[Pref]\nlang=2\n", false, {"&No", "&Yes", "Cancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spanish ? "Spanish stored" : "English stored");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.stored);
        }
        // Qt's texts as the other language left them.
        useQtTranslation(!c.spanish);
        uiSpanish = !c.spanish;
        TFZembrolat window;
        EXPECT_EQ(uiSpanish, c.spanish);
        window.ui->IncluirImagen->click();
        ASSERT_TRUE(window.isModified());
        // File > New on a modified document asks whether to save it; Esc keeps it.
        setPrompter(nullptr);
        QStringList buttons;
        takeButtonsOfNextBox(buttons);
        window.ui->Nuevo1->trigger();
        setPrompter(&prompt);
        EXPECT_EQ(buttons, c.buttons);
    }
    useQtTranslation(false);
}

// Without Qt's translation files Qt's texts stay as Qt has them built in, also after Spanish
// ones were in use.
TEST_F(Language, WithoutQtsTranslationsQtsTextsStayEnglish) {
    const auto buttonsOfAQuestion = [] {
        QStringList buttons;
        takeButtonsOfNextBox(buttons);
        prompter().ask(nullptr, QStringLiteral("?"), langText(78), Prompter::Icon::Question,
                       Prompter::Buttons::YesNoCancel);
        return buttons;
    };
    setPrompter(nullptr);
    useQtTranslation(true);
    EXPECT_EQ(buttonsOfAQuestion(), (QStringList{"&No", "&S\u00ED", "Cancelar"}));
    const QTemporaryDir empty;
    for (const bool spanish : {true, false}) {
        useQtTranslation(spanish, empty.path());
        EXPECT_EQ(buttonsOfAQuestion(), (QStringList{"&No", "&Yes", "Cancel"}));
    }
    setPrompter(&prompt);
    useQtTranslation(false);
}

// ---- Help and the web page ----------------------------------------------------------------------

// A stand-in xdg-open first on PATH that writes down the arguments it was given, one per line
// after their count, and an xdg-mime that names a PDF reader when reader is true.
class RecordingOpener {
public:
    explicit RecordingOpener(bool reader)
        : record(bin.filePath(QStringLiteral("opened"))),
          path("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin") {
        write(QStringLiteral("xdg-open"),
              QStringLiteral("#!/bin/sh\n{ echo $#; for a in \"$@\"; do echo \"$a\"; done; } > "
                             "'%1.tmp'\nmv '%1.tmp' '%1'\n")
                  .arg(record));
        write(QStringLiteral("xdg-mime"), reader
                                              ? QStringLiteral("#!/bin/sh\necho reader.desktop\n")
                                              : QStringLiteral("#!/bin/sh\nexit 0\n"));
    }

    // The arguments of the one call, once it has come; none when there was no call.
    QStringList opened(int waitMs = 5000) const {
        if (!QTest::qWaitFor([this] { return QFile::exists(record); }, waitMs)) return {};
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        lines.removeLast();
        EXPECT_EQ(lines.value(0).toInt(), lines.size() - 1);
        return lines.mid(1);
    }

    void forget() const { QFile::remove(record); }

private:
    void write(const QString& name, const QString& script) {
        QFile file(bin.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.toUtf8());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }

    QTemporaryDir bin;
    QString record;
    ScopedEnv path;
};

TEST_F(Language, HelpOpensTheDocumentOfTheLanguageAsOneFileUrl) {
    // The installed data folder, with a space and a letter beyond ASCII on the way.
    QTemporaryDir data;
    const QString home = data.filePath(QStringLiteral("datos de a\u00F1o"));
    const ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(home));
    const QString folder = home + QStringLiteral("/Orvandell/Zembrolat");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name :
         {QStringLiteral("Ayuda de Zembrolat.pdf"), QStringLiteral("Zembrolat_en_hlp.pdf")}) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
    }

    const RecordingOpener opener(true);
    TFZembrolat window;
    window.castellano1Click();
    window.ui->AyudadeZembrolat1->trigger();
    // One argument, percent-encoded: spaces and letters cannot split or change it.
    EXPECT_EQ(opener.opened(),
              QStringList{QStringLiteral("file://") + data.path() +
                          QStringLiteral("/datos%20de%20a%C3%B1o/Orvandell/Zembrolat/"
                                         "Ayuda%20de%20Zembrolat.pdf")});
    EXPECT_TRUE(prompt.messages.empty());

    opener.forget();
    window.English1Click();
    window.ui->AyudadeZembrolat1->trigger();
    const QStringList english = opener.opened();
    ASSERT_EQ(english.size(), 1);
    EXPECT_TRUE(english[0].endsWith(QStringLiteral("/Zembrolat_en_hlp.pdf")));
    EXPECT_EQ(QUrl(english[0]).toLocalFile(), folder + QStringLiteral("/Zembrolat_en_hlp.pdf"));

    // No help document anywhere: nothing opens, nothing is said.
    opener.forget();
    QDir(folder).removeRecursively();
    window.ui->AyudadeZembrolat1->trigger();
    EXPECT_TRUE(opener.opened(1000).isEmpty());
    EXPECT_TRUE(prompt.messages.empty());
}

// The build puts both help documents beside the program, each in its language.
TEST_F(Language, TheBuildMakesBothHelpDocuments) {
    for (const bool spanish : {true, false}) {
        uiSpanish = spanish;
        SCOPED_TRACE(spanish ? "Spanish" : "English");
        const QString pdf = QDir(QStringLiteral(ZBL_PROGRAM_DIR)).filePath(langText(80));
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
        EXPECT_GE(pdfPageCount(pdf), 2);
        const ToolResult info = runTool(QStringLiteral("pdfinfo"), {pdf});
        ASSERT_TRUE(info.ok);
        EXPECT_TRUE(info.text().contains(QStringLiteral("Title:           ") + langText(27)))
            << info.text().toStdString();
        const ToolResult words = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(words.ok);
        const QString text = words.text();
        EXPECT_TRUE(text.startsWith(langText(27) + QLatin1Char('\n')))
            << text.left(80).toStdString();
        // The captions the user sees in that language.
        for (const int id : {33, 47, 51, 140})
            EXPECT_TRUE(text.contains(langText(id))) << langText(id).toStdString();
    }
}

// The help names keys as the menus show them in its language: every key combination it names is
// one a menu shows, and no key goes by the name it has in the other language.
TEST_F(Language, TheHelpNamesKeysAsTheMenusShowThem) {
    uiSpanish = false;
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    auto* label = new MyLabel(0, ui.Panel2, ltVariableText, true);
    window.label_vector.push_back(label);
    // Keys the help may name alone or in a combination: Qt's names for them in each language.
    const QKeyCombination keys[] = {
        Qt::CTRL | Qt::Key_X, Qt::SHIFT | Qt::Key_X, Qt::ALT | Qt::Key_X, Qt::Key_Escape,
        Qt::Key_Delete,       Qt::Key_Return,        Qt::Key_Enter,       Qt::Key_Backspace,
        Qt::Key_Tab,          Qt::Key_Insert};
    QSet<QString> names[2];
    QSet<QString> shown[2];
    QString help[2];
    for (const bool spanish : {true, false}) {
        (spanish ? ui.castellano1 : ui.English1)->trigger();
        for (const QKeyCombination key : keys) {
            const QString name = QKeySequence(key).toString(QKeySequence::NativeText);
            names[spanish] << (key.keyboardModifiers() ? name.section(QLatin1Char('+'), 0, 0)
                                                       : name);
        }
        // The main window's menus and the list editor's.
        TFDatoVariable lists(&window, ui.ListBox1, label);
        for (const QWidget* owner : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&lists)})
            for (const QMenu* menu : owner->findChildren<QMenu*>())
                for (const QAction* action : menu->actions())
                    if (!action->shortcut().isEmpty())
                        shown[spanish] << action->shortcut().toString(QKeySequence::NativeText);
        const QString pdf = QDir(QStringLiteral(ZBL_PROGRAM_DIR)).filePath(langText(80));
        const ToolResult words = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(words.ok) << pdf.toStdString();
        help[spanish] = words.text();
        // The key the Edit menu deletes with is the one the help names.
        EXPECT_TRUE(
            help[spanish].contains(ui.Eliminar1->shortcut().toString(QKeySequence::NativeText)))
            << ui.Eliminar1->shortcut().toString(QKeySequence::NativeText).toStdString();
    }
    ASSERT_NE(names[true], names[false]) << "Qt's Spanish key names are missing";

    QStringList modifiers;
    for (const QString& name : names[true] + names[false])
        modifiers << QRegularExpression::escape(name);
    const auto unicode = QRegularExpression::UseUnicodePropertiesOption;
    const QRegularExpression combination(
        QStringLiteral("\\b(?:%1)\\+\\s*[^\\s),.;:]+").arg(modifiers.join(u'|')), unicode);
    for (const bool spanish : {true, false}) {
        SCOPED_TRACE(spanish ? "Spanish" : "English");
        for (const QRegularExpressionMatch& match : combination.globalMatch(help[spanish])) {
            const QString named = match.captured().remove(QRegularExpression("\\s"));
            EXPECT_TRUE(shown[spanish].contains(named)) << named.toStdString();
        }
        for (const QString& other : names[!spanish] - names[spanish]) {
            const QRegularExpression word(
                QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(other)), unicode);
            EXPECT_FALSE(help[spanish].contains(word)) << other.toStdString();
        }
    }
}

TEST_F(Language, HelpWithoutAPdfReaderSaysSoAndOpensNothing) {
    const RecordingOpener opener(false);
    uiSpanish = false;
    TFZembrolat window;
    window.ui->AyudadeZembrolat1->trigger();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, QStringLiteral("PDF Reader not found"));
    EXPECT_EQ(prompt.messages[0].caption, QStringLiteral("Help File"));
    EXPECT_TRUE(opener.opened(1000).isEmpty());
}

TEST_F(Language, TheWebPageOpensInTheLanguageInUse) {
    const RecordingOpener opener(true);
    uiSpanish = true;
    TFZembrolat window;
    for (const bool spanish : {true, false}) {
        opener.forget();
        uiSpanish = spanish;
        window.ui->WebSite1->trigger();
        const QStringList opened = opener.opened();
        EXPECT_EQ(opened, QStringList{langText(150)});
        EXPECT_TRUE(opened.value(0).startsWith(QStringLiteral("https://")));
    }
}

// ---- The about box ------------------------------------------------------------------------------

TEST_F(Language, TheAboutBoxShowsTheProgramAndLinksItsWebPage) {
    const RecordingOpener opener(true);
    for (const bool spanish : {false, true}) {
        SCOPED_TRACE(spanish ? "Spanish" : "English");
        uiSpanish = spanish;
        TFZembrolat window;
        int shown = 0;
        setModalRunner([&](QDialog& dialog) {
            ++shown;
            auto& box = static_cast<TAboutBox&>(dialog);
            EXPECT_EQ(box.windowTitle(), langText(29));
            EXPECT_EQ(box.ui->ProductName->text(), langText(78));
            EXPECT_EQ(box.ui->Version->text(), langText(104) + QStringLiteral("9.5.2.9 - 64 bit"));
            EXPECT_EQ(box.ui->Comments->text(), langText(161));
            EXPECT_EQ(box.palette().color(QPalette::Window), QColor(248, 246, 247));
            EXPECT_FALSE(box.ui->ProgramIcon->pixmap().isNull());
            opener.forget();
            QTest::mouseClick(box.ui->Label1, Qt::LeftButton);
            EXPECT_EQ(opener.opened(), QStringList{langText(150)});
            box.ui->OKButton->click();
            return box.result();
        });
        window.ui->AcercadeZembrolat1->trigger();
        EXPECT_EQ(shown, 1);
    }
    uiSpanish = false;
    EXPECT_EQ(langText(104) + QStringLiteral("9.5.2.9 - 64 bit"),
              QStringLiteral("Version: 9.5.2.9 - 64 bit"));
}

} // namespace
