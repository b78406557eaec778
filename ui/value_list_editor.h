#pragma once
// A two-column key/value grid over a list of "key=value" lines: column 0 shows the keys, column 1 the values, one
// grid row per line below an optional title row. The lines live in TNXWAdvValueListStrings, the model: it checks
// keys as they are written, keeps one optional item property per line (in step through inserts, deletes, exchanges
// and sorts) and tells the grid when it changes. The grid only shows and edits that list.

#include <QStringList>
#include <functional>
#include <memory>

#include "core/string_list.h"
#include "core/vocabulary.h"
#include "platform/common/exception.h"
#include "platform/uipack/string_grid.h"
#include "platform/vcl/notify_event.h"

enum TDisplayOption : quint8 { doColumnTitles, doAutoColResize, doKeyColFixed };
enum TKeyOption : quint8 { keyEdit, keyAdd, keyDelete, keyUnique };
template <> struct TEnumHigh<TDisplayOption> { static constexpr int value = doKeyColFixed; };
template <> struct TEnumHigh<TKeyOption> { static constexpr int value = keyUnique; };
using TDisplayOptions = TEnumSet<TDisplayOption, quint8>;
using TKeyOptions = TEnumSet<TKeyOption, quint8>;

// Sorts the lines of a list by the comparison of two line indexes (negative: a first), stably; each line keeps its
// object. Without a comparison, by the text without regard to case.
void SortLines(TStringList &list, const std::function<int(int A, int B)> &compare = nullptr);

// A refused key or a missing line, with the class library's texts.
TVXL_DECLARE_EXCEPTION(eValueListException);

class TNXWAdvValueListEditor;

class TNXWAdvItemProp : public TListObject
{
public:
    explicit TNXWAdvItemProp(TNXWAdvValueListEditor *AOwner = nullptr);

    QString EditMask() const { return fEditMask; }
    void SetEditMask(const QString &value);
    TEditStyle EditStyle() const { return fEditStyle; }
    void SetEditStyle(TEditStyle value);
    // Shown in the key column instead of the key.
    QString KeyDesc() const { return fKeyDesc; }
    void SetKeyDesc(const QString &value) { fKeyDesc = value; }
    int MaxLength() const { return fMaxLength; }
    void SetMaxLength(int value);
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool value);
    bool HasPickList() const { return false; }

    void Assign(const TNXWAdvItemProp &source);

private:
    void UpdateEdit();

    TNXWAdvValueListEditor *fOwner;
    QString fEditMask;
    TEditStyle fEditStyle = esSimple;
    QString fKeyDesc;
    int fMaxLength = 0;
    bool fReadOnly = false;
};

class TNXWAdvValueListStrings
{
public:
    explicit TNXWAdvValueListStrings(TNXWAdvValueListEditor *AEditor = nullptr);
    TNXWAdvValueListStrings(const TNXWAdvValueListStrings &) = delete;
    TNXWAdvValueListStrings &operator=(const TNXWAdvValueListStrings &) = delete;

    int Count() const { return fLines.Count(); }
    QString Strings(int index) const { return fLines.Strings(index); }
    QStringList Lines() const { return fLines.Lines(); }
    QString Names(int index) const { return fLines.Names(index); }
    QString ValueFromIndex(int index) const { return fLines.ValueFromIndex(index); }
    int IndexOfName(const QString &name) const { return fLines.IndexOfName(name); }

    // Put, Insert and Add check the line's key first (an invalid one raises and changes nothing).
    void Put(int index, const QString &text);
    void Insert(int index, const QString &text);
    int Add(const QString &text);
    void Delete(int index);
    void Exchange(int a, int b);
    // Empties the list and frees every item property.
    void Clear();
    // Replaces every line (the item properties go with the old lines).
    void Assign(const QStringList &lines);

    // Sorted without regard to case, or by the comparison (negative: line a first); lines keep their properties.
    void Sort();
    void CustomSort(const std::function<int(const TNXWAdvValueListStrings &List, int A, int B)> &compare);

    // The item property of a line, nullptr when it has none yet; Ensure creates it.
    TNXWAdvItemProp *ItemProp(int index) const;
    TNXWAdvItemProp *EnsureItemProp(int index);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return fUpdateCount; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

private:
    void Changing();
    void Changed();
    void CheckIndex(int index) const;

    TNXWAdvValueListEditor *fEditor;
    TStringList fLines;
    int fUpdateCount = 0;
};

class TNXWAdvValueListEditor : public TAdvStringGrid
{
    Q_OBJECT

public:
    explicit TNXWAdvValueListEditor(QWidget *parent = nullptr);
    ~TNXWAdvValueListEditor() override;

    TNXWAdvValueListStrings *Strings() const { return fStrings.get(); }
    void SetStrings(const QStringList &lines);
    QStringList TitleCaptions() const { return fTitleCaptions; }
    void SetTitleCaptions(const QStringList &captions);
    TDisplayOptions DisplayOptions() const { return fDisplayOptions; }
    void SetDisplayOptions(TDisplayOptions options);
    TKeyOptions KeyOptions() const { return fKeyOptions; }
    void SetKeyOptions(TKeyOptions options);
    TNotifyEvent OnStringsChange;
    TNotifyEvent OnStringsChanging;
    // When assigned, decides what a cell shows.
    std::function<void(int ACol, int ARow, QString &Value)> OnGetDisplText;

    bool FindRow(const QString &KeyName, int &Row) const;
    QString GetValue(const QString &Key) const;
    void SetValue(const QString &Key, const QString &Value);
    QString GetKey(int Index) const;
    void SetKey(int Index, const QString &Value);
    int InsertRow(const QString &KeyName, const QString &Value, bool Append);
    TNXWAdvItemProp *GetItemProp(int Index);
    TNXWAdvItemProp *GetItemProp(const QString &Key);
    void PutItemProp(int Index, const TNXWAdvItemProp &Value);
    void PutItemProp(const QString &Key, const TNXWAdvItemProp &Value);

    // Unless a cell edit is in progress: the row count follows the lines and the cells are shown again.
    void Refresh();
    void StringsChanging();
    // Raises for a key with "="; with keyUnique answers whether no line has the key, raising instead when
    // RaiseError is set.
    bool KeyIsValid(const QString &Key, bool RaiseError) const;
    // Raises for a key with "=", whatever the key options.
    static void refuseEqualsInKey(const QString &Key);

    // A cell edit is writing its line.
    bool EditUpdating() const { return fEditUpdate > 0; }

    QString GetCellText(int ACol, int ARow) const override;
    QString GetEditText(int ACol, int ARow) const override;
    void SetEditText(int ACol, int ARow, const QString &Value) override;
    bool CanEditCell(int ACol, int ARow) const override;
    int EditMaxLength(int ACol, int ARow) const override;
    // A value cell's editor takes its line's EditMask and EditStyle.
    QString GetEditMask(int ACol, int ARow) const override;
    TEditStyle GetEditStyle(int ACol, int ARow) const override;

    // The widths the two columns take in a cell area clientWidth wide under the options (unchanged when they fill
    // it already or the options do not resize them).
    static std::pair<int, int> AdjustedColWidths(int clientWidth, int keyWidth, int valueWidth,
                                                 TDisplayOptions options);

protected:
    void Resize() override;
    void ColWidthsChanged() override;
    void showEvent(QShowEvent *event) override;

private:
    friend class TNXWAdvValueListStrings;
    void AdjustColWidths();
    void AdjustRowCount();
    TNXWAdvItemProp *itemPropOfLine(int line) const;

    std::unique_ptr<TNXWAdvValueListStrings> fStrings;
    QStringList fTitleCaptions;
    TDisplayOptions fDisplayOptions{doColumnTitles, doAutoColResize, doKeyColFixed};
    TKeyOptions fKeyOptions;
    int fEditUpdate = 0;
    QString fDupKey;
    bool fAdjusting = false;
};
