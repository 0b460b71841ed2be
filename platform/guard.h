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

// The text shown for an exception that escaped a command: its message, with a full stop added
// when it does not end in one.
QString uncaughtExceptionText(const std::exception_ptr& error);

// The caption of that box (the program's title).
void setErrorBoxCaption(const QString& caption);

// Shows the box for an escaped exception. Tests replace it to observe the message.
using UncaughtHandler = std::function<void(const QString& text)>;
void setUncaughtHandler(UncaughtHandler handler);
