#include "viewers/drawing_cache.h"

#include "core/text_fields.h"
#include "platform/common/scope_guard.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_viewer.h"

#include <chrono>

namespace {

// A page image into another one: as a PDF page image (document, page and zoom limit too) when both are.
void assignImage(TNXWLEADImage &ATarget, const TNXWLEADImage &ASource)
{
    auto *target = qobject_cast<TNXWVectorImage *>(&ATarget);
    const auto *source = qobject_cast<const TNXWVectorImage *>(&ASource);
    if (target && source)
        target->Assign(*source);
    else
        ATarget.Assign(ASource);
}

// Whether the document is still loaded in the shared PDF document object. The open dialog removes the documents of
// its previews, and ids are never reused, so a removed one stays removed.
bool documentLoaded(const TNXWPDFLibrary &ALibrary, int ADocumentID)
{
    for (int i = 1; i <= ALibrary.DocumentCount(); ++i)
        if (ALibrary.GetDocumentID(i) == ADocumentID)
            return true;
    return false;
}

qint64 steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// --- TDrawingCacheItem

TDrawingCacheItem::TDrawingCacheItem() = default;
TDrawingCacheItem::~TDrawingCacheItem() = default;

void TDrawingCacheItem::SetLEADImage(const TNXWLEADImage &value)
{
    if (!fLEADImage)
        fLEADImage = std::make_shared<TNXWVectorImage>();
    assignImage(*fLEADImage, value);
    fLEADImage->SetDrawingBitmap(QImage());
}

// --- TDrawingCache

TDrawingCache::TDrawingCache() = default;
TDrawingCache::~TDrawingCache() = default;

TDrawingCacheItem *TDrawingCache::Items(int Index) const
{
    return Index >= 0 && Index < Count() ? fItems[static_cast<size_t>(Index)].get() : nullptr;
}

TDrawingCacheItem &TDrawingCache::Add()
{
    fItems.push_back(std::make_unique<TDrawingCacheItem>());
    return *fItems.back();
}

void TDrawingCache::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    // Out of the list first: freeing the image copy must not meet a list that still names it.
    std::unique_ptr<TDrawingCacheItem> item = std::move(fItems[static_cast<size_t>(Index)]);
    fItems.erase(fItems.begin() + Index);
}

int TDrawingCache::IsInCache(const QString &AFileName, int APage) const
{
    for (int i = 0; i < Count(); ++i)
        if (fItems[static_cast<size_t>(i)]->Page == APage && fItems[static_cast<size_t>(i)]->FileName == AFileName)
            return i;
    return -1;
}

int TDrawingCache::IsInCache(int ADrawingIndex) const
{
    for (int i = 0; i < Count(); ++i)
        if (fItems[static_cast<size_t>(i)]->DrawingIndex == ADrawingIndex)
            return i;
    return -1;
}

void TDrawingCache::DeleteEntry(const QString &AFileName, int APage)
{
    Delete(IsInCache(AFileName, APage));
}

void TDrawingCache::RemoveEntry(const QString &AFileName, int APage)
{
    // The drawing a viewer still shows stays alive through the viewer's own hold on it, and nobody else can reach
    // the entry's image copy: removing is deleting the cache's part.
    Delete(IsInCache(AFileName, APage));
}

void TDrawingCache::UpdateDrawingInfo(const QString &AOldFilename, const QString &ANewFilename, int AOldPage,
                                      int ANewPage)
{
    if (TDrawingCacheItem *item = Items(IsInCache(AOldFilename, AOldPage))) {
        item->FileName = ANewFilename;
        item->Page = ANewPage;
    }
}

void TDrawingCache::Clear()
{
    while (!fItems.empty())
        Delete(Count() - 1);
}

int TDrawingCache::Oldest() const
{
    int oldest = -1;
    for (int i = 0; i < Count(); ++i)
        if (oldest < 0 || fItems[static_cast<size_t>(i)]->LastAccess < fItems[static_cast<size_t>(oldest)]->LastAccess)
            oldest = i;
    return oldest;
}

void TDrawingCache::RemoveOldest()
{
    Delete(Oldest());
}

// --- TNXWDrawingCache

TNXWDrawingCache::TNXWDrawingCache() : fClock(steadyNow) {}

TNXWDrawingCache::~TNXWDrawingCache() = default;

TNXWAdvDXFViewer *TNXWDrawingCache::CADViewer() const
{
    return static_cast<TNXWAdvDXFViewer *>(fCADViewer.data());
}

void TNXWDrawingCache::SetCADViewer(TNXWAdvDXFViewer *value)
{
    fCADViewer = value;
}

TNXWAdvVectorViewer *TNXWDrawingCache::VectorViewer() const
{
    return static_cast<TNXWAdvVectorViewer *>(fVectorViewer.data());
}

void TNXWDrawingCache::SetVectorViewer(TNXWAdvVectorViewer *value)
{
    fVectorViewer = value;
}

void TNXWDrawingCache::SetClock(TDrawingCacheClock value)
{
    fClock = value ? std::move(value) : TDrawingCacheClock(steadyNow);
}

qint64 TNXWDrawingCache::nextStamp()
{
    // Readings within one tick (or from a clock that went back) still order the accesses, so that the entry
    // touched longest ago is the one evicted.
    qint64 now = fClock();
    if (fStamped && now <= fLastStamp)
        now = fLastStamp + 1;
    fLastStamp = now;
    fStamped = true;
    return now;
}

bool TNXWDrawingCache::canStore(TNXWViewerType AViewerType) const
{
    if (AViewerType == tv_CAD)
        return CADViewer() && CADViewer()->CADGraphic();
    return VectorViewer() && VectorViewer()->LEADImage();
}

void TNXWDrawingCache::store(TDrawingCacheItem &AItem)
{
    AItem.LastAccess = nextStamp();
    if (AItem.ViewerType == tv_CAD) {
        AItem.SetCADGraphic(CADViewer()->CADGraphic());
        return;
    }
    const TNXWLEADImage *image = VectorViewer()->LEADImage();
    AItem.SetLEADImage(*image);
    AItem.Rotation = VectorViewer()->Rotation();
    const auto *vector = qobject_cast<const TNXWVectorImage *>(image);
    AItem.PDFDocument = vector ? vector->PDFDocument() : -1;
}

void TNXWDrawingCache::CacheDrawing(const QString &AFileName, TNXWViewerType AViewerType, int AIndex, int APage)
{
    if (AIndex < 0)
        return;
    if (TDrawingCacheItem *item = fDrawingCache.Items(fDrawingCache.IsInCache(AFileName, APage))) {
        // Refreshed either way; a viewer that holds nothing to copy leaves the entry's own copy as it was, rather
        // than emptying a page that can still be shown again.
        if (canStore(item->ViewerType))
            store(*item);
        else
            item->LastAccess = nextStamp();
        return;
    }
    // A new entry with nothing in it would be taken for a page that can be shown again, and show a blank one.
    if (!canStore(AViewerType))
        return;
    // While, not if: a cache that was filled beyond a lowered maximum shrinks back to it.
    while (fMaxCacheCount > 0 && fDrawingCache.Count() >= fMaxCacheCount)
        fDrawingCache.RemoveOldest();
    TDrawingCacheItem &item = fDrawingCache.Add();
    item.DrawingIndex = AIndex;
    item.ViewerType = AViewerType;
    item.FileName = AFileName;
    item.Page = APage;
    store(item);
}

int TNXWDrawingCache::IsInCache(const QString &AFileName, int APage)
{
    const int index = fDrawingCache.IsInCache(AFileName, APage);
    const TDrawingCacheItem *item = fDrawingCache.Items(index);
    if (!item)
        return -1;
    const TNXWVectorImage *image = item->LEADImage();
    // An entry that cannot be shown again is no entry: the caller would take the page for restored while the
    // viewer still showed another drawing. The page is read from its file instead.
    const bool restorable = item->ViewerType == tv_CAD || item->ViewerType == tv_Raster ||
                            item->ViewerType == tv_Acrobat || item->ViewerType == tv_RasterPDF ||
                            item->ViewerType == tv_RasterPDF_L || item->ViewerType == tv_Vector;
    if (!restorable || (item->ViewerType != tv_CAD && image && image->UsingPDFLibrary() && image->QuickPDF() &&
                        !documentLoaded(*image->QuickPDF(), item->PDFDocument))) {
        fDrawingCache.Delete(index);
        return -1;
    }
    return index;
}

void TNXWDrawingCache::DeCacheDrawing(int ACacheIndex)
{
    const TDrawingCacheItem *item = fDrawingCache.Items(ACacheIndex);
    if (!item)
        return;
    const TRestoreEntry entry{item->ViewerType,  item->FileName,          item->Page,      item->DrawingIndex,
                              item->PDFDocument, item->SharedLEADImage(), item->CADGraphic(), item->Rotation};
    if (OnStartLoad)
        OnStartLoad(this, entry.ViewerType);
    switch (entry.ViewerType) {
    case tv_Raster:
    case tv_Acrobat:
    case tv_RasterPDF:
    case tv_RasterPDF_L:
        restoreImage(entry);
        break;
    case tv_CAD:
        restoreCAD(entry);
        break;
    case tv_Vector:
        restoreVector(entry);
        break;
    case tv_Default:
    case tv_Unknown:
    case tv_RFU:
        break;
    }
    if (OnFinishLoad)
        OnFinishLoad(this, entry.DrawingIndex);
}

void TNXWDrawingCache::restoreImage(const TRestoreEntry &AEntry)
{
    TNXWAdvVectorViewer *viewer = VectorViewer();
    if (!viewer || !viewer->LEADImage() || !AEntry.Image)
        return;
    assignImage(*viewer->LEADImage(), *AEntry.Image);
    viewer->LEADImage()->UpdateDrawingBitmap();
    // The viewer says how its page is turned: the page's turn when it was kept, not the last page's (which the
    // drawing's record would take when the window closes).
    viewer->SetRotation(AEntry.Rotation);
    if (OnChangeViewer)
        OnChangeViewer(this, AEntry.ViewerType);
    if (OnHandlePDFToolbar)
        OnHandlePDFToolbar(this, AEntry.ViewerType);
}

void TNXWDrawingCache::restoreCAD(const TRestoreEntry &AEntry)
{
    TNXWAdvDXFViewer *viewer = CADViewer();
    if (!viewer)
        return;
    viewer->SetPaintInhibit(true);
    const tvxl::ScopeExit release([this] {
        if (TNXWAdvDXFViewer *v = CADViewer())
            v->SetPaintInhibit(false);
    });
    viewer->setFileNamePaged(AEntry.FileName, AEntry.Page, AEntry.Graphic.get());
    if (GetFileType(AEntry.FileName) != qzft_CAD2 && OnUpdateLayout)
        OnUpdateLayout(this);
    if (OnHandleCADToolbar)
        OnHandleCADToolbar(this, AEntry.ViewerType);
    if (OnChangeViewer)
        OnChangeViewer(this, AEntry.ViewerType);
}

void TNXWDrawingCache::restoreVector(const TRestoreEntry &AEntry)
{
    TNXWAdvVectorViewer *viewer = VectorViewer();
    if (!viewer || !AEntry.Image)
        return;
    viewer->SetEnableResizeTimer(false);
    const tvxl::ScopeExit timerOn([this] {
        if (TNXWAdvVectorViewer *v = VectorViewer())
            v->SetEnableResizeTimer(true);
    });
    // The grid was built for the page shown before; it is rebuilt for the restored one.
    viewer->SetSnapMatrixValid(false);
    TNXWLEADImage *shown = viewer->LEADImage();
    if (!shown)
        return;
    assignImage(*shown, *AEntry.Image);
    if (auto *image = qobject_cast<TNXWVectorImage *>(shown)) {
        image->SelectDocument(AEntry.PDFDocument);
        image->SetPage(AEntry.Page);
    }
    shown->UpdateDrawingBitmap();
    viewer->SetRotation(AEntry.Rotation);
    if (OnChangeViewer)
        OnChangeViewer(this, AEntry.ViewerType);
    if (OnHandlePDFToolbar)
        OnHandlePDFToolbar(this, AEntry.ViewerType);
}

void TNXWDrawingCache::DeleteEntry(const QString &AFileName, int APage)
{
    fDrawingCache.DeleteEntry(AFileName, APage);
}

void TNXWDrawingCache::RemoveEntry(const QString &AFileName, int APage)
{
    fDrawingCache.RemoveEntry(AFileName, APage);
}

void TNXWDrawingCache::UpdateDrawingInfo(const QString &AOldFilename, const QString &ANewFilename, int AOldPage,
                                         int ANewPage)
{
    fDrawingCache.UpdateDrawingInfo(AOldFilename, ANewFilename, AOldPage, ANewPage);
}

void TNXWDrawingCache::Clear()
{
    fDrawingCache.Clear();
}
