/*
 * Every modal question, message box and file, font, colour or folder choice goes through one
 * Prompter. prompter() hands out the one installed with setPrompter or, while none is, a
 * file-scope DialogPrompter that shows Qt dialogs; showPlainMessage goes through whichever is
 * current. File dialogs turn the text tables' "description|patterns" filters into Qt name filters
 * with qtNameFilters. The base class answers font and colour as a cancel, but its chooseFolders
 * opens a real folder dialog, so a replacement prompter has to override it to avoid a window.
 */
#include "sheet/prompt.h"

#include "platform/titlebar.h"
#include "sheet/TFPuntero.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QListView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTreeView>

namespace {

// Icon::None, and any value outside the enum, give NoIcon.
QMessageBox::Icon boxIcon(Prompter::Icon icon) {
    switch (icon) {
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Warning:
        return QMessageBox::Warning;
    case Prompter::Icon::Error:
        return QMessageBox::Critical;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Gives an empty text when the dialog is cancelled or selects nothing. An absolute initialName
// such as "/home/u/a.zbl" opens in "/home/u" with "a.zbl" preselected; a bare name is only
// preselected in the dialog's starting folder.
QString runFileDialog(QWidget* owner, const FileDialogSettings& settings,
                      const QString& initialName, bool save) {
    QFileDialog dialog(owner, settings.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(qtNameFilters(settings.filter));
    dialog.setDefaultSuffix(settings.defaultSuffix);
    if (!initialName.isEmpty()) {
        const QFileInfo initial(initialName);
        if (initial.isAbsolute()) dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QStringList runFolderDialog(QWidget* owner, const QString& title) {
    // Qt's own dialog: the desktop's may not let the user pick several folders.
    QFileDialog dialog(owner, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    // The list and tree views exist as children only because the non-native dialog was chosen
    // above; ExtendedSelection on them is what lets several folders come back from selectedFiles.
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

// Shows real dialogs.
class DialogPrompter : public Prompter {
public:
    void message(QWidget* owner, const QString& text, const QString& caption) override {
        execMessageDialog(owner, text, caption);
    }

    int ask(QWidget* owner, const QString& text, const QString& caption, Icon icon,
            Buttons buttons) override {
        // Buttons::Ok keeps this single OK button.
        QMessageBox::StandardButtons shown = QMessageBox::Ok;
        if (buttons == Buttons::YesNo) shown = QMessageBox::Yes | QMessageBox::No;
        if (buttons == Buttons::YesNoCancel)
            shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        QMessageBox box(boxIcon(icon), caption, text, shown, owner);
        // Plain text, so a caption or file name holding '<' is shown as written rather than read
        // as markup.
        box.setTextFormat(Qt::PlainText);
        fitToTitle(box);
        // Escape answers Cancel on the three-button box; a Yes/No box falls through to the default
        // below.
        if (buttons == Buttons::YesNoCancel) box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
        case QMessageBox::Yes:
            return idYes;
        case QMessageBox::No:
            return idNo;
        case QMessageBox::Cancel:
            return idCancel;
        case QMessageBox::Ok:
            return idOk;
        default:
            break;
        }
        // A box closed without one of its buttons answers idNo on a Yes/No box and idCancel
        // otherwise, so callers comparing against idYes never see a yes they did not get.
        return buttons == Buttons::YesNo ? idNo : idCancel;
    }

    QString openFileName(QWidget* owner, const FileDialogSettings& dialog,
                         const QString& initialName) override {
        return runFileDialog(owner, dialog, initialName, false);
    }

    QString saveFileName(QWidget* owner, const FileDialogSettings& dialog,
                         const QString& initialName) override {
        return runFileDialog(owner, dialog, initialName, true);
    }

    std::optional<QFont> chooseFont(QWidget* owner, const QFont& initial) override {
        QFontDialog dialog(initial, owner);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.selectedFont();
    }

    std::optional<QColor> chooseColor(QWidget* owner, const QColor& initial) override {
        QColorDialog dialog(initial, owner);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.selectedColor();
    }
};

// current stays null until setPrompter; the prompter it points to is not owned and must outlive
// its use.
DialogPrompter dialogPrompter;
Prompter* current = nullptr;

} // namespace

std::optional<QFont> Prompter::chooseFont(QWidget*, const QFont&) {
    return std::nullopt;
}

std::optional<QColor> Prompter::chooseColor(QWidget*, const QColor&) {
    return std::nullopt;
}

QStringList Prompter::chooseFolders(QWidget* owner, const QString& title) {
    return runFolderDialog(owner, title);
}

Prompter& prompter() {
    return current ? *current : dialogPrompter;
}

void setPrompter(Prompter* replacement) {
    current = replacement;
}

void showPlainMessage(QWidget* owner, const QString& text, const QString& caption) {
    prompter().ask(owner, text, caption, Prompter::Icon::None, Prompter::Buttons::Ok);
}

QStringList qtNameFilters(const QString& filter) {
    // A trailing parenthesised group is stripped from a description before the built pattern list
    // is appended, so "Images (*.png)|*.png" becomes "Images (*.png *.PNG)" rather than showing
    // two groups.
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Works on description/pattern pairs; a last description with no pattern part after it is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.remove(shownPatterns);
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            // Each pattern is offered as written, lower-cased and upper-cased without duplicates:
            // "*.Png" gives "*.Png *.png *.PNG", while "*.*" stays one pattern.
            for (const QString& variant : {trimmed, trimmed.toLower(), trimmed.toUpper()}) {
                if (!variant.isEmpty() && !patterns.contains(variant)) patterns.append(variant);
            }
        }
        // A pair whose pattern part holds only blanks or separators yields no filter at all.
        if (patterns.isEmpty()) continue;
        result.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')'));
    }
    return result;
}
