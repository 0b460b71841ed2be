#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}

// The about box: the program's picture, title and version, what it is for, and the maker's web
// address, which opens the product's web page when clicked.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner);
    ~TAboutBox() override;

    std::unique_ptr<Ui::TAboutBox> ui;

    // The web address: opens the product's web page.
    void Label1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Opens the product's web page (text 150 of the interface language) with the user's browser:
// only an http or https address is opened.
void openProductWebPage();
