// Turns a help document written in Markdown into the PDF that the Help menu opens:
//   zbl-helppdf SOURCE.md OUTPUT.pdf
// The first heading is the document's title. Exits with 1 and a message when it cannot.

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cstdio>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "zbl-helppdf: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) return fail(QStringLiteral("usage: zbl-helppdf SOURCE.md OUTPUT.pdf"));

    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly))
        return fail(args[1] + QStringLiteral(": ") + source.errorString());
    const QString markdown = QString::fromUtf8(source.readAll());
    const QRegularExpressionMatch heading =
        QRegularExpression(QStringLiteral("^# (.+)$"), QRegularExpression::MultilineOption)
            .match(markdown);
    if (!heading.hasMatch()) return fail(args[1] + QStringLiteral(": no title heading"));
    const QString title = heading.captured(1).trimmed();

    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setMarkdown(markdown);
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    // Tables get room around their texts and thin rules.
    const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
    for (QTextFrame* frame : frames) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setCellPadding(4);
            format.setCellSpacing(0);
            format.setBorder(1);
            format.setBorderBrush(Qt::gray);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            table->setFormat(format);
        }
    }

    // Written whole or not at all: a build stopped half-way leaves no broken document behind.
    QSaveFile output(args[2]);
    if (!output.open(QIODevice::WriteOnly))
        return fail(args[2] + QStringLiteral(": ") + output.errorString());
    {
        QPdfWriter pdf(&output);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Zembrolat"));
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        // Without a page size of its own the document is laid out on the writer's pages, 2 cm
        // inside their edges, with the page numbers at the foot.
        document.print(&pdf);
    }
    if (!output.commit()) return fail(args[2] + QStringLiteral(": ") + output.errorString());
    return 0;
}
