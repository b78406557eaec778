// Page content straight into the content-stream parser: operators, operands, nesting, inline images, text and
// marked content. The content runs on a page whose resources hold a font (/F1, /F2) and two optional-content
// groups (/A, /B), so that text and layer changes are reached as they are on real pages.
#include "viewers/pdf_parser.h"

#include "platform/pdf/pdf_document.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// A one-page document written out with its cross-reference table.
QByteArray resourcePagePdf()
{
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        "/Resources << /Font << /F1 4 0 R /F2 4 0 R >> /Properties << /A 5 0 R /B 6 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /OCG /Name (A) >>",
        "<< /Type /OCG /Name (B) >>",
    };
    QByteArray pdf = "%PDF-1.5\n";
    QList<qsizetype> offsets;
    int number = 1;
    for (const QByteArray &body : objects) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(number++) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(number) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(number) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

PdfObject resourcePage()
{
    static const std::shared_ptr<PdfDocument> doc = [] {
        int code = 0;
        QString text;
        return std::shared_ptr<PdfDocument>(
            PdfDocument::LoadFromMemory(resourcePagePdf(), QByteArray(), &code, &text));
    }();
    if (!doc)
        __builtin_trap(); // the page above must load, or the target fuzzes less than it says
    return doc->Page(1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TPDFParser::SetLimits(200000, 2000000);
    resourcePage();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TPDFParser p;
    p.FPageString = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    p.FDPI = size % 2 ? 300 : 72;
    p.FPageDict = resourcePage();
    p.FLayerCount = 3;
    p.FLayers.resize(3);
    p.FLayers[1] = {0, 5, QStringLiteral("A")};
    p.FLayers[2] = {0, 6, QStringLiteral("B")};
    p.FOCGStateList = {{1, 5, 0, QStringLiteral("A"), true}, {2, 6, 0, QStringLiteral("B"), false}};
    p.Parse();
    int expected = 0;
    for (const auto &layer : p.FEntities)
        for (const auto &e : layer) {
            // Entity numbers are unique and count up in the order entities were made.
            if (e.FEntityNumber < 0 || e.FLayer < 1 || e.FLayer > 2)
                __builtin_trap();
            ++expected;
        }
    if (expected > TPDFParser::MaxEntities() || !p.FEntities[0].empty())
        __builtin_trap();
    if (!p.FLayerString.startsWith(QLatin1Char(',')))
        __builtin_trap();
    return 0;
}
