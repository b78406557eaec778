#pragma once
// The one base class of every exception the program raises: a fixed English message, kept both as QString (what
// the dialogs show) and as UTF-8 for what().

#include <QString>
#include <stdexcept>

class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString &message)
        : std::runtime_error(message.toStdString()), fMessage(message)
    {
    }
    const QString &Message() const noexcept { return fMessage; }

private:
    QString fMessage;
};

// Declares an exception class that carries only a message, as most units do.
#define TVXL_DECLARE_EXCEPTION(Name)                                                                               \
    class Name : public Exception                                                                                  \
    {                                                                                                              \
    public:                                                                                                        \
        using Exception::Exception;                                                                                \
    }
