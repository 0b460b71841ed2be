#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

// Qt cannot carry an exception through its event loop, so every command handler enters through
// runGuarded: what the command does not catch itself is shown to the user in an error box, as the
// default handler of a forms library would, and the program goes on.
// Returns true when the command finished without an exception.
bool runGuarded(const std::function<void()>& command);

// A slot that runs an object's handler through runGuarded.
template <typename Object>
std::function<void()> guardedSlot(Object* object, void (Object::*handler)()) {
    return [object, handler] { runGuarded([object, handler] { (object->*handler)(); }); };
}

// What an exception carries for a message: the program's own Exception its message, a standard
// exception its standardFailureText; anything else no text.
struct FailureMessage {
    enum class Kind { Ours, Standard, Other };
    Kind kind = Kind::Other;
    QString text;
};
FailureMessage failureMessage(const std::exception_ptr& failure);

// The text shown for an exception that escaped a command: its message, with a full stop added
// when it does not end in one.
QString uncaughtExceptionText(const std::exception_ptr& error);

// The caption of that box (the program's title).
void setErrorBoxCaption(const QString& caption);

// Shows the box for an escaped exception. Tests replace it to observe the message.
using UncaughtHandler = std::function<void(const QString& text)>;
void setUncaughtHandler(UncaughtHandler handler);
