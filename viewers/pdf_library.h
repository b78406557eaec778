#pragma once
// The program's one PDF document object: the PDF library's documents (several loaded, one document and page
// selected) extended with the entity store, the vector entities of every parsed page by document, page and layer.
//
// The store is process-wide: slot 0 is reserved, documents follow from slot 1 in the order of their first page
// parse, and a document's slot index is its document index in the parser's tables too. Creating a document
// object resets the store and destroying it empties it, so the program keeps exactly one for its lifetime.

#include "viewers/pdf_entity.h"
#include "viewers/pdf_parser.h"

#include "platform/pdf/pdf_document.h"

#include <memory>

// Indexed by page number; index 0 unused.
using TParsedPages = std::vector<TNXWPDFEntityArrayByLayer>;

struct TParseDocument
{
    qint32 DocID = -1;
    PdfObject ConfigDict; // the document's optional-content configuration; null until the first parse
    TParsedPages ParseResults;
};
using TParseDocumentArray = std::vector<TParseDocument>;

class TNXWPDFLibrary : public PdfDocumentLibrary
{
public:
    TNXWPDFLibrary();
    ~TNXWPDFLibrary() override;

    int SelectDocument(int DocumentID) override;
    // Drops the document's entities and parser tables, then the document; the document index of whatever is
    // selected afterwards is looked up again, since the slots behind the removed one move down.
    int RemoveDocument(int DocumentID) override;
    int SelectPage(int PageNumber) override;

    qint32 FindDocument(qint32 Document) const;
    // 1 parsed now, 2 parsed before; 0 when the document is not loaded or has no pages (nothing is stored).
    qint32 ParsePage(double DPI, qint32 Page, qint32 DocumentID);
    bool Parsed(qint32 ADoc, qint32 APage) const;
    bool GetPageParsed(qint32 APage);
    void SetPageParsed(qint32 APage, bool Value);
    qint32 GetPageEntityCount(qint32 APage);
    bool PageHasEntities(qint32 APage) const;
    bool HasEntities(qint32 ALayer, qint32 APage, qint32 ADocIndex) const;
    bool GetEntity(qint32 Layer, qint32 Ent_No, TNXWPDFEntity &theEntity);
    bool NextEntity(qint32 Layer, qint32 Ent_No, TNXWPDFEntity &theEntity);
    void EnumerateEntities(qint32 Layer, qint32 Page, qint32 Document);
    TColor getLayerColor(qint32 Layer);
    QString GetLayerName(qint32 ALayer) const;
    qint32 GetLayerOCG(qint32 ALayer) const;
    qint32 GetPageLayerCount(qint32 APage) const;
    qint32 GetPageLayerLayer(qint32 APage, qint32 ALayer) const;
    QString GetPageLayerName(qint32 APage, qint32 ALayer) const;
    qint32 GetPageLayerOCG(qint32 APage, qint32 ALayer) const;
    PdfObject GetConfigDictionary(qint32 ADocIdx) const;
    void SetConfigDictionary(qint32 ADocIdx, const PdfObject &Value);
    void AddEntity(qint32 ALayer, const TNXWPDFEntity &AEntity);
    void AddLayer();
    // Copies the entities of the last parse into page Page of the document's store slot; 0 when the document has
    // no slot or no such page.
    qint32 CopyPage(qint32 Page, qint32 DocumentID);

    TNXWPDFEntityArrayByLayer Entities();
    TNXWPDFEntityArrayByLayer Doc0Entities() const;
    qint32 getDoc0EntitiesLength(qint32 ALayer) const;
    qint32 EntityCount() const;
    qint32 DocumentIndex() const { return fDocIdx; }
    TQuickPDFParser *PDFParser() const { return fPDFParser.get(); }
    QByteArray OperandString() const;
    // The error text of the last page parse; empty when its content ran through.
    QString LastParseError() const;
    qint32 RenderCropType() const;
    void SetRenderCropType(qint32 Value);
    TNXWEnumerateEntityEvent OnEnumerateEntity;

private:
    const TNXWPDFEntityArrayByLayer *PageEntities(qint32 ADocIndex, qint32 APage) const;
    void LookUpSelected();

    std::unique_ptr<TQuickPDFParser> fPDFParser;
    qint32 fSelectedDoc = 0;
    qint32 fDocIdx = -1;
    qint32 fPage = 0;
};
