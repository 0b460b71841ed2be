#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <memory>

namespace Ui {
class TFPrint;
}

// What the print dialog reads from and writes to the window that owns the document: the
// sheet-count box, the captions it shows for the printer and its paper, and what the printer
// does by itself. The main window implements it.
class PrintDialogHost {
public:
    virtual ~PrintDialogHost() = default;

    // The sheet-count box. Writing it goes through the box's own change handler, which sets the
    // document's number of sheets and marks the document modified.
    virtual QString sheetCountText() const = 0;
    virtual void setSheetCountText(const QString& text) = 0;

    // Captions as the window shows them: the printer's name; the format caption and the paper's
    // name; the size caption and the printable size.
    virtual QString printerCaption() const = 0;
    virtual QString formatCaption() const = 0;
    virtual QString paperCaption() const = 0;
    virtual QString sizeCaption() const = 0;
    virtual QString printableSizeCaption() const = 0;

    virtual bool printerMakesCopies() const = 0;
    virtual int printerCopies() const = 0;
    virtual bool printerCollates() const = 0;
};

// The dialog before a run: the number of sheets of the document, all sheets or a range, copies
// and collation. Accepted only with a valid number of sheets and range. The number of sheets
// typed here goes straight into the document.
class TFPrint : public QDialog {
    Q_OBJECT

public:
    // host may be null: the dialog then keeps the number of sheets to itself.
    TFPrint(QWidget* owner, PrintDialogHost* host);
    ~TFPrint() override;

    std::unique_ptr<Ui::TFPrint> ui;

    // What the Print command reads after the dialog was accepted.
    int copies() const;
    bool collate() const;
    bool rangeChosen() const;
    QString rangeText() const;

    // The two pictures of the collation: 0 collated copies, 1 copies not collated.
    static QImage collationPicture(int index);

public slots:
    void ENPliegosChange();
    void Edit1KeyPress();
    void SpinEdit1Change();
    void CheckBox1Click();
    void BtnPrintClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PrintDialogHost* mainForm;
};
