/*
 * Keeps the entities of every parsed page in one function-local static store and passes the base
 * library's selection changes on to the parser. Selecting or removing a document records the
 * selected ID, the page and the store slot found for that ID, then points the parser at that slot.
 * ParsePage creates a slot on a document's first parse, sizes the parser's tables to match, runs
 * the parser and copies its entities into the slot under the page actually parsed. The readers
 * fetch entities through PageEntities, which checks each index and returns null when one is out of
 * range.
 */
#include "viewers/pdf_library.h"

#include <algorithm>

namespace {

TParseDocumentArray &Store()
{
    // Created on first use; every member reaches the store only through this function.
    static TParseDocumentArray store;
    return store;
}

void ResetStore()
{
    // Leaves exactly one default slot, whose DocID is -1, so document slots begin at 1.
    Store().assign(1, TParseDocument());
}

qint32 CountEntities(const TNXWPDFEntityArrayByLayer &layers)
{
    // Summed in size_t over all layers and narrowed to qint32 only at the end.
    size_t n = 0;
    for (const auto &l : layers)
        n += l.size();
    return static_cast<qint32>(n);
}

} // namespace

TNXWPDFLibrary::TNXWPDFLibrary() : fPDFParser(std::make_unique<TQuickPDFParser>())
{
    // The parser gets this object before the store is reset, so both start from the same single
    // reserved slot.
    fPDFParser->SetQuickPDF(this);
    ResetStore();
}

TNXWPDFLibrary::~TNXWPDFLibrary()
{
    // The parser goes first, then the store is emptied; the next document object refills slot 0 in
    // its constructor.
    fPDFParser.reset();
    Store().clear();
}

void TNXWPDFLibrary::LookUpSelected()
{
    // Becomes -1 when the selected document has no slot yet, which is what ParsePage tests to
    // create one.
    fDocIdx = FindDocument(fSelectedDoc);
}

int TNXWPDFLibrary::SelectDocument(int DocumentID)
{
    const int result = PdfDocumentLibrary::SelectDocument(DocumentID);
    // Only a result of 1 updates the recorded ID, page and slot; on failure the previous selection
    // stays recorded.
    if (result == 1) {
        fSelectedDoc = DocumentID;
        fPage = SelectedPage();
        LookUpSelected();
        fPDFParser->SetDocument(fDocIdx);
    }
    return result;
}

int TNXWPDFLibrary::RemoveDocument(int DocumentID)
{
    // The slot is erased from the parser's tables and from the store at the same index, so both
    // keep the same order afterwards.
    const qint32 index = FindDocument(DocumentID);
    // Slot 0 is the reserved one and belongs to no document.
    if (index >= 1) {
        fPDFParser->RemoveDocument(index);
        Store().erase(Store().begin() + index);
    }
    const int result = PdfDocumentLibrary::RemoveDocument(DocumentID);
    // The base class has already chosen the new selection; its ID, page and slot are read back and
    // the parser is pointed at that slot.
    fSelectedDoc = SelectedDocument();
    fPage = SelectedPage();
    LookUpSelected();
    fPDFParser->SetDocument(fDocIdx);
    return result;
}

int TNXWPDFLibrary::SelectPage(int PageNumber)
{
    const int result = PdfDocumentLibrary::SelectPage(PageNumber);
    if (result == 1)
        fPage = PageNumber;
    return result;
}

qint32 TNXWPDFLibrary::FindDocument(qint32 Document) const
{
    const auto &store = Store();
    // Searched from the end, so with a repeated ID the later slot is found; -1 when absent.
    // Searching for -1 finds the reserved slot 0.
    for (size_t i = store.size(); i-- > 0;)
        if (store[i].DocID == Document)
            return static_cast<qint32>(i);
    return -1;
}

qint32 TNXWPDFLibrary::ParsePage(double DPI, qint32 Page, qint32 DocumentID)
{
    // A successful select has already pointed the parser at the document's slot, or at -1 when
    // there is none.
    if (SelectDocument(DocumentID) != 1) {
        fPDFParser->SetLastRenderError(QStringLiteral("Document %1 is not loaded").arg(DocumentID));
        return 0;
    }
    SelectPage(Page);
    const qint32 pages = PageCount();
    // First parse of this document: its slot goes to the end of the store with pages + 1 result
    // entries, for example 13 for a 12-page file, since index 0 is unused.
    if (fDocIdx == -1) {
        TParseDocument slot;
        slot.DocID = DocumentID;
        slot.ParseResults.resize(static_cast<size_t>(pages) + 1);
        Store().push_back(std::move(slot));
        fDocIdx = static_cast<qint32>(Store().size()) - 1;
        fPDFParser->SetDocument(fDocIdx);
        fPDFParser->SetArrayLengths(fDocIdx, pages);
    }
    // Results 0 and 2 return unchanged; 2 means the page was parsed earlier and its stored
    // entities stay as they are.
    const qint32 result = fPDFParser->ParsePage(DPI, Page, this);
    if (result != 1)
        return result;
    // The entities belong to the page that was parsed, which is the clamped one.
    const qint32 parsed = fPDFParser->ParsedPage();
    auto &results = Store()[static_cast<size_t>(fDocIdx)].ParseResults;
    // Grows the slot when the parsed page lies beyond it, for instance when it was sized for fewer
    // pages.
    if (results.size() <= static_cast<size_t>(parsed))
        results.resize(static_cast<size_t>(parsed) + 1);
    results[static_cast<size_t>(parsed)] = fPDFParser->Entities();
    return 1;
}

bool TNXWPDFLibrary::Parsed(qint32 ADoc, qint32 APage) const
{
    // False when there is no parser; otherwise the parser decides for document index ADoc.
    return fPDFParser && fPDFParser->Parsed(ADoc, APage);
}

bool TNXWPDFLibrary::GetPageParsed(qint32 APage)
{
    // Looks the slot up only when none is recorded; any other value of fDocIdx is used as it
    // stands.
    if (fDocIdx == -1)
        LookUpSelected();
    return fDocIdx >= 0 && fPDFParser && fPDFParser->GetDocPageParsed(fDocIdx, APage);
}

void TNXWPDFLibrary::SetPageParsed(qint32 APage, bool Value)
{
    if (fDocIdx == -1)
        LookUpSelected();
    if (fDocIdx >= 0 && fPDFParser)
        fPDFParser->SetDocPageParsed(fDocIdx, APage, Value);
}

const TNXWPDFEntityArrayByLayer *TNXWPDFLibrary::PageEntities(qint32 ADocIndex, qint32 APage) const
{
    const auto &store = Store();
    if (ADocIndex < 0 || static_cast<size_t>(ADocIndex) >= store.size() || APage < 0)
        return nullptr;
    const auto &pages = store[static_cast<size_t>(ADocIndex)].ParseResults;
    return static_cast<size_t>(APage) < pages.size() ? &pages[static_cast<size_t>(APage)] : nullptr;
}

qint32 TNXWPDFLibrary::GetPageEntityCount(qint32 APage)
{
    // APage counts from 0 here: page 0 asks the parser's flags and the store about page 1.
    if (!fPDFParser || !GetPageParsed(APage + 1))
        return 0;
    const TNXWPDFEntityArrayByLayer *layers = PageEntities(fDocIdx, APage + 1);
    return layers ? CountEntities(*layers) : 0;
}

bool TNXWPDFLibrary::PageHasEntities(qint32 APage) const
{
    // APage counts from 1 here, and being const this method does not look up the slot again but
    // uses fDocIdx as last recorded.
    if (!fPDFParser || !fPDFParser->GetDocPageParsed(fDocIdx, APage))
        return false;
    const TNXWPDFEntityArrayByLayer *layers = PageEntities(fDocIdx, APage);
    return layers && CountEntities(*layers) > 0;
}

bool TNXWPDFLibrary::HasEntities(qint32 ALayer, qint32 APage, qint32 ADocIndex) const
{
    // ADocIndex is a store slot index, not a document ID; a missing page or layer gives false.
    const TNXWPDFEntityArrayByLayer *layers = PageEntities(ADocIndex, APage);
    if (!layers || ALayer < 0 || static_cast<size_t>(ALayer) >= layers->size())
        return false;
    return !(*layers)[static_cast<size_t>(ALayer)].empty();
}

bool TNXWPDFLibrary::GetEntity(qint32 Layer, qint32 Ent_No, TNXWPDFEntity &theEntity)
{
    // The slot is refreshed from the selected document on each call, while the page is the last
    // one selected through this object; only the given layer is searched.
    LookUpSelected();
    const TNXWPDFEntityArrayByLayer *layers = PageEntities(fDocIdx, fPage);
    if (!layers || Layer < 0 || static_cast<size_t>(Layer) >= layers->size())
        return false;
    for (const TNXWPDFEntity &e : (*layers)[static_cast<size_t>(Layer)])
        if (e.FEntityNumber == Ent_No) {
            theEntity.CopyEntity(e);
            return true;
        }
    return false;
}

// Copies the entity that follows the one numbered Ent_No in the same layer; false when Ent_No is
// not found or is the last one.
bool TNXWPDFLibrary::NextEntity(qint32 Layer, qint32 Ent_No, TNXWPDFEntity &theEntity)
{
    LookUpSelected();
    const TNXWPDFEntityArrayByLayer *layers = PageEntities(fDocIdx, fPage);
    if (!layers || Layer < 0 || static_cast<size_t>(Layer) >= layers->size())
        return false;
    const auto &list = (*layers)[static_cast<size_t>(Layer)];
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].FEntityNumber == Ent_No) {
            if (i + 1 >= list.size())
                return false;
            theEntity.CopyEntity(list[i + 1]);
            return true;
        }
    return false;
}

void TNXWPDFLibrary::EnumerateEntities(qint32 Layer, qint32 Page, qint32 Document)
{
    // Document is an ID here; nothing happens when there is no handler, the layer is below 1
    // (layer 0 included) or lies past the page's layers.
    const TNXWPDFEntityArrayByLayer *layers = PageEntities(FindDocument(Document), Page);
    if (!layers || Layer < 1 || static_cast<size_t>(Layer) >= layers->size() || !OnEnumerateEntity)
        return;
    // A handler may parse or remove documents; walk a copy so the store can change under it.
    const TNXWPDFEntityArray list = (*layers)[static_cast<size_t>(Layer)];
    for (const TNXWPDFEntity &e : list)
        OnEnumerateEntity(e, this);
}

TColor TNXWPDFLibrary::getLayerColor(qint32 Layer)
{
    LookUpSelected();
    const TNXWPDFEntityArrayByLayer *layers = PageEntities(fDocIdx, fPage);
    // The reserved slot 0, a missing slot and an empty layer all give 0; otherwise the layer's
    // colour is the stroke colour of its first entity.
    if (fDocIdx < 1 || !layers || Layer < 0 || static_cast<size_t>(Layer) >= layers->size() ||
        (*layers)[static_cast<size_t>(Layer)].empty())
        return 0;
    return (*layers)[static_cast<size_t>(Layer)].front().FStrokeColor;
}

QString TNXWPDFLibrary::GetLayerName(qint32 ALayer) const
{
    // Built from the number alone; names from the parser's layer tables come through
    // GetPageLayerName.
    return QStringLiteral("Layer ") + QString::number(ALayer);
}

qint32 TNXWPDFLibrary::GetLayerOCG(qint32 ALayer) const
{
    return fPDFParser ? fPDFParser->GetLayerOCG(ALayer) : -1;
}

qint32 TNXWPDFLibrary::GetPageLayerCount(qint32 APage) const
{
    return fPDFParser ? fPDFParser->GetPageLayerCount(APage) : 0;
}

qint32 TNXWPDFLibrary::GetPageLayerLayer(qint32 APage, qint32 ALayer) const
{
    return fPDFParser ? fPDFParser->GetPageLayerLayer(APage, ALayer) : -1;
}

QString TNXWPDFLibrary::GetPageLayerName(qint32 APage, qint32 ALayer) const
{
    return fPDFParser ? fPDFParser->GetPageLayerName(APage, ALayer) : QString();
}

qint32 TNXWPDFLibrary::GetPageLayerOCG(qint32 APage, qint32 ALayer) const
{
    return fPDFParser ? fPDFParser->GetPageLayerOCG(APage, ALayer) : -1;
}

PdfObject TNXWPDFLibrary::GetConfigDictionary(qint32 ADocIdx) const
{
    const auto &store = Store();
    // A bad index gives a null object; ParsePage stores the document's configuration here on its
    // first parse.
    if (ADocIdx < 0 || static_cast<size_t>(ADocIdx) >= store.size())
        return PdfObject();
    return store[static_cast<size_t>(ADocIdx)].ConfigDict;
}

void TNXWPDFLibrary::SetConfigDictionary(qint32 ADocIdx, const PdfObject &Value)
{
    auto &store = Store();
    if (ADocIdx >= 0 && static_cast<size_t>(ADocIdx) < store.size())
        store[static_cast<size_t>(ADocIdx)].ConfigDict = Value;
}

void TNXWPDFLibrary::AddEntity(qint32 ALayer, const TNXWPDFEntity &AEntity)
{
    // Goes into the parser's working entities, not into the store; they reach the store only
    // through ParsePage or CopyPage.
    if (fPDFParser)
        fPDFParser->AddEntity(ALayer, AEntity);
}

void TNXWPDFLibrary::AddLayer()
{
    if (fPDFParser)
        fPDFParser->AddLayer();
}

qint32 TNXWPDFLibrary::CopyPage(qint32 Page, qint32 DocumentID)
{
    if (SelectDocument(DocumentID) != 1)
        return 0;
    SelectPage(Page);
    const qint32 index = FindDocument(DocumentID);
    // Only a document with a slot of 1 or above and a page of 1 or above that the slot already
    // holds; the parser's working entities then replace that page's stored ones, whichever page
    // they came from.
    if (index < 1 || Page < 1)
        return 0;
    auto &pages = Store()[static_cast<size_t>(index)].ParseResults;
    if (static_cast<size_t>(Page) >= pages.size())
        return 0;
    pages[static_cast<size_t>(Page)] = fPDFParser->Entities();
    return 1;
}

TNXWPDFEntityArrayByLayer TNXWPDFLibrary::Entities()
{
    LookUpSelected();
    // Returns a copy for the selected document and page; empty when it has no slot or would read
    // the reserved slot 0.
    if (fDocIdx < 1)
        return {};
    const TNXWPDFEntityArrayByLayer *layers = PageEntities(fDocIdx, fPage);
    return layers ? *layers : TNXWPDFEntityArrayByLayer();
}

TNXWPDFEntityArrayByLayer TNXWPDFLibrary::Doc0Entities() const
{
    // Always reads store slot 1, page 1, the first document parsed, whatever is selected.
    const TNXWPDFEntityArrayByLayer *layers = PageEntities(1, 1);
    return layers ? *layers : TNXWPDFEntityArrayByLayer();
}

qint32 TNXWPDFLibrary::getDoc0EntitiesLength(qint32 ALayer) const
{
    const TNXWPDFEntityArrayByLayer *layers = PageEntities(1, 1);
    if (!layers || ALayer < 0 || static_cast<size_t>(ALayer) >= layers->size())
        return 0;
    return static_cast<qint32>((*layers)[static_cast<size_t>(ALayer)].size());
}

qint32 TNXWPDFLibrary::EntityCount() const
{
    // Counts the parser's working entities, those of its last parse plus any added since, not the
    // store.
    return fPDFParser ? CountEntities(fPDFParser->Entities()) : 0;
}

QByteArray TNXWPDFLibrary::OperandString() const
{
    return fPDFParser ? fPDFParser->OperandString() : QByteArray();
}

QString TNXWPDFLibrary::LastParseError() const
{
    return fPDFParser ? fPDFParser->LastRenderError() : QString();
}

qint32 TNXWPDFLibrary::RenderCropType() const
{
    return fPDFParser ? fPDFParser->RenderCropType() : -1;
}

void TNXWPDFLibrary::SetRenderCropType(qint32 Value)
{
    if (fPDFParser)
        fPDFParser->SetRenderCropType(Value);
}
