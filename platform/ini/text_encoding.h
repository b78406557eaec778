#pragma once
// Settings and list files may come from Windows machines: UTF-8 with or without a byte-order mark, UTF-16 with a
// byte-order mark, or the Windows ANSI code page (Windows-1252). Reading never fails; writing keeps what was read.

#include <QByteArray>
#include <QString>

enum class TTextEncoding {
    Utf8,       // no byte-order mark
    Utf8Bom,
    Utf16LE,    // always with its byte-order mark
    Utf16BE,
    Windows1252,
};

// Decodes bytes: a byte-order mark selects its encoding; otherwise valid UTF-8 is UTF-8 and anything else is
// Windows-1252. `detected`, when given, receives the encoding used.
QString DecodeText(const QByteArray &bytes, TTextEncoding *detected = nullptr);

// Encodes text in `encoding`, writing the byte-order mark where the encoding has one. Characters Windows-1252 cannot
// hold are written as "?"; `lossless`, when given, tells whether that happened.
QByteArray EncodeText(const QString &text, TTextEncoding encoding, bool *lossless = nullptr);
