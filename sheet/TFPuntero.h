#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <memory>

class QWidget;

namespace Ui {
class TFPuntero;
}

// The program's own message box: a presenter with a pointer on the left, the message word-wrapped
// beside him (cut at the label's lower edge: the box never grows) and one OK button.
class TFPuntero : public QDialog {
    Q_OBJECT

public:
    explicit TFPuntero(QWidget* owner);
    ~TFPuntero() override;

    std::unique_ptr<Ui::TFPuntero> ui;
};

// Shows text under caption in a TFPuntero centred on owner and returns when the user has closed
// it. Goes through the prompter (sheet/prompt.h), so tests see the message instead of a box.
void showMessageDialog(QWidget* owner, const QString& text, const QString& caption);

// The box itself, without the prompter: builds it, shows it modally, frees it.
void execMessageDialog(QWidget* owner, const QString& text, const QString& caption);

// The line drawing the box shows (150 x 130, black on white).
QImage presenterPicture();

// The reason for the calling thread's last error (errno) in the interface language, read at the
// moment of the call: call it right after the failing system call. Empty when there is no error.
QString getLastErrorText();
