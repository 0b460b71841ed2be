#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The program's own exception: a message for the user, in the interface language of the moment
// it was raised.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : msg(std::move(message)), utf8(msg.toUtf8()) {}
    const QString& message() const noexcept { return msg; }
    const char* what() const noexcept override { return utf8.constData(); }

private:
    QString msg;
    QByteArray utf8;
};
