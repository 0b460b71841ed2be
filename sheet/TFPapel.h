#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFPapel;
}

// The paper-size dialog, shown when no printer can be set up: the sheet's width and height in
// whole millimetres. OK is refused (with a message) unless both are whole numbers from 1 to
// kMaxPaperSizeMm: a sheet of 0 mm or less has no pixels to divide by.
class TFPapel : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMaxPaperSizeMm = 10000;

    explicit TFPapel(QWidget* owner);
    ~TFPapel() override;

    std::unique_ptr<Ui::TFPapel> ui;

    // The typed size; false unless both texts read as whole numbers within the limits.
    bool paperSize(int& widthMm, int& heightMm) const;

public slots:
    void accept() override;
};
