/*
 * Fills the about dialog from language texts, the program version and a scaled picture, and makes
 * the address label act as a link: an event filter turns a left-button release inside that label
 * into Label1Click, which opens the product web page.
 */
#include "editor/TAboutBox.h"

#include "platform/shellopen.h"
#include "platform/version.h"
#include "sheet/dialogfit.h"
#include "sheet/strings.h"

#include "ui_TAboutBox.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>

void openProductWebPage() {
    // Strict parsing plus the scheme test let only a valid http or https address reach the user's
    // program; the scheme is lowercased first, so HTTPS passes too.
    const QUrl page(langText(150), QUrl::StrictMode);
    const QString scheme = page.scheme().toLower();
    if (!page.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return;
    openWithUserProgram(page);
}

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TAboutBox>()) {
    ui->setupUi(this);
    showCloseBoxOnly(this);

    ui->ProductName->setText(langText(78));
    QPalette box = palette();
    box.setColor(QPalette::Window, QColor(248, 246, 247));
    setPalette(box);
    setAutoFillBackground(true);
    // QT_POINTER_SIZE * 8 gives 64 on a 64-bit build, so the text ends in " - 64 bit".
    ui->Version->setText(langText(104) + versionText(programVersion()) +
                         QStringLiteral(" - %1 bit").arg(QT_POINTER_SIZE * 8));
    setWindowTitle(langText(29));
    ui->Comments->setText(langText(161));

    const QPixmap picture(QStringLiteral(":/zembrolat.png"));
    ui->ProgramIcon->setPixmap(picture.scaled(ui->ProgramIcon->minimumSize(), Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation));
    QPalette link = ui->Label1->palette();
    link.setColor(QPalette::WindowText, QColor(0, 0, 255));
    ui->Label1->setPalette(link);
    ui->Label1->installEventFilter(this);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox() = default;

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    // A release outside the label's rect, as after pressing on it and dragging off, does not open
    // the page; every other event goes on to QDialog.
    if (watched == ui->Label1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        ui->Label1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        Label1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::Label1Click() {
    openProductWebPage();
}
