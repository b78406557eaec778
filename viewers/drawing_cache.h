#pragma once
// Recently shown drawings kept in memory, so that switching back to a drawing and page restores it into its viewer
// instead of reading the file again. A CAD entry shares the CAD viewer's drawing; a raster or PDF entry keeps a copy
// of the raster/PDF viewer's page image without its screen bitmap, which is rebuilt when the entry is restored.
//
// Entries are stamped from a monotonic clock, never the wall clock: setting the wall clock back (the end of summer
// time) or caching several drawings within one tick must still leave one entry that is the oldest, or the cache
// would stop evicting and grow without bound.

#include "core/screen_const.h"
#include "platform/cad/drawing.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TNXWAdvDXFViewer;
class TNXWAdvVectorViewer;
class TNXWLEADImage;
class TNXWVectorImage;

using TChangeViewerEvent = std::function<void(void *Sender, TNXWViewerType AViewerType)>;
using THandleToolbarEvent = std::function<void(void *Sender, TNXWViewerType AViewerType)>;
using TFinishLoadEvent = std::function<void(void *Sender, int ADrawingIndex)>;
using TDrawingCacheNotifyEvent = std::function<void(void *Sender)>;
// Reads a monotonic clock in any unit; only the order of its readings matters.
using TDrawingCacheClock = std::function<qint64()>;

class TDrawingCacheItem
{
public:
    TDrawingCacheItem();
    ~TDrawingCacheItem();
    TDrawingCacheItem(const TDrawingCacheItem &) = delete;
    TDrawingCacheItem &operator=(const TDrawingCacheItem &) = delete;

    // The item's own copy of a page image; null until one was written.
    TNXWVectorImage *LEADImage() const { return fLEADImage.get(); }
    // Copies the image into the item's own (made on first use) and drops the copy's drawing bitmap: the page
    // itself and the PDF state are kept, a second screen bitmap is not.
    void SetLEADImage(const TNXWLEADImage &value);
    // The held copy, kept alive by whoever restores it even if the entry goes meanwhile.
    std::shared_ptr<TNXWVectorImage> SharedLEADImage() const { return fLEADImage; }

    // The CAD viewer's drawing itself, shared with the viewer: dropping the entry never frees a drawing on screen.
    const cad::TDrawingPtr &CADGraphic() const { return fCADGraphic; }
    void SetCADGraphic(cad::TDrawingPtr value) { fCADGraphic = std::move(value); }

    qint64 LastAccess = 0; // stamp of the last store or refresh, from the cache's monotonic clock
    TNXWViewerType ViewerType = tv_Default;
    QString FileName; // as the caller gave it; compared exactly, case included
    int Page = 0;
    int DrawingIndex = -1;
    int PDFDocument = -1; // the document's id in the shared PDF document object
    int Rotation = 0;     // the page image's turn (hundredths of a degree) when it was kept

private:
    std::shared_ptr<TNXWVectorImage> fLEADImage;
    cad::TDrawingPtr fCADGraphic;
};

// The entries in insertion order.
class TDrawingCache
{
public:
    TDrawingCache();
    ~TDrawingCache();
    TDrawingCache(const TDrawingCache &) = delete;
    TDrawingCache &operator=(const TDrawingCache &) = delete;

    int Count() const { return static_cast<int>(fItems.size()); }
    // Null outside 0 .. Count - 1.
    TDrawingCacheItem *Items(int Index) const;
    TDrawingCacheItem &Add();
    void Delete(int Index);

    // Index of the first entry with exactly that file name and page; -1 when none.
    int IsInCache(const QString &AFileName, int APage) const;
    // Index of the first entry with that drawing index; -1 when none.
    int IsInCache(int ADrawingIndex) const;
    void DeleteEntry(const QString &AFileName, int APage);
    void RemoveEntry(const QString &AFileName, int APage);
    void UpdateDrawingInfo(const QString &AOldFilename, const QString &ANewFilename, int AOldPage, int ANewPage);
    // Last entry first.
    void Clear();
    // The entry with the smallest stamp, the first in the collection among equal ones; -1 when empty.
    int Oldest() const;
    void RemoveOldest();

private:
    std::vector<std::unique_ptr<TDrawingCacheItem>> fItems;
};

// Works with the two viewers of one window: stores the CAD viewer's drawing or a copy of the raster/PDF viewer's
// page image under file name and page, and restores an entry into its viewer with events through which the window
// adapts its toolbars and layout.
class TNXWDrawingCache
{
public:
    TNXWDrawingCache();
    ~TNXWDrawingCache();
    TNXWDrawingCache(const TNXWDrawingCache &) = delete;
    TNXWDrawingCache &operator=(const TNXWDrawingCache &) = delete;

    // The viewers are not owned; one that is destroyed reads as unassigned.
    TNXWAdvDXFViewer *CADViewer() const;
    void SetCADViewer(TNXWAdvDXFViewer *value);
    TNXWAdvVectorViewer *VectorViewer() const;
    void SetVectorViewer(TNXWAdvVectorViewer *value);

    TChangeViewerEvent OnChangeViewer;
    TFinishLoadEvent OnFinishLoad;
    THandleToolbarEvent OnHandleCADToolbar;
    THandleToolbarEvent OnHandlePDFToolbar;
    TChangeViewerEvent OnStartLoad;
    TDrawingCacheNotifyEvent OnUpdateLayout;

    TDrawingCache &DrawingCache() { return fDrawingCache; }
    const TDrawingCache &DrawingCache() const { return fDrawingCache; }
    // At or above this count the oldest entries are evicted before another is added; 0 keeps every entry.
    int MaxCacheCount() const { return fMaxCacheCount; }
    void SetMaxCacheCount(int value) { fMaxCacheCount = value; }
    // The clock entries are stamped from; a steady clock unless a test hands in its own.
    void SetClock(TDrawingCacheClock value);

    // Stores what the viewer of that type shows under the file name and page, or refreshes the entry already
    // there. Nothing for a negative drawing index, or when that viewer is missing or shows nothing.
    void CacheDrawing(const QString &AFileName, TNXWViewerType AViewerType, int AIndex, int APage);
    // Index of the entry of exactly that file name and page; -1 when none. A PDF entry whose document has left the
    // shared PDF document object since it was cached is dropped and answers -1, so that the file is read again.
    int IsInCache(const QString &AFileName, int APage);
    // Restores the entry into its viewer; nothing for an index outside the cache.
    void DeCacheDrawing(int ACacheIndex);
    void DeleteEntry(const QString &AFileName, int APage);
    void RemoveEntry(const QString &AFileName, int APage);
    void UpdateDrawingInfo(const QString &AOldFilename, const QString &ANewFilename, int AOldPage, int ANewPage);
    void Clear();

private:
    // A clock reading later than every stamp given so far.
    qint64 nextStamp();
    // Takes the drawing or the page image of the viewer that serves the viewer type; false when there is none.
    bool canStore(TNXWViewerType AViewerType) const;
    void store(TDrawingCacheItem &AItem);
    // What a restore needs of an entry, held for the whole restore: an event handler may drop the entry itself.
    struct TRestoreEntry
    {
        TNXWViewerType ViewerType = tv_Default;
        QString FileName;
        int Page = 0;
        int DrawingIndex = -1;
        int PDFDocument = -1;
        std::shared_ptr<TNXWVectorImage> Image;
        cad::TDrawingPtr Graphic;
        int Rotation = 0;
    };
    void restoreImage(const TRestoreEntry &AEntry);
    void restoreCAD(const TRestoreEntry &AEntry);
    void restoreVector(const TRestoreEntry &AEntry);

    QPointer<QObject> fCADViewer;
    QPointer<QObject> fVectorViewer;
    TDrawingCache fDrawingCache;
    int fMaxCacheCount = 0;
    TDrawingCacheClock fClock;
    qint64 fLastStamp = 0;
    bool fStamped = false;
};
