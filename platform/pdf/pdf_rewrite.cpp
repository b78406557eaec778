/*
 * Rewrites an in-memory PDF through qpdf with its streams left uncompressed and decoded at the
 * generalized level. Any exception from reading or writing becomes PdfRewriteException carrying
 * its message.
 */
#include "platform/pdf/pdf_rewrite.h"

#include "platform/pdf/qpdf_compat.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

QByteArray PdfUncompressed(const QByteArray &pdf)
{
    try {
        QPDF doc;
        doc.processMemoryFile("report", pdf.constData(), size_t(pdf.size()));
        QPDFWriter writer(doc);
        writer.setOutputMemory();
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_generalized);
        writer.write();
        const auto buffer = writer.getBufferSharedPointer();
        // This QByteArray constructor copies the buffer, so the result outlives the writer and the
        // document.
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &e) {
        throw PdfRewriteException(QString::fromUtf8(e.what()));
    }
}
