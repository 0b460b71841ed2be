// The property panel of the labels page: filled from the selected label, and the commit that
// writes what was typed into its boxes back into the label. Also the sheet-count box of the
// printer page and the page changes of the left-hand page control.

#include "editor/TFZembrolat.h"
#include "editor/labeledit.h"
#include "editor/propertyboxes.h"
#include "platform/exception.h"
#include "platform/guard.h"
#include "platform/numconv.h"
#include "sheet/TFPuntero.h"
#include "sheet/mylabel.h"
#include "sheet/numerals.h"
#include "sheet/printorder.h"
#include "sheet/printstate.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

#include <QFocusEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <algorithm>

namespace {

// What a commit can change in a label, to tell whether it did.
struct LabelState {
    QRect bounds;
    int64_t desde, hasta;
    int32_t incremento, digitos;
    QChar completarCon;
    QString textoPrevio, textoSig;
    int32_t inclinacion;

    explicit LabelState(const MyLabel& label)
        : bounds(label.geometry()), desde(label.desde), hasta(label.hasta),
          incremento(label.incremento), digitos(label.digitos), completarCon(label.completarCon),
          textoPrevio(label.textoPrevio), textoSig(label.textoSig), inclinacion(label.inclinacion) {
    }
    bool operator==(const LabelState&) const = default;
};

QString commitFailureText(const std::exception_ptr& failure) {
    const FailureMessage message = failureMessage(failure);
    switch (message.kind) {
    case FailureMessage::Kind::Ours:
        return langText(89) + QStringLiteral("\nException\n") + message.text;
    case FailureMessage::Kind::Standard:
        return langText(89) + QLatin1Char('\n') + message.text;
    case FailureMessage::Kind::Other:
        break;
    }
    return langText(89);
}

// What the panel shows in one of its boxes (but X and Y) for a label.
QString boxValueText(const TFZembrolat& window, const MyLabel& label, const QLineEdit* box) {
    const Ui::TFZembrolat& ui = *window.ui;
    const bool picture = isPictureKind(label.type);
    if (box == ui.Edit3) return QString::number(label.desde);
    if (box == ui.Edit4) return QString::number(label.hasta);
    if (box == ui.Edit9) return QString::number(label.incremento);
    if (box == ui.Edit5) return QString::number(label.digitos);
    if (box == ui.Edit6) return QString(label.completarCon);
    if (box == ui.Edit7)
        return picture ? sideMillimetresText(label.height(), window.scaleY) : label.textoPrevio;
    if (box == ui.Edit8)
        return picture ? sideMillimetresText(label.width(), window.scaleX) : label.textoSig;
    if (box == ui.Edit11) return QString::number(label.inclinacion / 10);
    return box ? box->text() : QString();
}

// Keys that the property boxes look at: the ones that type something, and Backspace, Delete and
// Enter. Ctrl+letters, arrows and Tab are the box's or the window's own.
bool editsText(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    // Ctrl with a letter is a command (select all, undo), whatever text the system gives it.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)) return false;
    const QString typed = event->text();
    return !typed.isEmpty() && (typed.front().isSurrogate() || typed.front().isPrint());
}

// Keys that only move on or hold a modifier down: they change nothing in the sheet-count box.
bool isNavigationKey(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return true;
    default:
        return false;
    }
}

} // namespace

void TFZembrolat::setupPropertyPanel() {
    // Boxes that take numbers only; the key filters see no composed input.
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2, ui->Edit9, ui->Edit11})
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6,
                            ui->Edit7, ui->Edit8, ui->Edit9, ui->Edit11}) {
        edit->installEventFilter(this);
        // Whatever changes a box's text at the user's hand (typing, deleting, the box's own menu,
        // the middle button, dropped text) makes it the pending edit and the document modified,
        // so that Save is there to commit and write it.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            pendingEdit = edit;
            focusedControl = edit;
            markModified();
        });
    }
    // A decimal comma is the point the boxes show and read.
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2})
        edit->setValidator(new MillimetreValidator(MillimetreValidator::Box::Position, edit));
    // The fill character is stored too (prefix and suffix take their rule with the label's kind).
    ui->Edit6->setValidator(new StorableTextValidator(ui->Edit6));
    connect(ui->Edit6, &QLineEdit::textEdited, this, guarded(&TFZembrolat::Edit6Change));
    // Before the first label gives prefix and suffix their rule.
    for (QLineEdit* edit : {ui->Edit7, ui->Edit8})
        if (!edit->validator()) edit->setValidator(new StorableTextValidator(edit));
    ui->Edit10->installEventFilter(this);
    // Also when the program writes the box: the project reader and the print dialog give the
    // count through it.
    connect(ui->Edit10, &QLineEdit::textChanged, this, guarded(&TFZembrolat::Edit10Change));

    for (QToolButton* button : {ui->AlignBtnLeft, ui->AlignBtnCenter, ui->AlignBtnRight})
        connect(button, &QToolButton::clicked, this,
                [this, button] { runGuarded([this, button] { AlignBtnLeftClick(button); }); });
    // The user's choice only; the program selects items without a handler.
    connect(ui->ComboLang, &QComboBox::activated, this, guarded(&TFZembrolat::ComboLangChange));
    connect(ui->BitBtn11, &QPushButton::clicked, this, guarded(&TFZembrolat::BitBtn11Click));
    connect(ui->BitBtn6, &QPushButton::clicked, this, guarded(&TFZembrolat::BitBtn6Click));
    ui->Panel4->installEventFilter(this);
    // The page control tells only that its page has changed: the commit runs then, before
    // anything else can happen.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this] {
        runGuarded([this] {
            PageControl1Changing();
            PageControl1Change();
        });
    });
}

bool TFZembrolat::isPropertyBox(const QObject* object) const {
    for (const QLineEdit* edit : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6,
                                  ui->Edit7, ui->Edit8, ui->Edit9, ui->Edit11})
        if (object == edit) return true;
    return false;
}

bool TFZembrolat::propertyPanelEvent(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == ui->Edit10) {
        if (type == QEvent::KeyPress && !isNavigationKey(static_cast<QKeyEvent*>(event))) {
            runGuarded([this] {
                Edit10KeyDown();
                Edit10KeyPress();
            });
        } else if (type == QEvent::FocusIn) {
            Edit1Enter(watched);
        }
        return false;
    }
    if (!isPropertyBox(watched)) return false;
    auto* box = static_cast<QLineEdit*>(watched);
    switch (type) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        bool swallowed = false;
        runGuarded([&] {
            swallowed = (box == ui->Edit9 || box == ui->Edit11) ? Edit9KeyPress(box, key)
                                                                : Edit1KeyPress(box, key);
        });
        return swallowed;
    }
    case QEvent::FocusIn:
        Edit1Enter(box);
        return false;
    case QEvent::FocusOut: {
        // A pop-up menu or another window taking the focus is no leaving: the commit's own message
        // box must not commit again.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            runGuarded([&] { Edit1Exit(box); });
        return false;
    }
    case QEvent::MouseButtonPress:
        if (box != ui->Edit11) Edit1MouseDown(box);
        return false;
    default:
        return false;
    }
}

// ----- The commit -----

void TFZembrolat::ActualizaLabel(QObject* sender) {
    auto* box = qobject_cast<QLineEdit*>(sender);
    if (!pendingEdit || !box || !selectedLabel || committing) return;
    // A print run suspended in a message pump is printing the labels; the edit stays pending.
    if (printRunActive()) return;
    committing = true;
    const auto endCommit = qScopeGuard([this] { committing = false; });

    MyLabel& label = *selectedLabel;
    const QPointer<MyLabel> alive(&label);
    const LabelState before(label);
    label.nPliegos = n_pliegos;
    try {
        commitBox(label, box, box->text());
    } catch (...) {
        // What was assigned before the failure stays.
        if (alive && LabelState(label) != before) markModified();
        showMessageDialog(this, commitFailureText(std::current_exception()),
                          QStringLiteral("ActualizaLabel()"));
        return;
    }
    if (alive && LabelState(label) != before) markModified();
}

void TFZembrolat::commitBox(MyLabel& label, QLineEdit* box, const QString& text) {
    // A text that does not read as a number is refused like one out of range: the label keeps its
    // value rather than taking 0 (a pasted word, an emptied box).
    const bool picture = isPictureKind(label.type);
    if (box == ui->Edit1 || box == ui->Edit2) {
        const bool x = box == ui->Edit1;
        const std::optional<double> mm = boxMillimetres(text);
        if (!mm) return refuseBox(label, box);
        const int px = x ? mmToPxX(*mm) : mmToPxY(*mm);
        if (!labelPositionFits(px)) return refuseBox(label, box);
        label.move(x ? px : label.x(), x ? label.y() : px);
        if (picture) placeResizeHandles(label.x(), label.y(), label.width(), label.height());
        return;
    }

    if (picture) {
        if (box == ui->Edit7 || box == ui->Edit8) {
            const bool height = box == ui->Edit7;
            // Millimetres with decimals are taken to the nearest pixel.
            const std::optional<double> mm = boxMillimetres(text);
            if (!mm) return refuseBox(label, box);
            const int px = height ? mmToPxY(*mm) : mmToPxX(*mm);
            if (!labelSideFits(px)) return refuseBox(label, box);
            label.resize(height ? label.width() : px, height ? px : label.height());
        }
        placeResizeHandles(label.x(), label.y(), label.width(), label.height());
        redrawPictureLabel(&label);
        pendingEdit = nullptr;
        return;
    }

    if (box == ui->Edit11) {
        const std::optional<int32_t> slant = slantFromBox(text);
        if (!slant) return refuseBox(label, box);
        label.inclinacion = *slant;
        if (label.type == ltSequential) label.formatNumber(label.desde);
        label.drawText();
        pendingEdit = nullptr;
        return;
    }
    if (box == ui->Edit3) {
        const std::optional<int64_t> from = boxInteger64(text);
        if (!from) return refuseBox(label, box);
        label.desde = *from;
        label.currentValue = label.desde;
    } else if (box == ui->Edit4) {
        const std::optional<int64_t> to = boxInteger64(text);
        if (!to) return refuseBox(label, box);
        label.hasta = *to;
    } else if (box == ui->Edit9) {
        if (!boxInteger(text)) return refuseBox(label, box);
        setIncrement(ui->Edit9->text());
    } else if (box == ui->Edit5) {
        // More digits than a number is ever written with would not come back from the file.
        const std::optional<int32_t> digits = boxInteger(text);
        if (!digits || *digits > maxDigitos) return refuseBox(label, box);
        label.digitos = *digits;
    } else if (box == ui->Edit6) {
        const std::optional<QChar> fill = fillCharacterFromBox(text);
        if (!fill) return refuseBox(label, box);
        label.completarCon = *fill;
    } else if (box == ui->Edit7) {
        label.textoPrevio = text;
    } else if (box == ui->Edit8) {
        label.textoSig = text;
    }
    // The label shows its first value after every commit.
    if (label.type == ltSequential)
        label.formatNumber(label.desde);
    else
        label.formatVariableText(label.vData.isEmpty() ? langText(72) : label.vData.first());
    label.drawText();
}

void TFZembrolat::refuseBox(MyLabel& label, QLineEdit* box) {
    pendingEdit = nullptr;
    // The label keeps its value, and the box shows it again (before the message, which lets
    // other commands run).
    if (box == ui->Edit1 || box == ui->Edit2)
        showLabelPosition(&label);
    else
        box->setText(boxValueText(*this, label, box));
    box->selectAll();
    showMessageDialog(this, langText(89), QStringLiteral("ActualizaLabel()"));
}

void TFZembrolat::setIncrement(const QString& text) {
    if (selectedLabel) selectedLabel->incremento = strToIntDef(text, 0);
}

// ----- Key filters and focus -----

namespace {

// What both key filters do first: a key that edits makes the box the pending edit; Backspace and
// Delete pass, Enter commits the box and is swallowed. Nothing when the key's fate is left to the
// filter.
std::optional<bool> editingKey(TFZembrolat& window, QLineEdit* sender, QKeyEvent* event) {
    if (!sender || !editsText(event)) return false;
    window.pendingEdit = sender;
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) return false;
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return std::nullopt;
    sender->selectAll();
    window.ActualizaLabel(window.pendingEdit);
    return true;
}

} // namespace

bool TFZembrolat::Edit1KeyPress(QLineEdit* sender, QKeyEvent* event) {
    if (const std::optional<bool> swallowed = editingKey(*this, sender, event)) return *swallowed;
    const bool anyText = sender == ui->Edit6 || sender == ui->Edit7 || sender == ui->Edit8;
    if (!anyText && !numberKeyPasses(event->text().front())) return true;
    focusedControl = sender;
    markModified();
    return false;
}

bool TFZembrolat::Edit9KeyPress(QLineEdit* sender, QKeyEvent* event) {
    if (const std::optional<bool> swallowed = editingKey(*this, sender, event)) return *swallowed;
    const int at = sender->hasSelectedText() ? sender->selectionStart() : sender->cursorPosition();
    if (!integerKeyPasses(textWithoutSelection(sender), at, event->text().front())) return true;
    focusedControl = sender;
    markModified();
    return false;
}

QString TFZembrolat::textWithoutSelection(const QLineEdit* edit) const {
    return ::textWithoutSelection(edit->text(), edit->selectionStart(),
                                  int(edit->selectedText().size()));
}

void TFZembrolat::Edit1Enter(QObject* sender) {
    if (auto* widget = qobject_cast<QWidget*>(sender)) focusedControl = widget;
}

void TFZembrolat::Edit1MouseDown(QObject* sender) {
    if (auto* widget = qobject_cast<QWidget*>(sender)) focusedControl = widget;
}

void TFZembrolat::Edit1Exit(QObject*) {
    // The commit marks the document modified when it changed the label.
    if (pendingEdit) ActualizaLabel(pendingEdit);
}

void TFZembrolat::Edit6Change() {
    const QString text = ui->Edit6->text();
    const QString first = firstCharacter(text);
    if (text.size() <= first.size()) return;
    ui->Edit6->setText(first);
    ui->Edit6->selectAll();
    markModified();
}

// ----- Filling the panel -----

void TFZembrolat::showLabelProperties(MyLabel* label) {
    if (!label) return;
    showLabelPosition(label);
    switch (label->type) {
    case ltSequential: {
        showSequentialTab();
        for (QLineEdit* box : {ui->Edit3, ui->Edit4, ui->Edit9, ui->Edit5, ui->Edit6})
            box->setText(boxValueText(*this, *label, box));
        const QSignalBlocker blocker(ui->ComboLang);
        ui->ComboLang->setCurrentIndex(int(label->numeracion));
        break;
    }
    case ltVariableText:
        showVariableTextTab();
        fillTextListBox(ui->ListBox1, label);
        break;
    case ltVariableImage:
        showVariableImageTab();
        fillImageQrListBox(ui->ListBox2, label);
        break;
    case ltVariableQR:
        showVariableQRTab();
        fillImageQrListBox(ui->ListBox3, label);
        break;
    }
    ui->Edit7->setText(boxValueText(*this, *label, ui->Edit7));
    ui->Edit8->setText(boxValueText(*this, *label, ui->Edit8));
    if (isPictureKind(label->type)) return;
    showLabelColour(label->canvasFont.color);
    switch (label->alignment) {
    case laRight:
        ui->AlignBtnRight->setChecked(true);
        break;
    case laCenter:
        ui->AlignBtnCenter->setChecked(true);
        break;
    default:
        ui->AlignBtnLeft->setChecked(true);
        break;
    }
    ui->Edit11->setText(boxValueText(*this, *label, ui->Edit11));
}

void TFZembrolat::showLabelPosition(MyLabel* label) {
    if (!label) return;
    ui->Edit1->setText(formatOneDecimal(pxToMmX(label->x())));
    ui->Edit2->setText(formatOneDecimal(pxToMmY(label->y())));
}

void TFZembrolat::labelMoved(MyLabel* label) {
    // A print run moves the labels for each sheet and puts them back.
    if (!label || label != selectedLabel || printRunActive()) return;
    // A box that already puts the label where it is keeps its text as typed.
    const std::optional<double> x = boxMillimetres(ui->Edit1->text());
    if (!x || mmToPxX(*x) != label->x()) ui->Edit1->setText(formatOneDecimal(pxToMmX(label->x())));
    const std::optional<double> y = boxMillimetres(ui->Edit2->text());
    if (!y || mmToPxY(*y) != label->y()) ui->Edit2->setText(formatOneDecimal(pxToMmY(label->y())));
}

void TFZembrolat::showLabelColour(const QColor& colour) {
    QPalette palette = ui->Panel4->palette();
    palette.setColor(QPalette::Window, colour);
    ui->Panel4->setPalette(palette);
}

namespace {

// Only the tab of one kind shows, and its page is the current one.
void showKindPage(QTabWidget* kinds, int page) {
    for (int i = 0; i < 4; ++i)
        kinds->setTabVisible(i, i == page);
    kinds->setCurrentIndex(page);
}

} // namespace

void TFZembrolat::showSequentialTab() {
    showKindPage(ui->PageControl2, 0);
    setPropertyCaptionsForType(ltSequential);
}

void TFZembrolat::showVariableTextTab() {
    showKindPage(ui->PageControl2, 1);
    setPropertyCaptionsForType(ltVariableText);
}

void TFZembrolat::showVariableImageTab() {
    showKindPage(ui->PageControl2, 2);
    setPropertyCaptionsForType(ltVariableImage);
}

void TFZembrolat::showVariableQRTab() {
    showKindPage(ui->PageControl2, 3);
    setPropertyCaptionsForType(ltVariableQR);
}

// ----- Buttons and the numeral-system box -----

void TFZembrolat::AlignBtnLeftClick(QObject* sender) {
    auto* button = qobject_cast<QToolButton*>(sender);
    if (!selectedLabel || !button) return;
    if (pendingEdit) ActualizaLabel(pendingEdit);
    pendingEdit = nullptr;
    if (!selectedLabel) return;
    // The new alignment governs how the label moves the next time its text changes size.
    selectedLabel->alignment =
        LabelAlignment(std::clamp(button->property("tag").toInt(), int(laLeft), int(laRight)));
    markModified();
    focusedControl = button;
}

void TFZembrolat::ComboLangChange() {
    const int system = ui->ComboLang->currentIndex();
    if (!selectedLabel || system < nsArabic || system > nsRoman) return;
    markModified();
    selectedLabel->numeracion = NumeralSystem(system);
    selectedLabel->formatNumber(selectedLabel->desde);
    selectedLabel->drawText();
    focusedControl = ui->ComboLang;
}

void TFZembrolat::BitBtn11Click() {
    if (!selectedLabel) return;
    const QPointer<MyLabel> label(selectedLabel);
    QFont initial = label->canvasFont.font;
    // The dialog lists the faces the system has; a stored name such as "Arial" is shown as the
    // face it resolves to.
    const QString shownFamily = QFontInfo(initial).family();
    initial.setFamily(shownFamily);
    const std::optional<QFont> chosen = prompter().chooseFont(this, initial);
    if (!chosen || !label) return;

    LabelFont font = label->canvasFont;
    font.font = *chosen;
    font.font.setStyleStrategy(label->canvasFont.font.styleStrategy());
    // The same face keeps the name the label has (and its file stores).
    if (chosen->family() == shownFamily) font.font.setFamily(label->canvasFont.font.family());
    // The dialog has no colour: the label keeps its own.
    label->setFont(font);
    label->fontColor = colourRef(font.color);
    label->showSelection();
    showLabelColour(font.color);
    markModified();
    focusedControl = ui->BitBtn11;
}

void TFZembrolat::BitBtn6Click() {
    if (!selectedLabel) return;
    const QPointer<MyLabel> label(selectedLabel);
    const std::optional<QColor> chosen = prompter().chooseColor(this, colorDialogColor);
    if (!chosen || !chosen->isValid()) return;
    colorDialogColor = *chosen;
    if (!label) return;
    showLabelColour(*chosen);
    label->canvasFont.color = *chosen;
    label->drawText();
    markModified();
    focusedControl = ui->BitBtn6;
}

// ----- The sheet count -----

void TFZembrolat::Edit10KeyDown() {
    Edit10Change();
}

void TFZembrolat::Edit10KeyPress() {
    markModified();
}

void TFZembrolat::Edit10Change() {
    // The labels being printed keep the count of their run.
    if (printRunActive()) return;
    n_pliegos = uint64_t(readSheetCount(ui->Edit10->text(), 0));
    for (MyLabel* label : label_vector)
        if (label) label->nPliegos = n_pliegos;
    if (clipboardLabel) clipboardLabel->nPliegos = n_pliegos;
    markModified();
}

// ----- Pages -----

void TFZembrolat::PageControl1Changing() {
    if (label_vector.empty()) ui->GroupBox4->hide();
    if (pendingEdit) ActualizaLabel(pendingEdit);
}

void TFZembrolat::PageControl1Change() {
    if (ui->PageControl1->currentWidget() != ui->TabSheet3) return;
    if (!selectedLabel) {
        ui->GroupBox4->hide();
        return;
    }
    selectedLabel->eraseSelectionFrame();
    selectedLabel->showSelection();
    showLabelProperties(selectedLabel);
    ui->GroupBox4->show();
}
