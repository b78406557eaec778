#pragma once
// The list of text lines that carries the project model: each line may carry one object that the list owns (freed
// when its line is deleted, the list is cleared or destroyed) and one integer tag; lines of the form name=value are
// found by name without regard to case.
//
// The lines live in one buffer, each a start and a length in it: a project holds a million short lines, and one
// allocation each (with its header) cost more than their text. A text set on a line goes to the end of the buffer;
// what no line uses any more is dropped once it is as much as the lines use. A text given whole (SetText) becomes
// the buffer as it stands, shared and not copied, and is split into its lines when they are first asked for: a
// project read from its texts holds tens of thousands of point lists, most of them on drawings not shown, and the
// read then allocates nothing per line. Objects and tags take room only in a list where a line has one.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

class TNXWPointList;
class TNXWCustomCellList;

// Base of every object a TStringList line can own.
//
// Objects made with new come from slabs of their own size: a project read makes tens of thousands of point lists,
// and faulting in their pages one at a time cost ten times the read itself. A slab past a size's first is asked of
// the system in huge pages; a slab is given back once none of its objects is alive any more, except one empty slab
// of each size, kept for the next objects until ReleaseFreeMemory.
class TListObject
{
public:
    virtual ~TListObject() = default;
    static void *operator new(std::size_t Size);
    static void operator delete(void *Object, std::size_t Size) noexcept;
    // Gives back to the system every slab that holds no living object.
    static void ReleaseFreeMemory();
    // Bytes of the slabs asked of the system and not given back (objects larger than a slab serves not counted).
    static std::size_t SlabBytes();
    // Whether objects come from the slabs at all (not under AddressSanitizer, which must see every object).
    static bool InSlabs();
    // What the object is, for the lists that own point lists and cell lists: asked for every cell of every frame, where
    // a dynamic_cast across the two bases showed in the paint time.
    virtual TNXWPointList *AsPointList() { return nullptr; }
    virtual TNXWCustomCellList *AsCellList() { return nullptr; }
};

class TStringList
{
public:
    TStringList() = default;
    virtual ~TStringList() = default;
    TStringList(const TStringList &) = delete;
    TStringList &operator=(const TStringList &) = delete;
    TStringList(TStringList &&) = default;
    TStringList &operator=(TStringList &&) = default;

    int Count() const
    {
        settle();
        return static_cast<int>(fLines.size());
    }
    // A stamp that changes whenever a line's text is set, a line is added, removed or moved, or the list is cleared;
    // no two states of any lists share one. Views parsed from the lines compare it to know they are still true.
    quint64 Generation() const { return fGeneration; }
    // A text given whole is split only into lines, never into none: a pending one is not empty.
    bool IsEmpty() const { return !fPending && fLines.empty(); }

    // Line text; an index out of range reads as the empty text and is ignored on write.
    QString Strings(int index) const { return StringRef(index).toString(); }
    // The same text without a copy, for a reader; valid until the list changes.
    QStringView StringRef(int index) const
    {
        if (!valid(index))
            return {};
        const Line &l = fLines[static_cast<std::size_t>(index)];
        return QStringView(fBuffer.constData() + l.Start, l.Length);
    }
    // A stamp of the text of a line: it changes whenever the line's text is set, and no other text of any list ever
    // had it (0 out of range). A view of one line compares it to know the line is still what it read.
    quint64 LineStamp(int index) const { return valid(index) ? fLines[static_cast<std::size_t>(index)].Stamp : 0; }
    void SetStrings(int index, const QString &text) { SetStrings(index, QStringView(text)); }
    // The same from a view (which may be of this list's own lines), without a string made for it.
    void SetStrings(int index, QStringView text);
    QString operator[](int index) const { return Strings(index); }

    // The owned object of a line (nullptr when none or out of range). Setting replaces and frees the old one.
    TListObject *Objects(int index) const
    {
        return valid(index) && !fObjects.empty() ? fObjects[static_cast<std::size_t>(index)].get() : nullptr;
    }
    void SetObject(int index, std::unique_ptr<TListObject> object);
    // Hands the object of a line to the caller without freeing it.
    std::unique_ptr<TListObject> TakeObject(int index);

    // A plain integer carried beside a line (a number "as object").
    qintptr Tag(int index) const
    {
        return valid(index) && !fTags.empty() ? fTags[static_cast<std::size_t>(index)] : 0;
    }
    void SetTag(int index, qintptr tag);

    int Add(const QString &text) { return AddObject(text, nullptr); }
    // A line from a view of a text, which is copied into the list's buffer without a string made of it first.
    int AddView(QStringView text) { return addLine(text, nullptr); }
    int AddObject(QStringView text, std::unique_ptr<TListObject> object) { return addLine(text, std::move(object)); }
    void Insert(int index, const QString &text) { InsertObject(index, text, nullptr); }
    void InsertObject(int index, const QString &text, std::unique_ptr<TListObject> object);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Append(const QStringList &lines);
    // Room for count lines in all, so that adding that many allocates once.
    void Reserve(int count)
    {
        settle();
        fLines.reserve(static_cast<std::size_t>(std::max(count, 0)));
    }
    // Room for chars more characters of line text, so that adding lines of that much allocates once.
    void ReserveText(qsizetype chars)
    {
        settle();
        if (chars > 0 && fBuffer.size() + chars > fBuffer.capacity())
            fBuffer.reserve(fBuffer.size() + chars);
    }

    // Index of the first line equal to text (case-insensitive), or -1.
    int IndexOf(const QString &text) const;
    // Index of the first line whose name (the part before the separator) equals name, case-insensitive, or -1.
    int IndexOfName(const QString &name) const;
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    QString Values(const QString &name) const;
    // Sets the value of name: an existing line is rewritten, a new one appended; an empty value deletes the line.
    void SetValue(const QString &name, const QString &value);

    QChar NameValueSeparator() const { return fSeparator; }
    void SetNameValueSeparator(QChar separator) { fSeparator = separator; }

    // All lines, each followed by CR LF.
    QString Text() const;
    // Replaces the lines by those of text, split at CR LF, LF or CR; a final line break adds no empty line.
    void SetText(const QString &text);
    QStringList Lines() const;

protected:
    // What a change did, for a view kept beside the lines that can follow it line by line.
    enum class TLineChange { TextSet, Inserted, Deleted, Other };
    // Called after every change with the line it concerned (-1 for Other) and the stamp the list had before it, so
    // that a view that was true then can mend the one line instead of reading every line again.
    virtual void LinesChanged(TLineChange /*Change*/, int /*Line*/, quint64 /*Before*/) {}

private:
    // 16 bytes: a point list's table of 50 lines then stays within the allocator's small sizes, which a heap
    // that has just handed memory back to the system serves without searching. One list's buffer is thereby held
    // under 4 G characters (store and SetText refuse more).
    struct Line
    {
        quint32 Start = 0;
        quint32 Length = 0;
        quint64 Stamp = 0;
    };
    bool valid(int index) const { return index >= 0 && index < Count(); }
    // Splits a text given whole into its lines, once, before anything reads or changes them.
    void settle() const
    {
        if (fPending)
            split();
    }
    void split() const;
    static constexpr qsizetype MaxBuffer = 0xFFFFFFFF;

    // Stamps the list anew (with stamp, a stamp just taken, when one is given) and tells LinesChanged.
    void changed(TLineChange change, int line, quint64 stamp = 0);
    int addLine(QStringView text, std::unique_ptr<TListObject> object);
    // The text placed at the end of the buffer, as a line stamped anew.
    Line store(QStringView text);
    // Drops the text no line uses when it is as much as what the lines use.
    void compactIfWasteful();

    QString fBuffer;
    // Set while the buffer holds a text given whole that is not yet split: fLines and fUnused are then still to
    // be made from it (by settle, also from a const reader: the list is one thread's).
    mutable bool fPending = false;
    mutable qsizetype fUnused = 0;
    mutable std::vector<Line> fLines;
    std::vector<std::unique_ptr<TListObject>> fObjects; // empty, or one a line
    std::vector<qintptr> fTags;                        // empty, or one a line
    QChar fSeparator = QLatin1Char('=');
    quint64 fGeneration = 0;
};

// A list that keeps its lines in a string list of its own: they are read here, and changed only through the list's
// own functions, which keep its bookkeeping in step with them.
class TOwnedLines
{
public:
    int Count() const { return fLines.Count(); }
    bool IsEmpty() const { return fLines.IsEmpty(); }
    quint64 Generation() const { return fLines.Generation(); }
    QString Strings(int Index) const { return fLines.Strings(Index); }
    QString operator[](int Index) const { return fLines.Strings(Index); }
    TListObject *Objects(int Index) const { return fLines.Objects(Index); }
    int IndexOf(const QString &Text) const { return fLines.IndexOf(Text); }
    int IndexOfName(const QString &Name) const { return fLines.IndexOfName(Name); }
    QString Names(int Index) const { return fLines.Names(Index); }
    QString ValueFromIndex(int Index) const { return fLines.ValueFromIndex(Index); }
    QString Values(const QString &Name) const { return fLines.Values(Name); }
    QString Text() const { return fLines.Text(); }
    QStringList Lines() const { return fLines.Lines(); }
    // The lines as a plain list, for reading only (a reader of plain lists takes the list itself).
    const TStringList &StringList() const { return fLines; }
    operator const TStringList &() const { return fLines; }

protected:
    TStringList fLines;
};
