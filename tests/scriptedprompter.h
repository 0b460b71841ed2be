#pragma once

#include "sheet/prompt.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

// Answers the program's questions and dialogs from a script while it is alive (then the prompter
// before it answers again), and keeps what was shown. An unscripted question is answered as a user
// closing the box would (Cancel, or No on a Yes/No box); an unscripted file, font or colour dialog
// is cancelled.
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        QString text;
        QString caption;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
    };
    struct FileDialog {
        FileDialogSettings settings;
        QString initialName;
        bool save = false;
    };

    ScriptedPrompter() : previous(&prompter()) { setPrompter(this); }
    ~ScriptedPrompter() override { setPrompter(previous); }
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    void message(QWidget*, const QString& text, const QString& caption) override {
        messages.push_back({text, caption, Icon::None, Buttons::Ok});
    }

    int ask(QWidget*, const QString& text, const QString& caption, Icon icon,
            Buttons buttons) override {
        questions.push_back({text, caption, icon, buttons});
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        if (buttons == Buttons::Ok) return idOk;
        return buttons == Buttons::YesNo ? idNo : idCancel;
    }

    QString openFileName(QWidget*, const FileDialogSettings& settings,
                         const QString& initialName) override {
        return fileAnswer({settings, initialName, false});
    }

    QString saveFileName(QWidget*, const FileDialogSettings& settings,
                         const QString& initialName) override {
        return fileAnswer({settings, initialName, true});
    }

    std::optional<QFont> chooseFont(QWidget*, const QFont& initial) override {
        fontDialogs.push_back(initial);
        return next(fonts);
    }

    std::optional<QColor> chooseColor(QWidget*, const QColor& initial) override {
        colorDialogs.push_back(initial);
        return next(colors);
    }

    QStringList chooseFolders(QWidget*, const QString& title) override {
        folderDialogs.push_back(title);
        if (folders.empty()) return {};
        const QStringList chosen = folders.front();
        folders.pop_front();
        return chosen;
    }

    std::deque<int> answers;
    std::deque<QString> files;
    std::vector<Shown> messages;
    std::vector<Shown> questions;
    std::vector<FileDialog> fileDialogs;
    // Font and colour dialogs: what each started from, and the choices to answer with (an
    // unscripted dialog is cancelled).
    std::deque<QFont> fonts;
    std::deque<QColor> colors;
    std::vector<QFont> fontDialogs;
    std::vector<QColor> colorDialogs;
    // Answers of the folder dialog, and the titles it was shown with.
    std::deque<QStringList> folders;
    QStringList folderDialogs;

private:
    Prompter* previous;

    template <typename T> static std::optional<T> next(std::deque<T>& choices) {
        if (choices.empty()) return std::nullopt;
        T choice = choices.front();
        choices.pop_front();
        return choice;
    }

    QString fileAnswer(const FileDialog& dialog) {
        fileDialogs.push_back(dialog);
        if (files.empty()) return {};
        const QString file = files.front();
        files.pop_front();
        return file;
    }
};
