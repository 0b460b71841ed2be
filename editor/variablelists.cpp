// The variable-data lists of the main window: the three item lists of the property panel, their
// Edit buttons and the list editor they open.

#include "editor/TFDatoVariable.h"
#include "editor/TFZembrolat.h"

#include "platform/errortext.h"
#include "platform/exception.h"
#include "platform/guard.h"
#include "sheet/TFPuntero.h"
#include "sheet/imageload.h"
#include "sheet/itemlist.h"
#include "sheet/mylabel.h"
#include "sheet/printersetupdialog.h"
#include "sheet/printstate.h"
#include "sheet/prompt.h"
#include "sheet/qrcode.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <optional>

namespace {

// Items this long or longer do not fit the lists: they are the list's hint too.
constexpr qsizetype longItemLength = 36;

// The label shows its blank placeholder instead of a picture.
void showPlaceholder(MyLabel* label) {
    label->setPicture(QImage());
    label->bitmap = QImage();
    label->imagenEnBlanco = true;
    label->drawPlaceholder();
}

// Shows item's picture on the label, or the broken picture when it cannot be decoded, and answers
// the loader's result (its picture moved to the label). Nothing when the label went while the
// picture loaded (converting a document lets commands run). Raises what loadImageFile raises.
std::optional<ImageLoadResult> showImageItem(const QPointer<MyLabel>& label, const QString& item) {
    label->bitmap = QImage();
    ImageLoadResult loaded = loadImageFile(item);
    if (!label) return std::nullopt;
    if (loaded.ok) {
        label->bitmap = std::move(loaded.image);
        paintLabelBitmap(label);
    } else {
        paintBrokenImage(label);
    }
    return loaded;
}

// Item index of a label (when it is still there after the message about it) could not be loaded:
// the label shows its placeholder, and the item is failed with its reason.
void keepLoadFailure(const QPointer<MyLabel>& label, uint32_t index, const QString& item,
                     const QString& reason) {
    if (!label) return;
    showPlaceholder(label);
    label->recordFailedItem(index);
    label->itemErrors[item] = reason;
}

// The list editor, with what goes wrong shown in a box. True when it ended normally.
bool editShowingErrors(TFZembrolat& window) {
    try {
        window.editVariableData();
        return true;
    } catch (const Exception& e) {
        showMessageDialog(&window, e.message(), QStringLiteral("Error"));
    } catch (const std::exception& e) {
        showMessageDialog(&window, standardFailureText(e), QStringLiteral("Error"));
    }
    return false;
}

} // namespace

void TFZembrolat::setupVariableLists() {
    ui->ListBox2->setOwnerDrawn(true);
    ui->ListBox3->setOwnerDrawn(true);
    for (QToolButton* button : {ui->SpeedButton5, ui->SpeedButton6, ui->SpeedButton7})
        connect(button, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    for (ItemListBox* list : {ui->ListBox1, ui->ListBox2, ui->ListBox3}) {
        connect(list, &ItemListBox::listDoubleClicked, this,
                [this, list] { runGuarded([this, list] { ListBox1DblClick(list); }); });
        connect(list, &ItemListBox::listMouseDown, this, [this, list] { ListBox1MouseDown(list); });
        connect(list, &ItemListBox::listMouseMoved, this,
                [this, list](QPoint point) { ListBox1MouseMove(list, point); });
    }
    connect(ui->ListBox1, &ItemListBox::itemChosen, this, guarded(&TFZembrolat::ListBox1Click));
    connect(ui->ListBox2, &ItemListBox::itemChosen, this, guarded(&TFZembrolat::ListBox2Click));
    connect(ui->ListBox3, &ItemListBox::itemChosen, this, guarded(&TFZembrolat::ListBox3Click));
}

void TFZembrolat::labelDoubleClick(MyLabel*) {
    SpeedButton5Click();
}

void TFZembrolat::labelItemFailed(MyLabel* label, uint32_t index) {
    if (label == selectedLabel && label->type == ltVariableImage)
        ui->ListBox2->markFailed(int(index));
}

void TFZembrolat::editVariableData() {
    if (!selectedLabel) throw Exception(langText(99));
    // The lists stay as they are while they are being printed.
    if (printRunActive()) return;
    MyLabel* const label = selectedLabel;
    ItemListBox* listBox = nullptr;
    int caption = 55;
    switch (label->type) {
    case ltVariableText:
        listBox = ui->ListBox1;
        caption = 53;
        break;
    case ltVariableImage:
        listBox = ui->ListBox2;
        caption = 54;
        break;
    case ltVariableQR:
        listBox = ui->ListBox3;
        break;
    case ltSequential:
        // A number has no list to edit.
        return;
    }

    TFDatoVariable dialog(this, listBox, label);
    dialog.setWindowTitle(langText(caption));
    const QPointer<MyLabel> alive(label);
    const uint64_t epoch = documentEpoch();
    int answer = QDialog::Rejected;
    {
        TimerReglas->stop();
        const auto restart = qScopeGuard([this] { TimerReglas->start(); });
        answer = runModal(dialog);
    }
    if (answer != QDialog::Accepted) return;
    // Nothing can close the document under a modal editor, but a label that is gone is left alone.
    if (!alive || documentEpoch() != epoch) return;

    const QStringList list = dialog.getListFromGrid();
    // A changed list is a changed document: it must not go without the save question.
    if (list != label->vData) markModified();
    listBox->clear();
    if (list.isEmpty()) {
        if (label->type == ltVariableText) {
            label->formatVariableText(langText(72));
            label->drawText();
        } else {
            showPlaceholder(label);
        }
    } else {
        QSet<uint32_t> failed;
        if (label->type == ltVariableImage) {
            label->failedItems.clear();
            const QSet<QString>& bad = dialog.badPaths();
            if (!bad.isEmpty()) {
                for (qsizetype i = 0; i < list.size(); ++i)
                    if (bad.contains(list[i])) label->failedItems.push_back(uint32_t(i));
            }
            failed = label->failedItems.set();
        }
        listBox->setItems(list, failed);
        listBox->setCurrentRow(0);

        const QString& first = list.first();
        switch (label->type) {
        case ltVariableText:
            label->formatVariableText(first);
            label->drawText();
            break;
        case ltVariableImage: {
            if (isFailedItem(0)) {
                showPlaceholder(label);
                break;
            }
            const auto failed = [&](const QString& shown, const QString& error) {
                // The box lets deferred commands run, which may take the label away.
                showMessageDialog(this, first + QStringLiteral("\n\n") + shown, langText(160));
                keepLoadFailure(alive, 0, first, error);
            };
            try {
                if (!showImageItem(alive, first)) return;
            } catch (const ImageFormatException& e) {
                failed(langText(25), QString::fromUtf8(e.what()));
            } catch (const Exception& e) {
                failed(e.message(), e.message());
            }
            if (!alive) return;
            break;
        }
        case ltVariableQR:
        case ltSequential:
            label->bitmap = QImage();
            if (renderQrCode(first, label->bitmap, *label)) {
                paintLabelBitmap(label);
                label->currentItem = first;
            }
            break;
        }
    }
    label->setItemsFromListBox(listBox);
}

bool TFZembrolat::isFailedItem(uint32_t index) const {
    return selectedLabel && selectedLabel->failedItems.contains(index);
}

void TFZembrolat::SpeedButton5Click() {
    if (editShowingErrors(*this)) focusedControl = ui->SpeedButton5;
}

void TFZembrolat::ListBox1DblClick(QWidget* sender) {
    if (!qobject_cast<ItemListBox*>(sender)) return;
    if (editShowingErrors(*this)) focusedControl = sender;
}

void TFZembrolat::ListBox1MouseDown(QWidget* sender) {
    if (qobject_cast<ItemListBox*>(sender)) focusedControl = sender;
}

void TFZembrolat::ListBox1MouseMove(QWidget* sender, QPoint point) {
    auto* list = qobject_cast<ItemListBox*>(sender);
    if (!list) return;
    const int row = list->itemAt(point);
    const QString text = row < 0 ? QString() : list->itemText(row);
    if (text.size() >= longItemLength)
        list->setHint(text, plainToolTip(text));
    else
        list->setHint(QString(), QString());
}

void TFZembrolat::ListBox1Click() {
    MyLabel* label = selectedLabel;
    const int row = ui->ListBox1->currentRow();
    if (!label || label->type != ltVariableText || row < 0) return;
    label->formatVariableText(ui->ListBox1->itemText(row));
    label->drawText();
}

void TFZembrolat::ListBox2Click() {
    MyLabel* label = selectedLabel;
    const int row = ui->ListBox2->currentRow();
    if (!label || label->type != ltVariableImage || row < 0) return;
    const QString path = ui->ListBox2->itemText(row);
    const QPointer<MyLabel> alive(label);
    const auto failed = [&](const QString& shown, const QString& error) {
        if (!alive) return;
        // The box lets deferred commands run, which may take the label away.
        prompter().ask(this, path + QStringLiteral("\n\n") + shown, QStringLiteral("Error"),
                       Prompter::Icon::Warning, Prompter::Buttons::Ok);
        keepLoadFailure(alive, uint32_t(row), path, error);
    };
    try {
        if (label->failedItems.contains(uint32_t(row))) {
            showPlaceholder(label);
            ui->StatusBar1->showMessage(path);
            return;
        }
        const std::optional<ImageLoadResult> loaded = showImageItem(alive, path);
        if (!loaded) return;
        if (!loaded->ok) {
            label->recordFailedItem(uint32_t(row));
            label->itemErrors[path] = loaded->message;
        }
        ui->ListBox2->setFocus();
        ui->StatusBar1->showMessage(path);
    } catch (const ImageFormatException& e) {
        failed(langText(25), QString::fromUtf8(e.what()));
    } catch (const Exception& e) {
        failed(e.message(), e.message());
    }
}

void TFZembrolat::ListBox3Click() {
    MyLabel* label = selectedLabel;
    const int row = ui->ListBox3->currentRow();
    if (!label || label->type != ltVariableQR || row < 0) return;
    const QString item = ui->ListBox3->itemText(row);
    label->currentItem = item;
    if (item.isEmpty()) {
        showPlaceholder(label);
        return;
    }
    label->bitmap = QImage();
    if (renderQrCode(item, label->bitmap, *label)) paintLabelBitmap(label);
    ui->ListBox3->setFocus();
    ui->StatusBar1->showMessage(item);
}
