// Loading a PDF from memory and reading what the viewers read of it: pages, boxes, rotation, decoded content,
// optional content, colour spaces of the page resources, and the content's tokens.
#include "platform/pdf/pdf_colour.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_tokenizer.h"
#include "viewers/pdf_library.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Keep a compression bomb well inside the fuzzer's memory limit.
    PdfDocument::SetMaxContentBytes(8 * 1024 * 1024);
    TPDFParser::SetLimits(200000, 2000000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    int code = 0;
    QString text;
    auto doc = PdfDocument::LoadFromMemory(bytes, QByteArray(), &code, &text);
    if (!doc) {
        if (code == pdfErrorNone)
            __builtin_trap(); // a failure must say why
        return 0;
    }
    const int pages = std::min(doc->PageCount(), 4);
    for (int p = 1; p <= pages; ++p) {
        (void)doc->PageRotation(p);
        const PdfBox box = doc->VisibleBox(p);
        if (box.Right < box.Left || box.Top < box.Bottom)
            __builtin_trap();
        QString error;
        const QByteArray content = doc->PageContent(p, &error);
        PdfContentTokenizer tok(content);
        PdfContentTokenizer::Token t;
        int n = 0;
        while (tok.Next(t) && ++n < 100000)
            if (t.Type == PdfContentTokenizer::Kind::Word && t.Text == "ID")
                tok.ReadInlineImage(t);
        const PdfObject spaces = PdfInheritedAttribute(doc->Page(p), "Resources").Get("ColorSpace");
        for (const QByteArray &key : spaces.Keys()) {
            const PdfColourSpace cs = PdfColourSpace::FromObject(spaces.Get(key.toStdString()));
            (void)cs.ToRGB(cs.InitialColour());
            (void)cs.ToRGB({0.5, 0.5, 0.5, 0.5});
        }
    }
    for (const auto &g : doc->OptionalContentGroups())
        (void)doc->GroupVisible(g.Handle);
    (void)doc->OrderItems(1);
    if (!doc->OptionalContentGroups().empty())
        doc->SetGroupVisible(1, false);

    // The whole road of a page parse: document object, store, layers.
    TNXWPDFLibrary lib;
    if (lib.LoadFromStream(bytes, QString()) != 1)
        __builtin_trap(); // it loaded above
    const int id = lib.SelectedDocument();
    for (int p = 1; p <= std::min(lib.PageCount(), 2); ++p) {
        const int r = lib.ParsePage(p == 1 ? 72 : 150, p, id);
        if (r != 1)
            __builtin_trap();
        for (int layer = 0; layer < 4; ++layer)
            (void)lib.HasEntities(layer, p, lib.DocumentIndex());
        (void)lib.GetPageLayerCount(p - 1);
    }
    lib.RemoveDocument(id);
    return 0;
}
