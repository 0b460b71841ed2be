#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Every modal question, message box and file dialog of the program goes through one Prompter,
// so that tests can answer them without a window ever blocking.

// Answers, with the numbers the program's callers compare against.
enum PromptAnswer : int { idOk = 1, idCancel = 2, idYes = 6, idNo = 7 };

// What one of the main window's file dialogs is opened with. The filter is in the
// "description|patterns|description|patterns" form of the text tables, patterns separated by ';'.
struct FileDialogSettings {
    QString title;
    QString filter;
    QString defaultSuffix;
};

class Prompter {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, YesNo, YesNoCancel };

    virtual ~Prompter() = default;

    // The program's own message box (picture, text, OK) centred on owner.
    virtual void message(QWidget* owner, const QString& text, const QString& caption) = 0;
    // A standard message box; answers one of PromptAnswer (idCancel when closed without a
    // choice on a box that has Cancel, idNo on a Yes/No box).
    virtual int ask(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                    Buttons buttons) = 0;
    // The chosen file's full path, or an empty text when the user cancelled. initialName is the
    // file name (or path) the dialog starts with.
    virtual QString openFileName(QWidget* owner, const FileDialogSettings& dialog,
                                 const QString& initialName) = 0;
    // Asks before replacing an existing file; adds the default suffix to a name without one.
    virtual QString saveFileName(QWidget* owner, const FileDialogSettings& dialog,
                                 const QString& initialName) = 0;
    // The font dialog, starting from initial: the chosen font, nothing when cancelled. A prompter
    // that shows no such dialog answers as a user who cancelled.
    virtual std::optional<QFont> chooseFont(QWidget* owner, const QFont& initial);
    // The colour dialog, starting from initial: the chosen colour, nothing when cancelled.
    virtual std::optional<QColor> chooseColor(QWidget* owner, const QColor& initial);
    // One or more folders chosen by the user, in the order the dialog gives them; an empty list
    // when the user cancelled.
    virtual QStringList chooseFolders(QWidget* owner, const QString& title);
};

// The prompter in use: the one set with setPrompter, else the one that shows real dialogs.
Prompter& prompter();
// Not owned; nullptr goes back to real dialogs.
void setPrompter(Prompter* replacement);

// A plain message box (text and OK, no icon), as the forms library shows an exception.
void showPlainMessage(QWidget* owner, const QString& text, const QString& caption);

// "Images|*.png;*.jpg|All|*.*" as Qt's file dialogs take it: "Images (*.png *.jpg *.PNG *.JPG)"
// and "All (*.*)". Each pattern is offered in both cases, because file names are case-sensitive
// here and the patterns were written for a system where they are not. A description that already
// shows its patterns in parentheses keeps them.
QStringList qtNameFilters(const QString& filter);
