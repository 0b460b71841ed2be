// Every command that changes a label marks a saved document modified, so that Save is offered and
// closing asks first: each command given through the window, each from a document just saved. The
// screen is 1920 pixels over 527 mm.

#include "editor/TFZembrolat.h"

#include "sheet/mylabel.h"
#include "tests/windowtest.h"

#include "ui_TFZembrolat.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QPointer>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DocumentModified : public WindowTest {
public:
    // Save from the File menu's command, into a new file.
    void save(const QString& name) {
        // The path goes into prompt.files before the action fires, because trigger runs the
        // connected save at once. Each call needs a name not used yet, so the loop numbers the
        // files saved1.zbl, saved2.zbl and so on.
        prompt.files.push_back(folder.filePath(name));
        ui->Guardar1->trigger();
    }
};

using Step = std::function<void(DocumentModified&, MyLabel*)>;
// The label is null when the command took it away.
using Check = std::function<bool(DocumentModified&, const MyLabel*)>;

// One row of the table. kind is the type of the label placed at (200, 200) before anything else,
// and name tags the row's failures through SCOPED_TRACE.
struct Change {
    const char* name;
    LabelType kind;
    // Done before the document is saved, when set.
    Step prepare;
    // Runs after the save and gets the placed label, which it may destroy.
    Step command;
    // The command did what it is for.
    Check done;
};

// Typing a value over a property box and pressing Enter. The typing marks the document modified
// at once; the commit's own mark shows once that one is taken away again.
Change commit(const char* name, LabelType kind, QLineEdit* Ui::TFZembrolat::*box, QString text,
              Check done) {
    // There is no prepare step: the typing happens after the save, so the typing itself has to
    // mark the document.
    return {name,
            kind,
            {},
            [box, text](DocumentModified& t, MyLabel*) {
                // The pointer to member picks the box, so one box can stand for different fields
                // by label kind. In the table below, Edit7 is a text label's prefix and a QR
                // label's height.
                QLineEdit* edit = t.ui->*box;
                edit->setFocus();
                // Selecting all first makes the typed text replace the box's value instead of
                // extending it, so "30" reaches the label as 30.
                edit->selectAll();
                QTest::keyClicks(edit, text);
                EXPECT_TRUE(t.window->isModified()) << "typing";
                // Without this, the final isModified check would already pass on the typing's mark
                // and would not show what Enter does.
                t.ui->Guardar1->setEnabled(false);
                QTest::keyClick(edit, Qt::Key_Return);
            },
            std::move(done)};
}

// Used as a prepare step, so the copy is made before the save and only the paste is left to mark
// the document.
void copyLabel(DocumentModified& t, MyLabel* label) {
    pressLabel(label);
    t.key(Qt::Key_C);
}

// Each row is one command. The mark must be off right after the save and on after the command,
// which ties it to the command alone.
TEST_F(DocumentModified, EveryCommandThatChangesALabelMarksIt) {
    ASSERT_TRUE(folder.isValid());
    const QPoint at(200, 200);
    const Change changes[] = {
        {"placing a label",
         ltSequential,
         {},
         [](DocumentModified& t, MyLabel*) {
             placeLabel(*t.window, ltVariableText, QPoint(400, 500));
         },
         [](DocumentModified& t, const MyLabel*) { return t.window->label_vector.size() == 2; }},
        {"the numeral system",
         ltSequential,
         {},
         [](DocumentModified& t, MyLabel*) {
             // Down on the focused combo box moves to the next numeral system, which the check
             // sees as the label no longer being nsArabic.
             t.ui->ComboLang->setFocus();
             QTest::keyClick(t.ui->ComboLang, Qt::Key_Down);
         },
         [](DocumentModified&, const MyLabel* l) { return l->numeracion != nsArabic; }},
        {"the font",
         ltSequential,
         {},
         [](DocumentModified& t, MyLabel*) {
             QFont serif(QStringLiteral("DejaVu Serif"));
             serif.setPointSize(24);
             // The font is queued for the prompt before BitBtn11 is clicked, the same way save
             // queues a file name. The colour row does the same with prompt.colors.
             t.prompt.fonts.push_back(serif);
             QTest::mouseClick(t.ui->BitBtn11, Qt::LeftButton);
         },
         [](DocumentModified&, const MyLabel* l) {
             return l->canvasFont.font.family() == QStringLiteral("DejaVu Serif");
         }},
        {"the colour",
         ltVariableText,
         {},
         [](DocumentModified& t, MyLabel*) {
             t.prompt.colors.push_back(QColor(200, 0, 0));
             QTest::mouseClick(t.ui->BitBtn6, Qt::LeftButton);
         },
         [](DocumentModified&, const MyLabel* l) {
             return l->canvasFont.color == QColor(200, 0, 0);
         }},
        {"the alignment",
         ltSequential,
         {},
         [](DocumentModified& t, MyLabel*) {
             QTest::mouseClick(t.ui->AlignBtnCenter, Qt::LeftButton);
         },
         [](DocumentModified&, const MyLabel* l) { return l->alignment == laCenter; }},
        {"a handle resize",
         ltVariableQR,
         {},
         [](DocumentModified& t, MyLabel*) { drag(t.handle(6), QPoint(3, 3), QPoint(30, 21)); },
         [](DocumentModified&, const MyLabel* l) {
             // 109 is 30 mm on this screen: 30 * 1920 / 527 = 109.3. The drag's last point is how
             // far the handle moves, so the width grows by 30 and the height by 21. A drag of the
             // label by the same amount gives (230, 221).
             return l->size() == QSize(109 + 30, 109 + 21);
         }},
        {"the sheet's Paste Label", ltSequential, copyLabel,
         [](DocumentModified& t, MyLabel*) {
             // A point of Panel2 away from the label at (200, 200), so the menu that opens is the
             // sheet's own.
             const QPoint free(500, 700);
             // The event carries the panel point and its global one. sendEvent delivers it at
             // once, so the menu is already up when the next line checks it.
             QContextMenuEvent menu(QContextMenuEvent::Mouse, free,
                                    t.ui->Panel2->mapToGlobal(free));
             QApplication::sendEvent(t.ui->Panel2, &menu);
             ASSERT_TRUE(t.ui->PanelPopupMenu->isVisible());
             QTest::mouseClick(t.ui->PanelPopupMenu, Qt::LeftButton, {},
                               t.ui->PanelPopupMenu->actionGeometry(t.ui->Pegar2).center());
         },
         [](DocumentModified& t, const MyLabel*) {
             // The pasted label lands 10 px right of and below the copied one, not where the menu
             // was opened. Ctrl+V gives the same place.
             return t.window->label_vector.size() == 2 &&
                    t.window->label_vector[1]->pos() == QPoint(210, 210);
         }},
        {"Ctrl+V", ltVariableImage, copyLabel,
         [](DocumentModified& t, MyLabel*) { t.key(Qt::Key_V); },
         [](DocumentModified& t, const MyLabel*) {
             return t.window->label_vector.size() == 2 &&
                    t.window->label_vector[1]->pos() == QPoint(210, 210);
         }},
        {"a drag",
         ltSequential,
         {},
         [](DocumentModified&, MyLabel* label) { drag(label, QPoint(5, 5), QPoint(30, 21)); },
         [](DocumentModified&, const MyLabel* l) { return l->pos() == QPoint(230, 221); }},
        {"a nudge",
         ltVariableQR,
         {},
         [](DocumentModified& t, MyLabel*) { t.key(Qt::Key_Right); },
         [](DocumentModified&, const MyLabel* l) { return l->pos() == QPoint(201, 200); }},
        {"the delete button",
         ltSequential,
         {},
         [](DocumentModified& t, MyLabel*) { QTest::mouseClick(t.ui->Button2, Qt::LeftButton); },
         [](DocumentModified& t, const MyLabel* l) {
             // The label is gone, so the loop's QPointer hands this check a null pointer.
             return !l && t.window->label_vector.empty();
         }},
        commit(
            "X", ltSequential, &Ui::TFZembrolat::Edit1, QStringLiteral("30"),
            [](DocumentModified& t, const MyLabel* l) { return l->x() == t.window->mmToPxX(30); }),
        commit(
            "Y", ltVariableImage, &Ui::TFZembrolat::Edit2, QStringLiteral("40"),
            [](DocumentModified& t, const MyLabel* l) { return l->y() == t.window->mmToPxY(40); }),
        commit("From", ltSequential, &Ui::TFZembrolat::Edit3, QStringLiteral("12"),
               [](DocumentModified&, const MyLabel* l) { return l->desde == 12; }),
        commit("To", ltSequential, &Ui::TFZembrolat::Edit4, QStringLiteral("99"),
               [](DocumentModified&, const MyLabel* l) { return l->hasta == 99; }),
        commit("Increment", ltSequential, &Ui::TFZembrolat::Edit9, QStringLiteral("-3"),
               [](DocumentModified&, const MyLabel* l) { return l->incremento == -3; }),
        commit("Digits", ltSequential, &Ui::TFZembrolat::Edit5, QStringLiteral("6"),
               [](DocumentModified&, const MyLabel* l) { return l->digitos == 6; }),
        commit("Fill", ltSequential, &Ui::TFZembrolat::Edit6, QStringLiteral("*"),
               [](DocumentModified&, const MyLabel* l) { return l->completarCon == u'*'; }),
        commit("prefix", ltVariableText, &Ui::TFZembrolat::Edit7, QStringLiteral("Lote "),
               [](DocumentModified&, const MyLabel* l) {
                   return l->textoPrevio == QStringLiteral("Lote ");
               }),
        commit("suffix", ltSequential, &Ui::TFZembrolat::Edit8, QStringLiteral(" kg"),
               [](DocumentModified&, const MyLabel* l) {
                   return l->textoSig == QStringLiteral(" kg");
               }),
        commit("slant", ltVariableText, &Ui::TFZembrolat::Edit11, QStringLiteral("30"),
               [](DocumentModified&, const MyLabel* l) { return l->inclinacion == 300; }),
        commit("height", ltVariableQR, &Ui::TFZembrolat::Edit7, QStringLiteral("35"),
               [](DocumentModified& t, const MyLabel* l) {
                   // On a QR or image label, Edit7 and Edit8 take height and width in millimetres,
                   // turned into pixels by the window's own scale for each axis.
                   return l->height() == t.window->mmToPxY(35);
               }),
        commit("width", ltVariableImage, &Ui::TFZembrolat::Edit8, QStringLiteral("40"),
               [](DocumentModified& t, const MyLabel* l) {
                   return l->width() == t.window->mmToPxX(40);
               }),
    };
    // Numbers the files so that no row saves over a file another row wrote.
    int n = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A new window for each row, so no row starts from a document or label that another row
        // changed.
        openWindow();
        MyLabel* label = placeLabel(*window, change.kind, at);
        ASSERT_NE(label, nullptr);
        // Placing the label and prepare may both mark the document. The save after them must clear
        // the mark, which the assert checks.
        if (change.prepare) change.prepare(*this, label);
        save(QStringLiteral("saved%1.zbl").arg(++n));
        ASSERT_FALSE(window->isModified());

        // QPointer turns null when the label is destroyed, so done gets null and not a dangling
        // pointer.
        const QPointer<MyLabel> alive(label);
        change.command(*this, label);
        EXPECT_TRUE(change.done(*this, alive.data()));
        EXPECT_TRUE(window->isModified());
    }
    EXPECT_TRUE(uncaught.empty());
}

} // namespace
