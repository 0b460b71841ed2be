// The language menu and the help menu: switching the interface language, the help document, the
// product's web page and the about box.

#include "editor/TAboutBox.h"
#include "editor/TFZembrolat.h"
#include "editor/app.h"
#include "editor/preferences.h"

#include "platform/guard.h"
#include "platform/shellopen.h"
#include "sheet/TFPuntero.h"
#include "sheet/imageload.h"
#include "sheet/mylabel.h"
#include "sheet/printersetupdialog.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The help document called name: in the program's own folder, else in the folders where the
// program's data is installed. Empty when there is none.
QString helpDocumentPath(const QString& name) {
    if (name.isEmpty()) return QString();
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (fileExists(beside)) return beside;
    return QStandardPaths::locate(QStandardPaths::AppDataLocation, name);
}

} // namespace

void setHint(QWidget* control, const QString& text) {
    control->setToolTip(plainToolTip(text));
    control->setStatusTip(text);
}

void TFZembrolat::setupLanguageAndHelp() {
    connect(ui->castellano1, &QAction::triggered, this, guarded(&TFZembrolat::castellano1Click));
    connect(ui->English1, &QAction::triggered, this, guarded(&TFZembrolat::English1Click));
    connect(ui->Idioma1, &QMenu::aboutToShow, this, guarded(&TFZembrolat::Idioma1Click));
    connect(ui->AyudadeZembrolat1, &QAction::triggered, this,
            guarded(&TFZembrolat::AyudadeZembrolat1Click));
    connect(ui->WebSite1, &QAction::triggered, this, guarded(&TFZembrolat::WebSite1Click));
    connect(ui->AcercadeZembrolat1, &QAction::triggered, this,
            guarded(&TFZembrolat::AcercadeZembrolat1Click));
}

void TFZembrolat::castellano1Click() {
    switchLanguage(true);
}

void TFZembrolat::English1Click() {
    switchLanguage(false);
}

void TFZembrolat::switchLanguage(bool spanish) {
    uiSpanish = spanish;
    useQtTranslation(spanish);
    applyLanguage();
    // The selected label's alignment and numerals show again (the texts emptied the box); as a
    // program change, nothing is committed to the label.
    if (selectedLabel) {
        QToolButton* const down = selectedLabel->alignment == laRight    ? ui->AlignBtnRight
                                  : selectedLabel->alignment == laCenter ? ui->AlignBtnCenter
                                                                         : ui->AlignBtnLeft;
        {
            const QSignalBlocker left(ui->AlignBtnLeft);
            const QSignalBlocker center(ui->AlignBtnCenter);
            const QSignalBlocker right(ui->AlignBtnRight);
            down->setChecked(true);
        }
        const QSignalBlocker numerals(ui->ComboLang);
        ui->ComboLang->setCurrentIndex(selectedLabel->numeracion);
    }
    saveLanguagePref(spanish ? 1 : 2);
}

void TFZembrolat::Idioma1Click() {
    ui->castellano1->setChecked(uiSpanish);
    ui->English1->setChecked(!uiSpanish);
}

void TFZembrolat::AyudadeZembrolat1Click() {
    if (!isPdfReaderInstalled()) {
        showMessageDialog(this, langText(81), langText(79));
        return;
    }
    // A help document that is not there opens nothing.
    const QString document = helpDocumentPath(langText(80));
    if (!document.isEmpty()) openWithUserProgram(QUrl::fromLocalFile(document));
}

void TFZembrolat::WebSite1Click() {
    openProductWebPage();
}

void TFZembrolat::AcercadeZembrolat1Click() {
    TAboutBox box(this);
    runModal(box);
}
