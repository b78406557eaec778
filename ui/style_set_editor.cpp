/*
 * Lets the user edit the style sets as a tree of groups and styles, read from and written back to
 * a list of style lines. TStyleSetTree keeps the tree and applies every edit rule: numbering,
 * locked entries, and which moves and deletions are allowed. It works with or without a tree
 * widget. TfrmAdvStyleSet shows that tree and binds its property controls to the selected node.
 * Both user clicks and model edits pass through TStyleSetTree::Select and end in
 * StyleTreeViewChange, which refills the controls while edits are held back. TdlgAdvStyleSet hosts
 * the frame and writes the tree back into the list on OK.
 */
#include "ui/style_set_editor.h"

#include "platform/common/scope_guard.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/image_list.h"
#include "ui/color_lookup.h"
#include "ui/color_tables.h"
#include "ui/fill_style.h"
#include "ui/style_combos.h"
#include "ui/style_example.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Cells of the point- and line-style combos.
const QStringList pointStyleNames = {"Cross",        "X",        "Box",           "Circle",     "Triangle",
                                     "Diamond",      "Box Cross", "Box X",        "Circle Cross", "Circle X",
                                     "Diamond Cross", "Diamond X", "Custom"};
// Line-style combo entries, in the order of their index; the combo index is stored as the style's
// LineStyle.
const QStringList lineStyleNames = {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot"};

// Height of every button in the tree box, used both for the buttons and for layoutTreeBox's
// arithmetic.
constexpr int buttonHeight = 25;

// Gives an empty icon for a missing list or an index outside it, so a list with fewer than two
// images leaves the tree icons blank.
QIcon imageIcon(const TImageList *images, int index)
{
    // Bounds are checked before Image(index) is reached.
    if (!images || index < 0 || index >= images->Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(images->Image(index)));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TStyleSetTree

TStyleSetTree::TStyleSetTree(QTreeWidget *View) : fView(View) {}

TStyleSetTree::~TStyleSetTree()
{
    // With a view, the view owns the root and deletes it with its items; deleting it here as well
    // would free it twice.
    if (!fView)
        delete fRoot;
}

TStyleNode *TStyleSetTree::NodeOf(QTreeWidgetItem *item)
{
    // Items of another type, and null, give nullptr, so callers can skip them without a cast check
    // of their own.
    return item && item->type() == TStyleNode::NodeType ? static_cast<TStyleNode *>(item) : nullptr;
}

QList<TStyleNode *> TStyleSetTree::Groups() const
{
    QList<TStyleNode *> groups;
    // Before Initialize there is no root, so the list is empty.
    if (!fRoot)
        return groups;
    // Only direct children of the root are scanned; a style placed before the first group is not a
    // group and is left out.
    for (int i = 0; i < fRoot->childCount(); ++i)
        if (TStyleNode *n = NodeOf(fRoot->child(i)); n && n->IsGroup)
            groups << n;
    return groups;
}

void TStyleSetTree::raiseLastIndex(int number)
{
    // Keeps the maximum, so a file numbered 0, 3, 1 leaves 3, and the next new entry takes 4.
    fLastIndex = std::max(fLastIndex, number);
}

void TStyleSetTree::Initialize()
{
    // Initialize re-enables editing every time, so SetAllowEdit(false) must come after it.
    AllowEdit = true;
    Changed = false;
    // The check comes before anything is cleared, so a missing list leaves the old tree standing.
    if (!SetList)
        throw eStyleSetException(QStringLiteral("StringList not assigned"));
    fLastIndex = -1;
    // The old selection would point into items that are about to be deleted; after Initialize
    // nothing is selected.
    fSelected = nullptr;
    if (fView) {
        // Blocked so that clearing the view does not emit currentItemChanged into Select while
        // items are going away.
        const QSignalBlocker block(fView);
        fView->clear();
    } else {
        delete fRoot;
    }
    fRoot = new TStyleNode(QStringLiteral("Style Sets"));
    fRoot->IsGroup = true;
    // -1 keeps the root out of fLastIndex and makes it match no style number.
    fRoot->StyleIndex = -1;
    if (fView)
        fView->addTopLevelItem(fRoot);

    TStyleNode *current = nullptr;
    for (int i = 0; i < SetList->Count(); ++i) {
        auto *node = new TStyleNode;
        // The line's position i is passed on with the text; ReadLine decides whether the node is a
        // group.
        node->ReadLine(SetList->Strings(i), i);
        // Every node first gets the group icon; style nodes replace it just below.
        node->setIcon(0, GroupIcon);
        if (node->IsGroup) {
            fRoot->addChild(node);
            current = node;
        } else {
            node->setIcon(0, StyleIcon);
            // A style before the first group stays where it was, directly under the root, and is written back there.
            (current ? current : fRoot)->addChild(node);
        }
        // Groups raise the counter too, so groups and styles share one numbering.
        raiseLastIndex(node->StyleIndex);
    }
    if (fView)
        fView->expandAll();
}

void TStyleSetTree::ReloadList()
{
    // Without a list or a built tree there is nothing to write, and the list is left as it was.
    if (!SetList || !fRoot)
        return;
    // The whole list is rebuilt, so an entry deleted in the tree disappears from it.
    SetList->Clear();
    for (int i = 0; i < fRoot->childCount(); ++i) {
        TStyleNode *node = NodeOf(fRoot->child(i));
        if (!node)
            continue;
        SetList->Add(node->Line());
        // Only one level is written under each group; Initialize and the Add methods never nest
        // deeper.
        for (int s = 0; node->IsGroup && s < node->childCount(); ++s)
            if (TStyleNode *style = NodeOf(node->child(s)))
                SetList->Add(style->Line());
    }
}

void TStyleSetTree::Select(TStyleNode *node)
{
    fSelected = node;
    // A null node is passed on too, and the frame then shows no properties.
    if (OnSelect)
        OnSelect(node);
}

int TStyleSetTree::StyleIndex() const
{
    // The root is a group, so it also gives -1.
    return fSelected && !fSelected->IsGroup ? fSelected->StyleIndex : -1;
}

void TStyleSetTree::SetStyleIndex(int Value)
{
    if (!fRoot)
        return;
    const QList<TStyleNode *> groups = Groups();
    // The first group is the fallback. With no groups and no match, the selection stays as it was.
    TStyleNode *found = groups.isEmpty() ? nullptr : groups.first();
    // Tree order: a style directly under the root, or the styles of each group in turn.
    const std::function<TStyleNode *(QTreeWidgetItem *)> find = [&](QTreeWidgetItem *item) -> TStyleNode * {
        for (int i = 0; i < item->childCount(); ++i) {
            TStyleNode *n = NodeOf(item->child(i));
            // Only styles are matched, never a group's number. The first match in tree order wins
            // when two share a number.
            if (n && !n->IsGroup && n->StyleIndex == Value)
                return n;
            if (TStyleNode *inner = n && n->IsGroup ? find(n) : nullptr)
                return inner;
        }
        return nullptr;
    };
    // For example, Value 7 with no style numbered 7 selects the first group.
    if (TStyleNode *style = find(fRoot))
        found = style;
    if (found)
        Select(found);
}

bool TStyleSetTree::IsLocked(const TStyleNode *node) const
{
    const QList<TStyleNode *> groups = Groups();
    // Without groups nothing is locked, so even the first style under the root can be deleted.
    if (!node || groups.isEmpty())
        return false;
    if (node == groups.first())
        return true;
    // Only the first child of the first group is locked; later styles in that group are free.
    return node->parent() == groups.first() && groups.first()->indexOfChild(const_cast<TStyleNode *>(node)) == 0;
}

bool TStyleSetTree::CaptionReadOnly(const TStyleNode *node) const
{
    // The root's caption "Style Sets" is never edited, and neither is the caption of anything when
    // editing is off.
    return !AllowEdit || !node || node == fRoot || IsLocked(node);
}

bool TStyleSetTree::CanDelete(const TStyleNode *node) const
{
    // The root is never deleted: it would take every group and style with it.
    return AllowEdit && node && node != fRoot && !IsLocked(node);
}

bool TStyleSetTree::CanMoveUp(const TStyleNode *node) const
{
    // Locked entries and the root are never moved. A node with no parent is handled here, so
    // moveTo can use the parent safely.
    if (!CanDelete(node) || !node->parent())
        return false;
    QTreeWidgetItem *parent = node->parent();
    const int at = parent->indexOfChild(const_cast<TStyleNode *>(node));
    // Nothing moves above a locked entry; for example, the second style of the first group stays
    // below the default style.
    return at > 0 && !IsLocked(NodeOf(parent->child(at - 1)));
}

bool TStyleSetTree::CanMoveDown(const TStyleNode *node) const
{
    if (!CanDelete(node) || !node->parent())
        return false;
    QTreeWidgetItem *parent = node->parent();
    // The last child of its parent can't move down. Moves never cross to another parent.
    return parent->indexOfChild(const_cast<TStyleNode *>(node)) < parent->childCount() - 1;
}

bool TStyleSetTree::CanAdd(const TStyleNode *node) const
{
    // No selection or the root disables both Add buttons in the frame, although AddGroup itself
    // also works for those cases.
    return AllowEdit && node && node != fRoot;
}

TStyleNode *TStyleSetTree::groupOf(TStyleNode *node) const
{
    if (!node)
        return nullptr;
    // For a style directly under the root, this gives the root itself, which AddGroup treats as
    // "append".
    return node->IsGroup ? node : NodeOf(node->parent());
}

TStyleNode *TStyleSetTree::AddGroup()
{
    // AddGroup needs no selection; only AllowEdit and a built tree are checked.
    if (!AllowEdit || !fRoot)
        return nullptr;
    TStyleNode *group = groupOf(fSelected);
    auto *node = new TStyleNode(QStringLiteral("New"));
    node->IsGroup = true;
    node->setIcon(0, GroupIcon);
    // Numbered after the highest number so far; for example, fLastIndex 5 gives the group 6.
    node->StyleIndex = ++fLastIndex;
    {
        const QSignalBlocker block(fView);
        // After the selection's group; the root or no selection puts it last, always under the root.
        const int at = group && group != fRoot ? fRoot->indexOfChild(group) + 1 : fRoot->childCount();
        // indexOfChild gives -1 for a group that is not a child of the root, and that case appends
        // too. Example: groups at 0, 1, 2 with a style of group 1 selected give at = 2.
        fRoot->insertChild(at < 0 ? fRoot->childCount() : at, node);
    }
    Changed = true;
    // Selecting the new node makes the frame show it, and the caller focuses the caption so "New"
    // can be renamed.
    Select(node);
    return node;
}

TStyleNode *TStyleSetTree::AddStyle()
{
    // A new style needs a selected group or style other than the root.
    if (!CanAdd(fSelected))
        return nullptr;
    auto *node = new TStyleNode(QStringLiteral("New"));
    node->setIcon(0, StyleIcon);
    node->LineStyle = 0;
    node->PointStyle = kvpsCross;
    node->PointText.clear();
    node->LineWidth = 1;
    node->FillStyle = 3;
    node->LineColor = 255;
    node->StyleIndex = ++fLastIndex;
    {
        const QSignalBlocker block(fView);
        // A group receives the style as its last child and is opened to show it. A selected style
        // gets its new neighbour right after it, in the same parent.
        if (fSelected->IsGroup) {
            fSelected->addChild(node);
            fSelected->setExpanded(true);
        } else {
            QTreeWidgetItem *parent = fSelected->parent();
            parent->insertChild(parent->indexOfChild(fSelected) + 1, node);
        }
    }
    Changed = true;
    Select(node);
    return node;
}

bool TStyleSetTree::DeleteSelected()
{
    if (!CanDelete(fSelected))
        return false;
    QTreeWidgetItem *parent = fSelected->parent();
    // The position is kept so that a neighbour can be selected after the deletion.
    const int at = parent->indexOfChild(fSelected);
    {
        const QSignalBlocker block(fView);
        // takeChild unhooks the item, and delete removes it together with any styles under it.
        delete parent->takeChild(at);
    }
    fSelected = nullptr;
    Changed = true;
    // The next entry takes the selection, else the one before, else the group that held it.
    QTreeWidgetItem *next = parent->child(std::min(at, parent->childCount() - 1));
    Select(NodeOf(next ? next : parent));
    return true;
}

void TStyleSetTree::moveTo(TStyleNode *node, int position)
{
    // Callers pass an index taken before the take, ±1. After taking, it still lies within the
    // reduced child count.
    QTreeWidgetItem *parent = node->parent();
    {
        const QSignalBlocker block(fView);
        // The node itself moves, children and every field with it.
        parent->takeChild(parent->indexOfChild(node));
        parent->insertChild(position, node);
        // Expanding needs the item to be in a view, so the bare tree skips it; a moved group is
        // shown open.
        if (fView)
            node->setExpanded(true);
    }
    Changed = true;
    Select(node);
}

bool TStyleSetTree::MoveUp()
{
    if (!CanMoveUp(fSelected))
        return false;
    moveTo(fSelected, fSelected->parent()->indexOfChild(fSelected) - 1);
    return true;
}

bool TStyleSetTree::MoveDown()
{
    if (!CanMoveDown(fSelected))
        return false;
    moveTo(fSelected, fSelected->parent()->indexOfChild(fSelected) + 1);
    return true;
}

bool TStyleSetTree::SetName(TStyleNode *node, const QString &Name)
{
    // Unchanged names return false, so an unchanged caption leaves Changed alone.
    if (CaptionReadOnly(node) || !IsValidStyleName(Name) || node->Text() == Name)
        return false;
    node->SetText(Name);
    Changed = true;
    return true;
}

bool TStyleSetTree::SetStyle(const TNXWStyleInfo &Style)
{
    // Validation runs on the text as given, before it is cut to MaxPointTextLength.
    if (!AllowEdit || !fSelected || fSelected->IsGroup || !IsValidPointText(Style.PointText))
        return false;
    TNXWStyleInfo info = Style;
    // The caller's number is ignored; a style keeps the number it was given when created or read.
    info.StyleIndex = fSelected->StyleIndex;
    info.PointText = info.PointText.left(MaxPointTextLength);
    // Comparing after the cut means an overlong text that cuts to the stored one counts as no
    // change.
    if (info == fSelected->Info())
        return false;
    fSelected->SetInfo(info);
    Changed = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// TfrmAdvStyleSet

TfrmAdvStyleSet::TfrmAdvStyleSet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAdvStyleSet"));
    fPanelStyler = new TAdvPanelStyler(this);

    gbTree = new TNXWAdvGroupBox(this);
    StyleTreeView = new QTreeWidget(gbTree);
    StyleTreeView->setHeaderHidden(true);
    StyleTreeView->setColumnCount(1);
    StyleTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The buttons get no layout; layoutTreeBox places them on every resize of gbTree, as the event
    // filter below arranges.
    const auto makeButton = [this](const QString &caption) {
        auto *b = new TAdvGlowButton(caption, gbTree);
        QFont f = b->font();
        f.setPointSize(8);
        b->setFont(f);
        b->resize(80, buttonHeight);
        return b;
    };
    btnAddGroup = makeButton(QStringLiteral("Add &Group"));
    btnAddStyle = makeButton(QStringLiteral("Add &Style"));
    btnDelete = makeButton(QStringLiteral("&Delete"));
    btnMoveUp = makeButton(QStringLiteral("Move &Up"));
    btnMoveDown = makeButton(QStringLiteral("&Move Down"));
    gbTree->installEventFilter(this);

    gbCaption = new TNXWAdvGroupBox(this);
    gbCaption->SetShowBorder(false);
    auto *captionRow = new QHBoxLayout(gbCaption);
    captionRow->setContentsMargins(4, 4, 4, 4);
    auto *lblCaption = new QLabel(QStringLiteral("Caption:"), gbCaption);
    edCaption = new QLineEdit(gbCaption);
    // The file has no quoting: "=" would end the name and a line break the line.
    edCaption->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^=\\r\\n]*")), edCaption));
    lblCaption->setBuddy(edCaption);
    captionRow->addWidget(lblCaption);
    captionRow->addWidget(edCaption, 1);

    gbStyle = new TNXWAdvGroupBox(this);
    auto *grid = new QGridLayout(gbStyle);
    grid->setContentsMargins(8, 8, 8, 8);
    clColor = new TNXWAdvColorLookup(gbStyle);
    cbPointStyle = new TNXWAdvStyleComboBox(gbStyle);
    cbPointStyle->addItems(pointStyleNames);
    cbLineStyle = new TNXWAdvStyleComboBox(gbStyle);
    cbLineStyle->addItems(lineStyleNames);
    // The line-style combo is given the count of point-style names, 13, as its image offset.
    cbLineStyle->SetImageOffset(pointStyleNames.size());
    seWidth = new QSpinBox(gbStyle);
    seWidth->setRange(1, 8);
    seWidth->setMinimumWidth(49);
    flFill = new TNXWAdvFillStyleLookup(gbStyle);
    lblCustomText = new QLabel(QStringLiteral("Custom Text:"), gbStyle);
    edCustomText = new QLineEdit(gbStyle);
    // A "," would split the style line into one field more.
    edCustomText->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,\\r\\n]*")), edCustomText));
    edIndex = new QLineEdit(gbStyle);
    edIndex->setReadOnly(true);
    // The index field and its label stay hidden, but StyleTreeViewChange still fills the field.
    edIndex->hide();
    int row = 0;
    const auto addRow = [&](const QString &caption, QWidget *control) {
        auto *label = new QLabel(caption, gbStyle);
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row++, 1);
        return label;
    };
    addRow(QStringLiteral("Color:"), clColor);
    addRow(QStringLiteral("Point Style:"), cbPointStyle);
    addRow(QStringLiteral("Line Style:"), cbLineStyle);
    addRow(QStringLiteral("Width:"), seWidth);
    addRow(QStringLiteral("Fill Style:"), flFill);
    lblCustomText->setBuddy(edCustomText);
    grid->addWidget(lblCustomText, row, 0);
    grid->addWidget(edCustomText, row++, 1);
    addRow(QStringLiteral("Index:"), edIndex)->hide();
    // The stretch row under the last control keeps the rows at the top of the box.
    grid->setRowStretch(row, 1);

    Example = new TNXWStyleExample(this);
    Example->setMinimumHeight(60);

    auto *right = new QVBoxLayout;
    right->addWidget(gbCaption);
    right->addWidget(gbStyle, 1);
    right->addWidget(Example);
    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(gbTree, 1);
    main->addLayout(right, 1);

    // The tree works on the view's items, so the view owns the root from here on.
    fTree = std::make_unique<TStyleSetTree>(StyleTreeView);
    fTree->OnSelect = [this](TStyleNode *node) {
        {
            // Blocked so that setCurrentItem does not emit currentItemChanged and call Select a
            // second time.
            const QSignalBlocker block(StyleTreeView);
            StyleTreeView->setCurrentItem(node);
        }
        StyleTreeViewChange();
    };
    connect(StyleTreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { fTree->Select(TStyleSetTree::NodeOf(current)); });

    connect(btnAddGroup, &QPushButton::clicked, this, [this] {
        button([this] {
            // AddGroup and AddStyle return null when refused; focus moves only when a node was
            // created.
            if (fTree->AddGroup())
                edCaption->setFocus();
        });
    });
    connect(btnAddStyle, &QPushButton::clicked, this, [this] {
        button([this] {
            if (fTree->AddStyle())
                edCaption->setFocus();
        });
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] { button([this] { fTree->DeleteSelected(); }); });
    connect(btnMoveUp, &QPushButton::clicked, this, [this] { button([this] { fTree->MoveUp(); }); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] { button([this] { fTree->MoveDown(); }); });

    connect(edCaption, &QLineEdit::textChanged, this, [this] { editCaption(); });
    clColor->OnChange = [this] {
        // The fill swatch follows the line colour even when the edit itself is refused.
        flFill->SetFillColor(clColor->SelectedColor());
        editStyle([this](TNXWStyleInfo &s) { s.LineColor = clColor->SelectedColor(); });
    };
    connect(cbPointStyle, &QComboBox::currentIndexChanged, this, [this](int index) {
        const bool custom = index == kvpsCustom;
        // While gbStyle is hidden, a combo change does not reveal the custom-text row.
        lblCustomText->setVisible(custom && gbStyle->isVisibleTo(this));
        edCustomText->setVisible(custom && gbStyle->isVisibleTo(this));
        // currentIndex is -1 for an empty combo; that case is stored as style 0.
        editStyle([index](TNXWStyleInfo &s) { s.PointStyle = static_cast<TKVPointStyle>(std::max(index, 0)); });
    });
    connect(cbLineStyle, &QComboBox::currentIndexChanged, this,
            [this](int index) { editStyle([index](TNXWStyleInfo &s) { s.LineStyle = quint8(std::max(index, 0)); }); });
    connect(seWidth, &QSpinBox::valueChanged, this, [this](int value) {
        // A width change that arrives while a button handler is running is dropped by button(),
        // for example the setValue in StyleTreeViewChange after AddStyle.
        button([this, value] { editStyle([value](TNXWStyleInfo &s) { s.LineWidth = value; }); });
    });
    connect(edCustomText, &QLineEdit::textChanged, this, [this](const QString &text) {
        editStyle([text](TNXWStyleInfo &s) { s.PointText = text.left(MaxPointTextLength); });
    });
    // The filter cuts overlong marker text when the field loses focus; see eventFilter.
    edCustomText->installEventFilter(this);
    flFill->OnChange = [this] { editStyle([this](TNXWStyleInfo &s) { s.FillStyle = flFill->SelectedFill(); }); };
    flFill->OnClickBtn = [this] { pickFill(); };
    connect(Example, &TNXWStyleExample::OnPaint, this, [this] { paintExample(); });

    // Nothing is selected yet, so this first refresh hides the caption and style boxes and
    // disables the edit buttons.
    StyleTreeViewChange();
}

TfrmAdvStyleSet::~TfrmAdvStyleSet()
{
    // The view and its items go with the widget's children, after the model: nothing may reach the model then.
    StyleTreeView->disconnect(this);
    // After this, no selection change can reach the frame's controls.
    fTree->OnSelect = nullptr;
}

void TfrmAdvStyleSet::button(const std::function<void()> &handler)
{
    // A nested call made while a handler runs is ignored, not queued.
    if (fButtonBusy)
        return;
    const tvxl::Temporarily<bool> busy(fButtonBusy, true);
    handler();
}

void TfrmAdvStyleSet::SetAllowEdit(bool allow)
{
    fTree->AllowEdit = allow;
    // Refreshes read-only states and enabled buttons for the current selection.
    StyleTreeViewChange();
}

void TfrmAdvStyleSet::SetImageList(const TImageList *list)
{
    fImageList = list;
    cbPointStyle->SetImageList(list);
    cbLineStyle->SetImageList(list);
}

void TfrmAdvStyleSet::SetTreeImages(const TImageList *list)
{
    fTreeImages = list;
    // Only nodes created after this get the icons; existing nodes keep the ones they were given.
    fTree->GroupIcon = imageIcon(list, 0);
    fTree->StyleIcon = imageIcon(list, 1);
}

TTMSStyle TfrmAdvStyleSet::PanelStyle() const
{
    return fPanelStyler->Style();
}

void TfrmAdvStyleSet::SetPanelStyle(TTMSStyle style)
{
    fPanelStyler->SetStyle(style);
    for (TNXWAdvGroupBox *box : {gbTree, gbCaption, gbStyle})
        box->SetComponentStyle(style);
    QPalette p = StyleTreeView->palette();
    // The tree's text colour is copied from the frame's own palette, after the styler has set it.
    p.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    StyleTreeView->setPalette(p);
}

TSelectColorDlg *TfrmAdvStyleSet::SelectColorDialog() const
{
    return clColor->SelectColorDialog();
}

void TfrmAdvStyleSet::SetSelectColorDialog(TSelectColorDlg *dialog)
{
    clColor->SetSelectColorDialog(dialog);
}

void TfrmAdvStyleSet::Initialize()
{
    fTree->Initialize();
    StyleTreeViewChange();
}

bool TfrmAdvStyleSet::eventFilter(QObject *watched, QEvent *event)
{
    // gbTree has no layout, so its children are placed by hand on each resize.
    if (watched == gbTree && event->type() == QEvent::Resize)
        layoutTreeBox();
    // Leaving the marker text shows what is kept of it.
    if (watched == edCustomText && event->type() == QEvent::FocusOut &&
        edCustomText->text().size() > MaxPointTextLength)
        edCustomText->setText(edCustomText->text().left(MaxPointTextLength));
    return QWidget::eventFilter(watched, event);
}

void TfrmAdvStyleSet::layoutTreeBox()
{
    // Example: a 300×400 box gives a tree 284 wide, thirds of 94, Move buttons at y 367 and Add
    // buttons at y 342. The tree is 318 high, and the Move pair spans x 56–244 around the middle
    // at 150.
    const int w = gbTree->width(), h = gbTree->height();
    const int treeWidth = std::max(w - 16, 0);
    const int third = treeWidth / 3;
    const int moveTop = h - 8 - buttonHeight;
    const int addTop = moveTop - buttonHeight;
    StyleTreeView->setGeometry(8, 8, treeWidth, std::max(addTop - 16 - 8, 0));
    const int middle = w / 2;
    btnMoveUp->setGeometry(middle - third, moveTop, third, buttonHeight);
    btnMoveDown->setGeometry(middle, moveTop, third, buttonHeight);
    btnAddGroup->setGeometry(8, addTop, third, buttonHeight);
    btnAddStyle->setGeometry(8 + third, addTop, third, buttonHeight);
    btnDelete->setGeometry(8 + 2 * third, addTop, third, buttonHeight);
}

void TfrmAdvStyleSet::StyleTreeViewChange()
{
    TStyleNode *node = fTree->Selected();
    const bool allow = fTree->AllowEdit;
    const bool style = node && !node->IsGroup;
    // Every node but the root shows its caption; only styles show the style box and the example.
    gbCaption->setVisible(node && node != fTree->Root());
    gbStyle->setVisible(style);
    Example->setVisible(style);

    edCaption->setReadOnly(fTree->CaptionReadOnly(node));
    seWidth->setReadOnly(!allow);
    edIndex->setReadOnly(true);

    btnDelete->setEnabled(fTree->CanDelete(node));
    // Move Up and Move Down follow Delete only. MoveUp and MoveDown apply their own finer checks
    // and refuse quietly.
    btnMoveUp->setEnabled(btnDelete->isEnabled());
    btnMoveDown->setEnabled(btnDelete->isEnabled());
    btnAddGroup->setEnabled(fTree->CanAdd(node));
    btnAddStyle->setEnabled(fTree->CanAdd(node));
    for (QWidget *w : std::initializer_list<QWidget *>{clColor, cbPointStyle, cbLineStyle, flFill, edCustomText})
        w->setEnabled(allow);

    // While this is held, the setters below fire their change signals, but editCaption and
    // editStyle return without writing back.
    const tvxl::Temporarily<bool> inhibit(fInhibitChanges, true);
    edCaption->setText(node ? node->Text() : QString());
    if (style) {
        clColor->SetSelection(node->LineColor, GetColorName(node->LineColor));
        seWidth->setValue(node->LineWidth);
        cbPointStyle->setCurrentIndex(node->PointStyle);
        edCustomText->setText(node->PointText);
        flFill->SetSelection(node->FillStyle);
        // The fill swatch is drawn in the style's line colour, as the colour lookup's OnChange
        // also does.
        flFill->SetFillColor(node->LineColor);
        cbLineStyle->setCurrentIndex(node->LineStyle);
        edIndex->setText(QString::number(node->StyleIndex));
        Example->update();
    }
    // Set again here because the point-style handler above sees gbStyle's old visibility during
    // the refresh.
    const bool custom = style && node->PointStyle == kvpsCustom;
    lblCustomText->setVisible(custom);
    edCustomText->setVisible(custom);
}

void TfrmAdvStyleSet::editCaption()
{
    if (fInhibitChanges || !fTree->AllowEdit)
        return;
    // A refused name stays in the edit only; the node keeps its old name and Changed stays as it
    // was.
    fTree->SetName(fTree->Selected(), edCaption->text());
}

void TfrmAdvStyleSet::editStyle(const std::function<void(TNXWStyleInfo &)> &change)
{
    TStyleNode *node = fTree->Selected();
    if (fInhibitChanges || !fTree->AllowEdit || !node || node->IsGroup)
        return;
    // One field is changed at a time on a copy of the node's current values; the other fields stay
    // as stored.
    TNXWStyleInfo info = node->Info();
    change(info);
    // The example is repainted only when SetStyle accepted a real change.
    if (fTree->SetStyle(info))
        Example->update();
}

void TfrmAdvStyleSet::pickFill()
{
    TStyleNode *node = fTree->Selected();
    if (!fTree->AllowEdit || !node || node->IsGroup)
        return;
    // The dialog is created once as a direct child and reused, with its settings set again on
    // every call.
    auto *dialog = findChild<TdlgAdvFillStyle *>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog) {
        dialog = new TdlgAdvFillStyle(this);
        dialog->setWindowFlag(Qt::Dialog);
    }
    dialog->SetINIFile(INIFile);
    dialog->SetINISection(QStringLiteral("Fill Style Dialog"));
    dialog->SetUseINI(true);
    dialog->HelpContext = 5830;
    dialog->SetLineColor(clColor->SelectedColor());
    dialog->SetFillPattern(flFill->SelectedFill());
    // Theme, colour and help file come from the enclosing dialog window when it is one; otherwise
    // the dialog keeps its own.
    if (auto *host = qobject_cast<TdlgAdvBaseNP *>(window())) {
        dialog->SetTheme(host->Theme());
        dialog->SetAppColor(host->AppColor());
        dialog->HelpFile = host->HelpFile;
    }
    // Cancel, or the same pattern, leaves the control and the style untouched.
    if (dialog->ShowModal() != mrOk || dialog->FillPattern() == flFill->SelectedFill())
        return;
    flFill->SetSelection(dialog->FillPattern());
    flFill->update();
    // Goes through editStyle, so the usual AllowEdit and selection checks and the Changed flag
    // apply.
    editStyle([this](TNXWStyleInfo &s) { s.FillStyle = flFill->SelectedFill(); });
}

void TfrmAdvStyleSet::paintExample()
{
    TStyleNode *node = fTree->Selected();
    if (!node || node->IsGroup)
        return;
    // The preview is read from the controls, not the node, so it always matches what the controls
    // show.
    Example->FillStyle = flFill->SelectedFill();
    Example->LineColor = clColor->SelectedColor();
    Example->LineStyle = quint8(std::max(cbLineStyle->currentIndex(), 0));
    Example->LineWidth = seWidth->value();
    Example->PointStyle = static_cast<TKVPointStyle>(std::max(cbPointStyle->currentIndex(), 0));
    // Cut like the stored text, so an overlong entry is previewed as it will be kept.
    Example->PointText = edCustomText->text().left(MaxPointTextLength);
    Example->showExample();
}

// ---------------------------------------------------------------------------------------------------------------
// TdlgAdvStyleSet

TTMSStyle StyleSetPanelStyle(TTMSStyle theme)
{
    // Several themes of a family share one panel style, and every theme not listed falls to
    // tsWindows10.
    switch (theme) {
    case tsOffice2010Blue:
        return tsOffice2010Blue;
    case tsOffice2010Silver:
        return tsOffice2010Silver;
    case tsOffice2010Black:
        return tsOffice2003Blue;
    case tsWindows8:
        return tsOffice2010Black;
    case tsOffice2013White:
    case tsOffice2016White:
    case tsOffice2019White:
        return tsOffice2013White;
    case tsOffice2013LightGray:
    case tsOffice2016Gray:
    case tsOffice2019Gray:
        return tsOffice2013LightGray;
    case tsOffice2013Gray:
    case tsOffice2016Black:
    case tsOffice2019Black:
        return tsOffice2013Gray;
    default:
        return tsWindows10;
    }
}

TdlgAdvStyleSet::TdlgAdvStyleSet(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetName(QStringLiteral("dlgAdvStyleSet"));
    SetCaption(QStringLiteral("Style Sets"));
    SetBorderStyle(bsSizeable);
    HelpContext = 3050;
    SetINISection(QStringLiteral("Style Set Dialog"));
    // The defaults go to PosSaver, and resize uses the same size right away.
    PosSaver->DefaultWidth = 521;
    PosSaver->DefaultHeight = 406;
    resize(521, 406);

    fFrame = new TfrmAdvStyleSet(pnlDlgMain);
    auto *layout = new QVBoxLayout(pnlDlgMain);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->addWidget(fFrame);

    btnHelp = new TAdvGlowButton(QStringLiteral("Help"), pnlButtons);
    btnBackup = new TAdvGlowButton(QStringLiteral("Backup"), pnlButtons);
    btnRestore = new TAdvGlowButton(QStringLiteral("Restore"), pnlButtons);
    btnRestore->setToolTip(QStringLiteral("Change to default settings"));
    btnRestore->HelpContext = 2600;
    // Help, Backup and Restore take the OK button's size, which pnlButtonsResize relies on to
    // place them.
    for (TAdvGlowButton *b : {btnHelp, btnBackup, btnRestore})
        b->resize(btnOK->size());
    // OK writes the tree back before the dialog closes.
    btnOK->ModalResult = mrNone;
    connect(btnOK, &QPushButton::clicked, this, [this] { okClick(); });
    connect(btnBackup, &QPushButton::clicked, this, [this] {
        if (OnBackup)
            OnBackup();
    });
    connect(btnRestore, &QPushButton::clicked, this, [this] {
        if (OnRestore)
            OnRestore();
    });
    connect(btnHelp, &QPushButton::clicked, this, [this] { FormHelp(HelpContext); });
    connect(afsDialog, &TAdvFormStyler::StyleChanged, this, [this](TTMSStyle style) { themeChanged(style); });

    // The button panel is made tall enough for one row of buttons plus a margin of 16.
    pnlButtons->resize(pnlButtons->width(), btnOK->height() + 16);
    SetButtonsAlign(alBottom);
}

void TdlgAdvStyleSet::FormShow()
{
    TdlgAdvBasePanelNP::FormShow();
    // The settings file is handed on at show time, so pickFill uses the file the dialog has then.
    fFrame->INIFile = INIFile();
    // Each show starts with this panel style; a later theme change replaces it through
    // themeChanged.
    fFrame->SetPanelStyle(tsOffice2013White);
    fFrame->StyleTreeView->setFocus();
}

void TdlgAdvStyleSet::themeChanged(TTMSStyle style)
{
    fFrame->SetPanelStyle(StyleSetPanelStyle(style));
}

void TdlgAdvStyleSet::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    // Returns until the constructor has created btnHelp, and does nothing for any other button
    // alignment.
    if (!btnHelp || ButtonsAlign() != alBottom)
        return;
    const int y = btnOK->y();
    const int middle = pnlButtons->width() / 2;
    btnHelp->move(8, y);
    // Backup ends 4 left of the middle and Restore starts 8 after it. For example, width 500 and
    // button width 75 put Backup at 171 and Restore at 254.
    btnBackup->move(middle - 4 - btnBackup->width(), y);
    btnRestore->move(btnBackup->x() + btnBackup->width() + 8, y);
}

void TdlgAdvStyleSet::okClick()
{
    {
        const THourGlassScope busy; // while the tree is written back
        // The list is rewritten only on OK; Cancel leaves it as Initialize found it, while
        // StylesChanged still reports edits.
        fFrame->ReloadList();
    }
    // Set by hand because OK's own modal result is cleared in the constructor, so the reload runs
    // before the dialog closes.
    SetModalResult(mrOk);
}
