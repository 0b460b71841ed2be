// The Edit menu's Cut, Copy, Paste and Delete, the label pop-up's Copy and Delete, the property
// panel's delete button and the sheet's pop-up menu. The commands act on what the user last worked
// on (focusedControl): the text of a box, through the system clipboard and the box's own commands,
// or a label, through the label clipboard, one hidden copy of a label that stays in the program.

#include "editor/TFZembrolat.h"

#include "platform/guard.h"
#include "sheet/TFPuntero.h"
#include "sheet/mylabel.h"
#include "sheet/printstate.h"
#include "sheet/projectfile.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <algorithm>
#include <utility>

namespace {

// Sends the sheet's right clicks (also those its background picture and frame pass on) to the
// window's sheet pop-up.
class SheetContextMenu : public QObject {
public:
    explicit SheetContextMenu(TFZembrolat* window) : QObject(window), window(window) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu) return false;
        auto* menu = static_cast<QContextMenuEvent*>(event);
        runGuarded([&] { window->Panel2ContextPopup(menu); });
        return true;
    }

private:
    TFZembrolat* window;
};

} // namespace

void TFZembrolat::setupLabelClipboard() {
    // After the Edit menu's own handler (connected earlier), which commits the pending edit.
    connect(ui->Cortar1, &QAction::triggered, this, guarded(&TFZembrolat::Cortar1Click));
    connect(ui->Copiar1, &QAction::triggered, this, guarded(&TFZembrolat::Copiar1Click));
    connect(ui->Pegar1, &QAction::triggered, this, guarded(&TFZembrolat::Pegar1Click));
    connect(ui->Eliminar1, &QAction::triggered, this, guarded(&TFZembrolat::Eliminar1Click));
    connect(ui->LabelCopy, &QAction::triggered, this, guarded(&TFZembrolat::Copiar1Click));
    // A label is not destroyed while its own pop-up menu is still at work: once it has returned.
    connect(ui->LabelEliminar, &QAction::triggered, ui->Eliminar_etiqueta, &QAction::trigger,
            Qt::QueuedConnection);
    connect(ui->Button2, &QPushButton::clicked, ui->Eliminar_etiqueta, &QAction::trigger);
    connect(ui->Eliminar_etiqueta, &QAction::triggered, this,
            guarded(&TFZembrolat::Eliminar_etiquetaExecute));
    // The sheet's Paste Label pastes the label clipboard whatever the Edit commands' target is.
    // The edit in progress belongs to the label selected until now.
    connect(ui->Pegar2, &QAction::triggered, this, [this] {
        runGuarded([this] {
            if (pendingEdit && selectedLabel) ActualizaLabel(pendingEdit);
            pasteLabel();
        });
    });
    ui->Panel2->installEventFilter(new SheetContextMenu(this));
}

bool TFZembrolat::commandActsFrom(const QAction* command, const QLineEdit* box) const {
    if (command == ui->Cortar1 || command == ui->Copiar1 || command == ui->Pegar1 ||
        command == ui->Eliminar1)
        return box && focusedControl == box;
    if (command == ui->Image_Left || command == ui->Image_Right || command == ui->Image_Up ||
        command == ui->Image_Down)
        return selectedLabel && ui->PageControl1->currentWidget() == ui->TabSheet3;
    return true;
}

namespace {

// The box that the Edit commands act on, or null.
QLineEdit* targetBox(const QPointer<QWidget>& focused) {
    return qobject_cast<QLineEdit*>(focused.data());
}

MyLabel* targetLabel(const QPointer<QWidget>& focused) {
    return qobject_cast<MyLabel*>(focused.data());
}

// The box holds the input focus of its window (a menu open over it does not take it away).
bool holdsFocus(const QLineEdit* box) {
    return box->window()->focusWidget() == box;
}

} // namespace

void TFZembrolat::commitChangedBox(QLineEdit* box) {
    // At once, in the label; the sheet count takes its text through its own change handler.
    if (!isPropertyBox(box)) return;
    pendingEdit = box;
    ActualizaLabel(box);
}

void TFZembrolat::Copiar1Click() {
    if (QLineEdit* box = targetBox(focusedControl)) {
        box->copy();
        return;
    }
    if (MyLabel* label = targetLabel(focusedControl)) {
        auto* copy = new MyLabel(label);
        delete std::exchange(clipboardLabel, copy);
    }
}

bool TFZembrolat::pasteIntoBox(QLineEdit* box) {
    const bool somethingToPaste =
        !QGuiApplication::clipboard()->text().isEmpty() || box->hasSelectedText();
    // A box tells a change at the user's hand, even to the same text; its validator undoes one it
    // refuses without a word.
    bool taken = false;
    const QMetaObject::Connection watch =
        connect(box, &QLineEdit::textEdited, this, [&taken] { taken = true; });
    box->paste();
    disconnect(watch);
    if (taken || !somethingToPaste) return true;
    showMessageDialog(this, langText(89), QStringLiteral("ActualizaLabel()"));
    return false;
}

void TFZembrolat::Pegar1Click() {
    if (QLineEdit* box = targetBox(focusedControl)) {
        if (!pasteIntoBox(box)) return;
        commitChangedBox(box);
    } else {
        // A label, or no target at all (the last label was cut or deleted): the label clipboard,
        // as the sheet's Paste Label. The edit in progress belongs to the label selected until now.
        if (pendingEdit && selectedLabel) ActualizaLabel(pendingEdit);
        pasteLabel();
    }
    markModified();
}

void TFZembrolat::Cortar1Click() {
    if (QLineEdit* box = targetBox(focusedControl)) {
        box->cut();
        commitChangedBox(box);
        return;
    }
    MyLabel* label = targetLabel(focusedControl);
    if (!label || label != selectedLabel) return;
    auto* copy = new MyLabel(label);
    delete std::exchange(clipboardLabel, copy);
    Eliminar_etiquetaExecute();
}

void TFZembrolat::Eliminar1Click() {
    if (QLineEdit* box = targetBox(focusedControl)) {
        if (!holdsFocus(box)) return;
        if (box->hasSelectedText()) box->del();
        commitChangedBox(box);
        return;
    }
    MyLabel* label = targetLabel(focusedControl);
    if (label && label == selectedLabel) Eliminar_etiquetaExecute();
}

void TFZembrolat::pasteLabel() {
    if (!clipboardLabel) return;
    // One label more could be saved, but the file could never be opened again.
    if (label_vector.size() >= size_t(maxProjectLabels)) {
        showMessageDialog(this, labelLimitText(), langText(78));
        return;
    }
    if (selectedLabel) selectedLabel->clearHighlight();
    MyLabel* label = clipboardLabel;
    selectedLabel = label;
    label->move(label->pos() + QPoint(10, 10));
    // Above the labels made since it was copied; the handles go above it again.
    label->raise();
    label->show();
    label->showSelection();
    showLabelProperties(label);
    // A panel hidden when the last label went shows the pasted one.
    if (ui->PageControl1->currentWidget() == ui->TabSheet3) ui->GroupBox4->show();
    if (std::find(label_vector.begin(), label_vector.end(), label) == label_vector.end())
        label_vector.push_back(label);
    // The next paste goes another 10 pixels on. The label pasted now belongs to the document.
    clipboardLabel = new MyLabel(label);
    markModified();
}

void TFZembrolat::Eliminar_etiquetaExecute() {
    MyLabel* label = selectedLabel;
    if (!label) return;
    label_vector.erase(std::remove(label_vector.begin(), label_vector.end(), label),
                       label_vector.end());
    selectedLabel = nullptr;
    // What was typed for it goes with it.
    pendingEdit = nullptr;
    // The label's destructor hides the handles of an image or QR label; focusedControl, a
    // guarded pointer, lets go of it.
    delete label;

    if (label_vector.empty()) {
        ui->GroupBox4->hide();
    } else {
        MyLabel* last = label_vector.back();
        selectedLabel = last;
        showLabelProperties(last);
        last->showSelection();
        focusedControl = last;
        last->setFocus(Qt::OtherFocusReason);
    }
    markModified();
}

void TFZembrolat::Panel2ContextPopup(QContextMenuEvent* event) {
    // Not while a print run is printing the labels.
    ui->Pegar2->setEnabled(clipboardLabel && !printRunActive());
    event->accept();
    ui->PanelPopupMenu->popup(event->globalPos());
}
