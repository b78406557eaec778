#pragma once
// A whole PDF file written again, for callers whose own PDF writer cannot be told how to store its streams.

#include "platform/common/exception.h"

#include <QByteArray>

TVXL_DECLARE_EXCEPTION(PdfRewriteException);

// The same document with its streams stored uncompressed, so that the page content can be read as text.
// Raises PdfRewriteException with the parser's message when the file cannot be read.
QByteArray PdfUncompressed(const QByteArray &pdf);
