#include "core/string_list.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <stdexcept>

#include <sys/mman.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// One counter for the stamps of every list and line: a list moved into another can never bring a stamp its new owner
// has seen.
std::atomic<quint64> stampCounter{0};

// The first of count new stamps.
quint64 nextStamps(quint64 count)
{
    return stampCounter.fetch_add(count, std::memory_order_relaxed) + 1;
}

quint64 nextStamp()
{
    return nextStamps(1);
}

// Line feeds in c[0, n).
qsizetype countLineFeeds(const char16_t *c, qsizetype n)
{
    qsizetype count = 0, i = 0;
#ifdef __SSE2__
    // Each lane counts the feeds it sees (a match is -1, subtracted); the lanes are summed before they could wrap.
    const __m128i lf = _mm_set1_epi16(u'\n'), ones = _mm_set1_epi16(1);
    while (i + 8 <= n) {
        __m128i lanes = _mm_setzero_si128();
        const qsizetype end = std::min(n - 7, i + 8 * 0x7FFF);
        for (; i < end; i += 8)
            lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i)), lf));
        alignas(16) qint32 sums[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(sums), _mm_madd_epi16(lanes, ones));
        count += qsizetype(sums[0]) + sums[1] + sums[2] + sums[3];
    }
#endif
    for (; i < n; ++i)
        count += c[i] == u'\n';
    return count;
}

// Calls found(p) for every CR or LF at p in c[0, n), in order.
template <class Found>
void forEachBreak(const char16_t *c, qsizetype n, Found &&found)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16(u'\n'), cr = _mm_set1_epi16(u'\r');
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i));
        // Two mask bits a character: one is kept.
        unsigned hits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)))) &
            0x5555u;
        while (hits) {
            found(i + __builtin_ctz(hits) / 2);
            hits &= hits - 1;
        }
    }
#endif
    for (; i < n; ++i)
        if (c[i] == u'\n' || c[i] == u'\r')
            found(i);
}

} // namespace

// --- the slabs list objects are made in

namespace {

// A slab: 2 MiB on a 2 MiB boundary (so that an object finds its slab by its address), one size of object, the
// free objects kept in a list through their own first bytes. The header takes the slab's first object places.
struct Slab
{
    static constexpr std::size_t Bytes = std::size_t(2) << 20;
    std::size_t ObjectSize = 0;
    std::size_t Live = 0;      // objects handed out and not yet freed
    char *Unused = nullptr;    // places never handed out start here
    void *Free = nullptr;      // freed places, each holding the next
    Slab *Next = nullptr;      // the other slabs of the size with room (a doubly linked list)
    Slab *Prev = nullptr;
    bool Listed = false;

    char *end() { return reinterpret_cast<char *>(this) + Bytes; }
    bool full() { return !Free && Unused + ObjectSize > end(); }
};

// Under AddressSanitizer the objects come from the heap: the sanitizer then sees each one, and its leak check looks
// for pointers inside them, which it would not do in memory it did not hand out.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UseSlabs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UseSlabs = false;
#else
constexpr bool UseSlabs = true;
#endif
#else
constexpr bool UseSlabs = true;
#endif

constexpr std::size_t Granule = 16;
constexpr std::size_t LargestPooled = 1024;
constexpr std::size_t Sizes = LargestPooled / Granule;

struct SlabPool
{
    std::mutex Lock;
    Slab *WithRoom[Sizes] = {};   // slabs of each size that have room
    std::size_t Slabs[Sizes] = {}; // slabs of each size held
    std::size_t Empty[Sizes] = {}; // of those, the ones no living object is in
    std::size_t Bytes = 0;
};

SlabPool &pool()
{
    // Never destroyed: objects may still be freed by destructors that run at exit after it.
    static SlabPool *p = new SlabPool;
    return *p;
}

std::size_t sizeClass(std::size_t size)
{
    return (std::max(size, Granule) + Granule - 1) / Granule - 1;
}

// A fresh slab, or nullptr when the system has no memory for it. Huge pages are asked for from the second slab of a
// size on: a size that only ever holds a few objects keeps to the pages it touches.
Slab *newSlab(std::size_t objectSize, bool huge)
{
    // Twice the size mapped, then cut to the aligned 2 MiB inside it.
    const std::size_t span = 2 * Slab::Bytes;
    void *m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    char *base = static_cast<char *>(m);
    char *aligned = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(base) + Slab::Bytes - 1) &
                                             ~(std::uintptr_t(Slab::Bytes) - 1));
    if (aligned > base)
        munmap(base, static_cast<std::size_t>(aligned - base));
    if (char *tail = aligned + Slab::Bytes; tail < base + span)
        munmap(tail, static_cast<std::size_t>(base + span - tail));
#ifdef MADV_HUGEPAGE
    if (huge)
        madvise(aligned, Slab::Bytes, MADV_HUGEPAGE);
#else
    (void)huge;
#endif
    Slab *s = new (aligned) Slab;
    s->ObjectSize = objectSize;
    const std::size_t header = (sizeof(Slab) + objectSize - 1) / objectSize * objectSize;
    s->Unused = aligned + header;
    return s;
}

void unlist(Slab *&head, Slab *s)
{
    if (!s->Listed)
        return;
    (s->Prev ? s->Prev->Next : head) = s->Next;
    if (s->Next)
        s->Next->Prev = s->Prev;
    s->Next = s->Prev = nullptr;
    s->Listed = false;
}

void list(Slab *&head, Slab *s)
{
    if (s->Listed)
        return;
    s->Prev = nullptr;
    s->Next = head;
    if (head)
        head->Prev = s;
    head = s;
    s->Listed = true;
}

void dropSlab(SlabPool &p, std::size_t c, Slab *s)
{
    unlist(p.WithRoom[c], s);
    --p.Slabs[c];
    --p.Empty[c];
    p.Bytes -= Slab::Bytes;
    munmap(s, Slab::Bytes);
}

} // namespace

void *TListObject::operator new(std::size_t Size)
{
    if (!UseSlabs || Size > LargestPooled)
        return ::operator new(Size);
    const std::size_t c = sizeClass(Size);
    SlabPool &p = pool();
    const std::lock_guard<std::mutex> hold(p.Lock);
    Slab *s = p.WithRoom[c];
    if (!s) {
        s = newSlab((c + 1) * Granule, p.Slabs[c] > 0);
        if (!s)
            throw std::bad_alloc();
        ++p.Slabs[c];
        ++p.Empty[c];
        p.Bytes += Slab::Bytes;
        list(p.WithRoom[c], s);
    }
    if (s->Live == 0)
        --p.Empty[c];
    void *object;
    if (s->Free) {
        object = s->Free;
        s->Free = *static_cast<void **>(object);
    } else {
        object = s->Unused;
        s->Unused += s->ObjectSize;
    }
    ++s->Live;
    if (s->full())
        unlist(p.WithRoom[c], s);
    return object;
}

void TListObject::operator delete(void *Object, std::size_t Size) noexcept
{
    if (!Object)
        return;
    if (!UseSlabs || Size > LargestPooled) {
        // The unsized form: clang does not declare the sized one unless sized deallocation is switched on.
        ::operator delete(Object);
        return;
    }
    const std::size_t c = sizeClass(Size);
    SlabPool &p = pool();
    const std::lock_guard<std::mutex> hold(p.Lock);
    Slab *s = reinterpret_cast<Slab *>(reinterpret_cast<std::uintptr_t>(Object) & ~(std::uintptr_t(Slab::Bytes) - 1));
    *static_cast<void **>(Object) = s->Free;
    s->Free = Object;
    list(p.WithRoom[c], s);
    if (--s->Live == 0) {
        // One empty slab of a size stays for the objects to come, so that making and freeing one object over and
        // over does not map and clear a slab each time; a second goes back at once.
        ++p.Empty[c];
        if (p.Empty[c] > 1)
            dropSlab(p, c, s);
    }
}

void TListObject::ReleaseFreeMemory()
{
    SlabPool &p = pool();
    const std::lock_guard<std::mutex> hold(p.Lock);
    for (std::size_t c = 0; c < Sizes; ++c) {
        for (Slab *s = p.WithRoom[c]; s;) {
            Slab *next = s->Next;
            if (s->Live == 0)
                dropSlab(p, c, s);
            s = next;
        }
    }
}

bool TListObject::InSlabs()
{
    return UseSlabs;
}

std::size_t TListObject::SlabBytes()
{
    SlabPool &p = pool();
    const std::lock_guard<std::mutex> hold(p.Lock);
    return p.Bytes;
}

void TStringList::changed(TLineChange change, int line, quint64 stamp)
{
    const quint64 before = fGeneration;
    fGeneration = stamp != 0 ? stamp : nextStamp();
    LinesChanged(change, line, before);
}

TStringList::Line TStringList::store(QStringView text)
{
    if (text.size() > MaxBuffer - fBuffer.size())
        throw std::length_error("TStringList: the lines exceed 4 G characters");
    Line l;
    l.Start = static_cast<quint32>(fBuffer.size());
    l.Length = static_cast<quint32>(text.size());
    l.Stamp = nextStamp();
    // A text taken from this very buffer is copied first: growing the buffer may move what it points at.
    const QChar *data = fBuffer.constData();
    if (!text.isEmpty() && text.data() >= data && text.data() < data + fBuffer.size())
        fBuffer.append(text.toString());
    else
        fBuffer.append(text);
    return l;
}

void TStringList::compactIfWasteful()
{
    if (fUnused < 4096 || fUnused < fBuffer.size() - fUnused)
        return;
    QString packed;
    packed.reserve(fBuffer.size() - fUnused);
    for (Line &l : fLines) {
        const qsizetype start = packed.size();
        packed.append(QStringView(fBuffer.constData() + l.Start, l.Length));
        l.Start = static_cast<quint32>(start);
    }
    fBuffer = std::move(packed);
    fUnused = 0;
}

void TStringList::SetStrings(int index, QStringView text)
{
    if (!valid(index))
        return;
    Line &l = fLines[static_cast<std::size_t>(index)];
    fUnused += l.Length;
    const Line stored = store(text);
    fLines[static_cast<std::size_t>(index)] = stored;
    compactIfWasteful();
    changed(TLineChange::TextSet, index);
}

void TStringList::SetObject(int index, std::unique_ptr<TListObject> object)
{
    if (!valid(index))
        return;
    if (fObjects.empty()) {
        if (!object)
            return;
        fObjects.resize(fLines.size());
    }
    fObjects[static_cast<std::size_t>(index)] = std::move(object);
}

std::unique_ptr<TListObject> TStringList::TakeObject(int index)
{
    return valid(index) && !fObjects.empty() ? std::move(fObjects[static_cast<std::size_t>(index)]) : nullptr;
}

void TStringList::SetTag(int index, qintptr tag)
{
    if (!valid(index))
        return;
    if (fTags.empty()) {
        if (tag == 0)
            return;
        fTags.resize(fLines.size());
    }
    fTags[static_cast<std::size_t>(index)] = tag;
}

int TStringList::addLine(QStringView text, std::unique_ptr<TListObject> object)
{
    settle(); // the new line's text goes after the buffer's
    const Line stored = store(text);
    fLines.push_back(stored);
    if (object || !fObjects.empty()) {
        fObjects.resize(fLines.size() - 1);
        fObjects.push_back(std::move(object));
    }
    if (!fTags.empty())
        fTags.push_back(0);
    // The line's new stamp serves as the list's too: one stamp taken, where each is an atomic step.
    changed(TLineChange::Inserted, Count() - 1, stored.Stamp);
    return Count() - 1;
}

void TStringList::InsertObject(int index, const QString &text, std::unique_ptr<TListObject> object)
{
    settle();
    index = std::clamp(index, 0, Count());
    fLines.insert(fLines.begin() + index, store(text));
    if (object || !fObjects.empty()) {
        fObjects.resize(fLines.size() - 1);
        fObjects.insert(fObjects.begin() + index, std::move(object));
    }
    if (!fTags.empty())
        fTags.insert(fTags.begin() + index, 0);
    changed(TLineChange::Inserted, index);
}

void TStringList::Delete(int index)
{
    if (!valid(index))
        return;
    fUnused += fLines[static_cast<std::size_t>(index)].Length;
    fLines.erase(fLines.begin() + index);
    // The object goes after the line: its destructor may look at the list, which then no longer holds it.
    std::unique_ptr<TListObject> object;
    if (!fObjects.empty()) {
        object = std::move(fObjects[static_cast<std::size_t>(index)]);
        fObjects.erase(fObjects.begin() + index);
    }
    if (!fTags.empty())
        fTags.erase(fTags.begin() + index);
    if (fLines.empty()) {
        fBuffer.clear();
        fUnused = 0;
    } else {
        compactIfWasteful();
    }
    changed(TLineChange::Deleted, index);
}

void TStringList::Clear()
{
    fPending = false;
    fLines.clear();
    fObjects.clear();
    fTags.clear();
    fBuffer = QString();
    fUnused = 0;
    changed(TLineChange::Other, -1);
}

void TStringList::Exchange(int a, int b)
{
    if (valid(a) && valid(b) && a != b) {
        std::swap(fLines[static_cast<std::size_t>(a)], fLines[static_cast<std::size_t>(b)]);
        if (!fObjects.empty())
            std::swap(fObjects[static_cast<std::size_t>(a)], fObjects[static_cast<std::size_t>(b)]);
        if (!fTags.empty())
            std::swap(fTags[static_cast<std::size_t>(a)], fTags[static_cast<std::size_t>(b)]);
        changed(TLineChange::Other, -1);
    }
}

namespace {

template <class T>
void moveItem(std::vector<T> &v, int from, int to)
{
    if (v.empty())
        return;
    if (from < to)
        std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
    else
        std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
}

} // namespace

void TStringList::Move(int from, int to)
{
    if (!valid(from) || !valid(to) || from == to)
        return;
    moveItem(fLines, from, to);
    moveItem(fObjects, from, to);
    moveItem(fTags, from, to);
    changed(TLineChange::Other, -1);
}

void TStringList::Append(const QStringList &lines)
{
    settle();
    fLines.reserve(fLines.size() + static_cast<std::size_t>(lines.size()));
    for (const QString &l : lines)
        Add(l);
}

int TStringList::IndexOf(const QString &text) const
{
    for (int i = 0; i < Count(); ++i)
        if (StringRef(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

// a and b (of one length) are the same name without regard to case. Plain ASCII letters are compared here; the
// first other difference is left to Qt's case folding, which sees the whole names.
bool sameNameIgnoringCase(QStringView a, QStringView b)
{
    for (qsizetype k = 0; k < a.size(); ++k) {
        const char16_t x = a[k].unicode(), y = b[k].unicode();
        if (x == y)
            continue;
        if (x < 0x80 && y < 0x80) {
            const char16_t lx = x | 0x20;
            if (lx != (y | 0x20) || lx < u'a' || lx > u'z')
                return false;
            continue;
        }
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }
    return true;
}

} // namespace

int TStringList::IndexOfName(const QString &name) const
{
    // A line's name ends at its first separator, so a name holding one names no line; any other name matches a line
    // only where the separator follows exactly that many characters. A cell list looks up every cell it files this
    // way, so a line is ruled out by one character wherever it can be.
    const qsizetype n = name.size();
    if (name.contains(fSeparator))
        return -1;
    // Keys of one list mostly differ in their last character (B7, B8, ...): an ASCII last character that is not
    // the same letter in either case rules the line out before the whole name is compared.
    const char16_t last = n > 0 ? name.at(n - 1).unicode() : 0;
    const char16_t separator = fSeparator.unicode();
    const char16_t *buffer = reinterpret_cast<const char16_t *>(fBuffer.constData());
    for (int i = 0; i < Count(); ++i) {
        const Line &l = fLines[static_cast<std::size_t>(i)];
        const char16_t *t = buffer + l.Start;
        if (l.Length <= n || t[n] != separator)
            continue;
        if (n > 0) {
            const char16_t x = t[n - 1];
            if (x != last && x < 0x80 && last < 0x80) {
                const char16_t lx = x | 0x20;
                if (lx != (last | 0x20) || lx < u'a' || lx > u'z')
                    continue;
            }
        }
        if (sameNameIgnoringCase(QStringView(t, n), name))
            return i;
    }
    return -1;
}

QString TStringList::Names(int index) const
{
    const QStringView t = StringRef(index);
    const qsizetype sep = t.indexOf(fSeparator);
    return sep >= 0 ? t.left(sep).toString() : QString();
}

QString TStringList::ValueFromIndex(int index) const
{
    const QStringView t = StringRef(index);
    const qsizetype sep = t.indexOf(fSeparator);
    return sep >= 0 ? t.mid(sep + 1).toString() : QString();
}

QString TStringList::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStringList::SetValue(const QString &name, const QString &value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        Delete(i);
        return;
    }
    const QString line = name + fSeparator + value;
    if (i >= 0)
        SetStrings(i, line);
    else
        Add(line);
}

QString TStringList::Text() const
{
    settle();
    qsizetype size = 0;
    for (const Line &l : fLines)
        size += l.Length + 2;
    // Lines still in the order and with the breaks the buffer had when it was given whole are that buffer.
    if (size == fBuffer.size() && !fLines.empty()) {
        bool same = true;
        const QChar *b = fBuffer.constData();
        qsizetype at = 0;
        for (const Line &l : fLines) {
            if (l.Start != at || b[at + l.Length] != QLatin1Char('\r') || b[at + l.Length + 1] != QLatin1Char('\n')) {
                same = false;
                break;
            }
            at += l.Length + 2;
        }
        if (same)
            return fBuffer;
    }
    QString out;
    out.reserve(size);
    for (int i = 0; i < Count(); ++i) {
        out += StringRef(i);
        out += QLatin1String("\r\n");
    }
    return out;
}

void TStringList::SetText(const QString &text)
{
    if (text.size() > MaxBuffer)
        throw std::length_error("TStringList: the lines exceed 4 G characters");
    // As Clear, with one change told at the end.
    fLines.clear();
    fObjects.clear();
    fTags.clear();
    fUnused = 0;
    // The text is the buffer; its lines are found when first asked for.
    fBuffer = text;
    fPending = !fBuffer.isEmpty();
    changed(TLineChange::Other, -1);
}

void TStringList::split() const
{
    fPending = false;
    // The lines are read where they stand, and the breaks are what no line uses. The count of breaks leaves the
    // text (a few kilobytes, as a point list's) in the cache for the split that follows; both look at eight
    // characters a step.
    const char16_t *c = reinterpret_cast<const char16_t *>(fBuffer.constData());
    const qsizetype n = fBuffer.size();
    fLines.reserve(static_cast<std::size_t>(countLineFeeds(c, n)) + 1);
    qsizetype start = 0, used = 0;
    forEachBreak(c, n, [&](qsizetype at) {
        if (at < start)
            return; // the LF of a CR LF
        fLines.push_back(Line{static_cast<quint32>(start), static_cast<quint32>(at - start), 0});
        used += at - start;
        start = at + (c[at] == u'\r' && at + 1 < n && c[at + 1] == u'\n' ? 2 : 1);
    });
    if (start < n) {
        fLines.push_back(Line{static_cast<quint32>(start), static_cast<quint32>(n - start), 0});
        used += n - start;
    }
    // One draw of the counter for all the lines' stamps: no text of any list ever had them.
    quint64 stamp = nextStamps(fLines.size());
    for (Line &l : fLines)
        l.Stamp = stamp++;
    fUnused = n - used;
}

QStringList TStringList::Lines() const
{
    QStringList out;
    out.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        out.append(StringRef(i).toString());
    return out;
}
