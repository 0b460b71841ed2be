/*
 * Runs commands so that an exception escaping them becomes a message instead of leaving the event
 * loop. runGuarded catches everything, uncaughtExceptionText turns the exception into text through
 * failureMessage, and showUncaught hands that text to the installed handler or shows a modal box.
 * The caption and handler are file-level settings read at each failure, so changing them affects
 * only later failures.
 */
#include "platform/guard.h"

#include "platform/errortext.h"
#include "platform/exception.h"
#include "platform/titlebar.h"

#include <QApplication>
#include <QMessageBox>

namespace {
UncaughtHandler uncaughtHandler;
QString errorBoxCaption;

void showUncaught(const QString& text) {
    // An installed handler replaces the box entirely; nothing else is shown.
    if (uncaughtHandler) {
        uncaughtHandler(text);
        return;
    }
    // An empty caption falls back to the application name. Plain text keeps any markup in the
    // message from being rendered.
    QMessageBox box(QMessageBox::Critical,
                    errorBoxCaption.isEmpty() ? QApplication::applicationName() : errorBoxCaption,
                    text, QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    fitToTitle(box);
    box.exec();
}
} // namespace

FailureMessage failureMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return {FailureMessage::Kind::Ours, e.message()};
    } catch (const std::exception& e) {
        return {FailureMessage::Kind::Standard, standardFailureText(e)};
    } catch (...) {
    }
    // Anything that is neither an Exception nor a std::exception leaves kind Other and the text
    // empty.
    return {};
}

QString uncaughtExceptionText(const std::exception_ptr& error) {
    const FailureMessage failure = failureMessage(error);
    QString text = failure.kind == FailureMessage::Kind::Other ? QStringLiteral("Unknown exception")
                                                               : failure.text.trimmed();
    // The text is trimmed first. "Disk full " becomes "Disk full.", "Done." stays as it is, and an
    // empty message stays empty.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return text;
}

bool runGuarded(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (...) {
        showUncaught(uncaughtExceptionText(std::current_exception()));
        return false;
    }
}

void setErrorBoxCaption(const QString& caption) {
    errorBoxCaption = caption;
}

void setUncaughtHandler(UncaughtHandler handler) {
    uncaughtHandler = std::move(handler);
}
