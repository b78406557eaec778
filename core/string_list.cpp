#include "core/string_list.h"

#include <algorithm>
#include <atomic>

void TStringList::changed(TLineChange change, int line)
{
    // One counter for every list: a list moved into another can never bring a stamp its new owner has seen.
    static std::atomic<quint64> counter{0};
    const quint64 before = fGeneration;
    fGeneration = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    LinesChanged(change, line, before);
}

QString TStringList::Strings(int index) const
{
    return valid(index) ? fItems[index].text : QString();
}

const QString &TStringList::StringRef(int index) const
{
    static const QString none;
    return valid(index) ? fItems[static_cast<std::size_t>(index)].text : none;
}

void TStringList::SetStrings(int index, const QString &text)
{
    if (valid(index)) {
        fItems[index].text = text;
        changed(TLineChange::TextSet, index);
    }
}

TListObject *TStringList::Objects(int index) const
{
    return valid(index) ? fItems[index].object.get() : nullptr;
}

void TStringList::SetObject(int index, std::unique_ptr<TListObject> object)
{
    if (valid(index))
        fItems[index].object = std::move(object);
}

std::unique_ptr<TListObject> TStringList::TakeObject(int index)
{
    return valid(index) ? std::move(fItems[index].object) : nullptr;
}

qintptr TStringList::Tag(int index) const
{
    return valid(index) ? fItems[index].tag : 0;
}

void TStringList::SetTag(int index, qintptr tag)
{
    if (valid(index))
        fItems[index].tag = tag;
}

int TStringList::Add(const QString &text)
{
    return AddObject(text, nullptr);
}

int TStringList::AddObject(const QString &text, std::unique_ptr<TListObject> object)
{
    fItems.push_back(Item{text, std::move(object), 0});
    changed(TLineChange::Inserted, Count() - 1);
    return Count() - 1;
}

void TStringList::Insert(int index, const QString &text)
{
    InsertObject(index, text, nullptr);
}

void TStringList::InsertObject(int index, const QString &text, std::unique_ptr<TListObject> object)
{
    index = std::clamp(index, 0, Count());
    fItems.insert(fItems.begin() + index, Item{text, std::move(object), 0});
    changed(TLineChange::Inserted, index);
}

void TStringList::Delete(int index)
{
    if (valid(index)) {
        fItems.erase(fItems.begin() + index);
        changed(TLineChange::Deleted, index);
    }
}

void TStringList::Clear()
{
    fItems.clear();
    changed(TLineChange::Other, -1);
}

void TStringList::Exchange(int a, int b)
{
    if (valid(a) && valid(b) && a != b) {
        std::swap(fItems[a], fItems[b]);
        changed(TLineChange::Other, -1);
    }
}

void TStringList::Move(int from, int to)
{
    if (!valid(from) || !valid(to) || from == to)
        return;
    Item item = std::move(fItems[from]);
    fItems.erase(fItems.begin() + from);
    fItems.insert(fItems.begin() + to, std::move(item));
    changed(TLineChange::Other, -1);
}

void TStringList::Append(const QStringList &lines)
{
    fItems.reserve(fItems.size() + lines.size());
    for (const QString &l : lines)
        Add(l);
}

int TStringList::IndexOf(const QString &text) const
{
    for (int i = 0; i < Count(); ++i)
        if (fItems[i].text.compare(text, Qt::CaseInsensitive) == 0)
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
    for (int i = 0; i < Count(); ++i) {
        const QString &t = fItems[static_cast<std::size_t>(i)].text;
        if (t.size() <= n || t.at(n) != fSeparator)
            continue;
        if (n > 0) {
            const char16_t x = t.at(n - 1).unicode();
            if (x != last && x < 0x80 && last < 0x80) {
                const char16_t lx = x | 0x20;
                if (lx != (last | 0x20) || lx < u'a' || lx > u'z')
                    continue;
            }
        }
        if (sameNameIgnoringCase(QStringView(t).left(n), name))
            return i;
    }
    return -1;
}

QString TStringList::Names(int index) const
{
    const QString t = Strings(index);
    const qsizetype sep = t.indexOf(fSeparator);
    return sep >= 0 ? t.left(sep) : QString();
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString t = Strings(index);
    const qsizetype sep = t.indexOf(fSeparator);
    return sep >= 0 ? t.mid(sep + 1) : QString();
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
    QString out;
    qsizetype size = 0;
    for (const Item &it : fItems)
        size += it.text.size() + 2;
    out.reserve(size);
    for (const Item &it : fItems) {
        out += it.text;
        out += QLatin1String("\r\n");
    }
    return out;
}

void TStringList::SetText(const QString &text)
{
    Clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            Add(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        Add(text.mid(start));
}

QStringList TStringList::Lines() const
{
    QStringList out;
    out.reserve(Count());
    for (const Item &it : fItems)
        out.append(it.text);
    return out;
}
