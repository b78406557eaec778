// The drawing manager's markup of the shown drawing: the input of comments, arrows and highlights through the mouse
// interface, the selection under the pointer, editing, moving and deleting, the pop-up menu's rules, and the
// painting of the markup over the drawing. The annotation store keeps the items and paints them; the manager owns
// the modes, which the handlers tell apart by the viewer's takeoff cursor.

#include "drawings/manager.h"

#include "core/drawing_primitives.h"
#include "drawings/open_dialog.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/modal_result.h"
#include "platform/vcl/screen.h"
#include "ui/color_select.h"
#include "ui/line_style_dialog.h"
#include "ui/themed_controls.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_viewer.h"

#include <QListWidget>
#include <QMenu>
#include <QPainter>

namespace {

// Input mode is marked by this take-off cursor on the selected viewer: ViewerMouseIFMousePoint
// takes clicks and ViewerMouseIFMouseMove takes moves as input only while the viewer shows it.
constexpr TCursor kInputCursor = 1781;
// Selection mode is marked by this cursor, set by selectObject: a move then only tests what lies
// under the pointer, and popDrawingPopup offers edit, delete and move only while the viewer shows
// it.
constexpr TCursor kSelectCursor = 1784;

// The action code a highlight of each kind is stored with.
TDrawAction highlightAction(TAnnotationType Kind)
{
    // The polygon and any kind not listed here fall to daHighlightStart; closeAnnotation calls
    // this only for the highlight kinds.
    switch (Kind) {
    case at_HighlightCtrRad:
        return daCircleCtr;
    case at_HighlightCirc3Pt:
        return daCircle1;
    case at_HighlightRect:
        return daRect1;
    default:
        return daHighlightStart;
    }
}

// Gives the caption of the highlight style dialog for the shape being drawn; any value not listed
// gets the general caption.
QString highlightCaption(int Kind)
{
    switch (Kind) {
    case at_HighlightPoly:
        return QStringLiteral("Polygon Highlight Style");
    case at_HighlightCtrRad:
        return QStringLiteral("Circle (Ctr && Rad) Highlight Style");
    case at_HighlightCirc3Pt:
        return QStringLiteral("Circle (3 pt) Highlight Style");
    case at_HighlightRect:
        return QStringLiteral("Rectangle Highlight Style");
    default:
        return QStringLiteral("Change Highlight Style");
    }
}

} // namespace

// --- Set-up ---------------------------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::createAnnotations()
{
    // The comment dialog is created once and owned by the manager; addComment and editObject clear
    // and refill it before each use, and the line style dialogs borrow its colour dialog.
    AnnotateDlg = std::make_unique<TNXWAdvAnnotateDlg>(this);
    AnnotateDlg->Caption = QStringLiteral("Comment Properties");
    AnnotateDlg->HelpContext = 6460;
    NXWDrawList.SetDrawScale(1.0);
    // The draw list, the rubber band and the store keep points in drawing units and ask through
    // these callbacks for screen pixels, which the selected viewer computes from its zoom and
    // scroll; with no viewer P is left as the caller passed it.
    NXWDrawList.OnGetScaledPoint = [this](double X, double Y, bool, QPoint &P, void *) {
        if (fSelectedViewer)
            P = fSelectedViewer->PointDrawingToScreen(TNXWRealPoint{X, Y});
    };
    NXWRubberband1.OnGetScaledPoint = [this](double X, double Y, QPoint &P, void *) {
        if (fSelectedViewer)
            P = fSelectedViewer->PointDrawingToScreen(TNXWRealPoint{X, Y});
    };
    Annotation1.OffsetScalePointEvent = [this](double X, double Y, QPoint &P, void *) {
        if (fSelectedViewer)
            P = fSelectedViewer->PointDrawingToScreen(TNXWRealPoint{X, Y});
    };
    // A change of selection in the store repaints the viewer, so the selection colour is drawn on
    // the newly selected item.
    Annotation1.OnSelectionChange = [this](void *) {
        if (fSelectedViewer)
            fSelectedViewer->Invalidate();
    };

    // The mouse interface starts with no cursor position; it stays disabled until
    // BeginAnnotationInput or selectObject enables it.
    ViewerMouseIF.SetAllowTrace(false);
    ViewerMouseIF.SetCursorXY(QPoint(-1, -1));
    // The input cursor is the interface's own take-off cursor from the start; selectObject changes
    // only the viewer's cursor, which is why moveObject sets the interface's cursor again.
    ViewerMouseIF.SetTakeOffCursor(kInputCursor);
    // Only the button and the position reach the handler; the shift state and the other arguments
    // are dropped.
    ViewerMouseIF.OnMousePoint = [this](int Button, TShiftState, int X, int Y, bool, void *) {
        ViewerMouseIFMousePoint(Button, X, Y);
    };
    ViewerMouseIF.OnMouseMove = [this](void *, TShiftState, int X, int Y) { ViewerMouseIFMouseMove(X, Y); };
    // When the interface takes the band off, the rubber band is taken off the screen as well.
    ViewerMouseIF.OnRubberBandOff = [this](void *) { NXWRubberband1.BandOff(); };
    // Both viewers get the same paint hook, so the markup is painted over whichever of them shows
    // the drawing.
    for (TNXWCustomViewer *v : {static_cast<TNXWCustomViewer *>(LEADViewer), static_cast<TNXWCustomViewer *>(DXFViewer)})
        v->OnDraw = [this](void *) { ViewerDraw(); };

    // Every action goes through RunAction: while context help is on, a click shows the action's
    // help topic and the handler does not run.
    const auto bind = [this](TAction *Action, std::function<void()> Handler) {
        connect(Action, &QAction::triggered, this, [this, Action, Handler] { RunAction(Action, Handler); });
    };
    bind(actAddComment, [this] { addComment(); });
    bind(actAddArrow, [this] { addArrow(); });
    bind(actAddHighlightPolygon, [this] { StartHighlight(at_HighlightPoly); });
    bind(actAddHighlightCircleCR, [this] { StartHighlight(at_HighlightCtrRad); });
    bind(actAddHighlightCircle3Pt, [this] { StartHighlight(at_HighlightCirc3Pt); });
    bind(actAddHighlightRectangle, [this] { StartHighlight(at_HighlightRect); });
    bind(actClose, [this] { closeAnnotation(); });
    bind(actCancelAnnotation, [this] { cancelAnnotation(); });
    bind(actSelectObject, [this] { selectObject(); });
    bind(actEditObject, [this] { editObject(); });
    bind(actDeleteObject, [this] { deleteObject(); });
    bind(actMoveObject, [this] { moveObject(); });
    // Built after the actions are bound, since the menu adds these same action objects as its
    // entries.
    buildDrawingPopup();
}

void TdlgAdvDwgMgr_OS::buildDrawingPopup()
{
    // Emptied first, so the menu holds only the entries added below.
    popDrawing->clear();
    popDrawing->addAction(actAddArrow);
    popDrawing->addAction(actAddComment);
    // The highlight shapes sit in a submenu titled with the parent action's text; the submenu is a
    // plain QMenu, so its state is copied from the action below.
    mnuAddHighlight = popDrawing->addMenu(actAddHighlight->text());
    for (TAction *a : {actAddHighlightCircleCR, actAddHighlightCircle3Pt, actAddHighlightPolygon,
                       actAddHighlightRectangle})
        mnuAddHighlight->addAction(a);
    // The parent entry only opens the shapes: it follows its action's state but runs nothing.
    const auto followParent = [this] { mnuAddHighlight->setEnabled(actAddHighlight->isEnabled()); };
    // Any change of the parent action, enabling among them, is copied to the submenu; the direct
    // call sets the starting state.
    connect(actAddHighlight, &QAction::changed, this, followParent);
    followParent();
    popDrawing->addSeparator();
    popDrawing->addAction(actClose);
    popDrawing->addAction(actCancelAnnotation);
    popDrawing->addSeparator();
    popDrawing->addAction(actSelectObject);
    popDrawing->addAction(actEditObject);
    popDrawing->addAction(actDeleteObject);
    popDrawing->addAction(actMoveObject);
    popDrawing->addSeparator();
    popDrawing->addAction(actFitInWindow);
    popDrawing->addAction(actZoomSel);
    // N1 and ShowLayerPanel1 are kept so that popDrawingPopup can hide both when no layer tool bar
    // is shown.
    N1 = popDrawing->addSeparator();
    // A separate checkable entry mirrors actShowLayers: its checked and enabled state is copied on
    // each change of the action, and a click triggers the action instead of only toggling the
    // entry.
    ShowLayerPanel1 = popDrawing->addAction(actShowLayers->text());
    ShowLayerPanel1->setCheckable(true);
    ShowLayerPanel1->setChecked(actShowLayers->isChecked());
    connect(actShowLayers, &QAction::changed, ShowLayerPanel1, [this] {
        ShowLayerPanel1->setChecked(actShowLayers->isChecked());
        ShowLayerPanel1->setEnabled(actShowLayers->isEnabled());
    });
    connect(ShowLayerPanel1, &QAction::triggered, this, [this] { actShowLayers->trigger(); });
    // The enabled states are worked out each time the menu is about to open, from the selection at
    // that moment.
    connect(popDrawing, &QMenu::aboutToShow, this, [this] { popDrawingPopup(); });
    // Connected after the list's loading handler: the drawing shown by now decides.
    connect(lbDrawings, &QListWidget::itemSelectionChanged, this, [this] {
        // Input or a move ends only when the list now shows another drawing than the one it began
        // on; selecting the same drawing again leaves it running.
        if ((ViewerMouseIF.Enabled() || fMoving) && fLastDrawing != fAnnotationDrawing)
            EndAnnotation();
    });
}

// --- Modes ----------------------------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::BeginAnnotationInput()
{
    // The input belongs to the drawing shown now; the list's selection handler ends it when
    // another drawing is shown.
    fAnnotationDrawing = fLastDrawing;
    // Cancel becomes available for the length of the input; EndAnnotation turns it off again.
    actCancelAnnotation->setEnabled(true);
    // The toolbar offers the highlight shapes themselves: they go with "Add Highlight", or a second input could
    // start over the first.
    for (TAction *a : {actAddComment, actOpenDrawing, actRotateDrawing, actScaleDrawing, actAddHighlight, actAddArrow,
                       actAddHighlightPolygon, actAddHighlightCircleCR, actAddHighlightCircle3Pt,
                       actAddHighlightRectangle})
        a->setEnabled(false);
    // The mouse interface passes pointer events on only while enabled; EndAnnotation disables it
    // and sets osm_None.
    ViewerMouseIF.SetEnabled(true);
    ViewerMouseIF.SetMouseAction(osm_Draw);
}

void TdlgAdvDwgMgr_OS::EndAnnotation()
{
    // Runs for every way out: a stored item, Close, Cancel, delete, edit and a change of drawing.
    Annotation1.ClearSelection();
    // With at_None neither pointer handler takes a click or a move as input until a new mode sets
    // a type.
    fAnnotationType = at_None;
    // Nothing of an ended input is painted again, whatever mode comes next.
    fPointList.clear();
    actCancelAnnotation->setEnabled(false);
    actClose->setEnabled(false);
    const bool viewer = fSelectedViewer != nullptr;
    // The add actions come back only with a viewer and exactly one selected drawing
    // (EnableAnnotationActions); the properties follow the same condition.
    EnableAnnotationActions(viewer);
    UpdateDrawingProperties(viewer);
    actOpenDrawing->setEnabled(true);
    const int i = fDrawingListOS->DrawingIndex();
    // Guards the lookup, since CellCount throws for an index out of its list: no drawing or a
    // drawing without an entry counts as having no cells, e.g. index -1 gives 0.
    const int cells = i >= 0 && i < CellCountSize() ? CellCount(i) : 0;
    // Rotation needs a viewer, at least one drawing, a selected one and no cells counted for it.
    actRotateDrawing->setEnabled(viewer && fDrawingListOS->Count() > 0 && i >= 0 && cells == 0);
    actScaleDrawing->setEnabled(viewer && EmptyCell());
    // The band, the comment outline and the shown points are all taken off, so no trace of the
    // ended mode stays on screen.
    NXWRubberband1.BandOff();
    // (-1, -1) hides the comment outline; see setCommentCursor.
    setCommentCursor(-1, -1);
    ViewerMouseIF.SetMouseAction(osm_None);
    ViewerMouseIF.SetEnabled(false);
    NXWDrawList.DrawAnnotateCursor = false;
    NXWDrawList.SetShowPoints(false);
    // A move ends with the mode: the next click is ordinary input again.
    fMoving = false;
    if (fSelectedViewer)
        fSelectedViewer->Invalidate();
}

void TdlgAdvDwgMgr_OS::EnableAnnotationActions(bool Enabled)
{
    // Every add action and shape follows actAddArrow, so they are enabled only with a viewer and
    // exactly one selected drawing; selection also needs a non-zero Annotation1.Count().
    actAddArrow->setEnabled(Enabled && lbDrawings->selectedItems().size() == 1);
    for (TAction *a : {actAddComment, actAddHighlight, actAddHighlightPolygon, actAddHighlightCircleCR,
                       actAddHighlightCircle3Pt, actAddHighlightRectangle})
        a->setEnabled(actAddArrow->isEnabled());
    actSelectObject->setEnabled(actAddArrow->isEnabled() && Annotation1.Count() > 0);
}

// The zoom the comment dialog and the store draw with; 1.0 with no viewer.
double TdlgAdvDwgMgr_OS::annotationZoom() const
{
    if (!fSelectedViewer)
        return 1.0;
    const double scale = fSelectedViewer->Scale();
    // The two viewers report Scale differently: LEADViewer's is divided by 100 and doubled (Scale
    // 50 gives 1.0), the other's is halved (Scale 2 gives 1.0).
    const double z = fSelectedViewer == LEADViewer ? scale / 100 * 2 : scale * 0.5;
    // Multiplied by the viewer's DpiX over the screen's pixels per inch, the latter at least 1 so
    // a zero reading cannot divide by zero; e.g. z 1.0, DpiX 192 and 96 pixels per inch give 2.0.
    return z * fSelectedViewer->DpiX() / std::max(1, Screen().PixelsPerInch);
}

// Needs a selected viewer: every caller checks fSelectedViewer first.
void TdlgAdvDwgMgr_OS::setViewerCursor(TCursor Cursor)
{
    fSelectedViewer->SetTakeoffCursor(Cursor);
    // Shown at once where the viewer can: the estimator may have chosen the mode from the pop-up menu, with the
    // pointer already on the drawing.
    fSelectedViewer->ChangeTakeoffCursor(Cursor);
}

// Needs a selected viewer: both pointer handlers check it before calling.
TNXWRealPoint TdlgAdvDwgMgr_OS::toDrawing(int X, int Y) const
{
    return fSelectedViewer->PointScreenToDrawing(QPoint(X, Y));
}

void TdlgAdvDwgMgr_OS::setCommentCursor(double X, double Y)
{
    // (-1, -1) in drawing units means "hide"; it is also the draw list's position while no outline
    // is shown, so hiding what is already hidden returns at once.
    const bool hide = X == -1 && Y == -1;
    if (hide && NXWDrawList.CursorPosition() == QPoint(-1, -1))
        return;
    // The outline is drawn and erased in place on the viewer's buffer: no repaint of the drawing per pointer move,
    // and only the pixels of the old and the new outline are shown again.
    QRegion changed;
    // Each outline's region is the annotate rectangle moved to its screen position and grown by 2
    // pixels each way, so the outline's pen is covered.
    const auto around = [this](QPoint At) { return NXWDrawList.AnnotateCursor.translated(At).adjusted(-2, -2, 2, 2); };
    if (NXWDrawList.CursorPosition() != QPoint(-1, -1))
        changed += around(NXWDrawList.CursorPosition());
    if (!hide && fSelectedViewer)
        changed += around(fSelectedViewer->PointDrawingToScreen(TNXWRealPoint{X, Y}));
    // The canvas is limited to the old and new outline's regions; with no viewer the draw list
    // gets a null canvas.
    QPainter *canvas = fSelectedViewer ? fSelectedViewer->DrawCanvasPart(changed) : nullptr;
    NXWDrawList.SelectionColor = SelectionColor();
    NXWDrawList.SetDrawCanvas(canvas);
    // The canvas is only lent for this call: the guard takes it back from the draw list on every
    // way out, so no painter is left behind.
    const tvxl::ScopeExit release([this] { NXWDrawList.SetDrawCanvas(nullptr); });
    // Runs while the canvas is set, so the outline's painting lands in the region computed above.
    NXWDrawList.SetCursor(X, Y);
}

// --- Adding ---------------------------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::addComment()
{
    // Any outline still shown is hidden before the modal dialog opens.
    setCommentCursor(-1, -1);
    // The dialog keeps its own settings in the manager's settings store, under the manager's
    // section with " Annotation Dialog" added.
    AnnotateDlg->SetINIFile(INIFile());
    AnnotateDlg->SetINISection(INISection() + QStringLiteral(" Annotation Dialog"));
    AnnotateDlg->SetUseINI(UseINI());
    AnnotateDlg->HelpFile = HelpFile;
    AnnotateDlg->TakeoffCell = false;
    AnnotateDlg->Clear();
    // The dialog gets the same zoom ViewerDraw gives the store for painting.
    AnnotateDlg->Zoom = annotationZoom();
    AnnotateDlg->AnnotationFont = font();
    // The last colour, width and style seed the dialog and are taken back from it below, so the
    // next comment, arrow or highlight starts with them.
    AnnotateDlg->LineColor = fLastLineColor;
    AnnotateDlg->LineWidth = fLastLineWidth;
    AnnotateDlg->LineStyle = fLastLineStyle;
    // Cancel starts no mode and changes nothing.
    if (!AnnotateDlg->Execute())
        return;
    fAnnotationType = at_Comment;
    NXWDrawList.SetShowPoints(false);
    NXWDrawList.DrawAnnotateCursor = true;
    // The outline that follows the pointer takes the size of the box the dialog reports for the
    // entered text.
    NXWDrawList.AnnotateCursor = AnnotateDlg->AnnotateRect();
    fLastLineColor = AnnotateDlg->LineColor;
    fLastLineWidth = AnnotateDlg->LineWidth;
    fLastLineStyle = static_cast<TPenStyle>(AnnotateDlg->LineStyle);
    // Started only after the dialog returns OK; it disables the add actions so no second input can
    // begin over this one.
    BeginAnnotationInput();
}

void TdlgAdvDwgMgr_OS::addArrow()
{
    // A new arrow starts with no comment; the dialog may attach it to one and pick a location on
    // that comment's box.
    fAssociatedComment = -1;
    fAssociatedLocation = 0;
    // Cancel starts no input and changes nothing.
    if (!EditArrowProperties(fLastLineWidth, fLastLineStyle, fLastLineColor, fAssociatedComment, fAssociatedLocation))
        return;
    fAnnotationType = at_Arrow;
    BeginAnnotationInput();
    fPointList.clear();
    // The band paints through a callback that asks the viewer each time for a canvas clipped to
    // the changed region, or null with no viewer.
    NXWRubberband1.SetCanvas([this](const QRegion &Changed) {
        return fSelectedViewer ? fSelectedViewer->DrawCanvasPart(Changed) : nullptr;
    });
    NXWRubberband1.BandOff();
    // attachedComment turns a choice outside the store's comments into -1, so such an arrow starts
    // free.
    const int comment = attachedComment(fAssociatedComment);
    if (comment >= 0 && fSelectedViewer) {
        // The store knows the box only from its last painting: the viewer shows the comments now.
        const TNXWRealPoint start =
            fSelectedViewer->PointScreenToDrawing(Annotation1.getArrowStart(comment, fAssociatedLocation));
        // The first point is fixed on the comment's box: the band starts there, and since the list
        // already holds one point, one more click is enough to make Close available.
        fPointList.push_back(start);
        NXWRubberband1.SetRubberbandStart(start);
    }
}

void TdlgAdvDwgMgr_OS::StartHighlight(TAnnotationType Kind)
{
    fAssociatedComment = -1;
    fAssociatedLocation = 0;
    // Kind only picks the dialog's caption; Cancel starts no input.
    if (!EditHighlightStyle(fLastLineWidth, fLastLineStyle, fLastLineColor, Kind))
        return;
    // The kind is stored as the annotation type, and the pointer handlers choose the number of
    // clicks from it.
    fAnnotationType = Kind;
    BeginAnnotationInput();
    fPointList.clear();
    NXWRubberband1.SetCanvas([this](const QRegion &Changed) {
        return fSelectedViewer ? fSelectedViewer->DrawCanvasPart(Changed) : nullptr;
    });
    NXWRubberband1.BandOff();
}

// Called by the Close action and by the last click of a circle or rectangle; arrows and polygons
// are stored only through Close.
void TdlgAdvDwgMgr_OS::closeAnnotation()
{
    if (fAnnotationType == at_Arrow) {
        TArrowInfo a;
        a.PointList = fPointList;
        a.Width = fLastLineWidth;
        a.Style = fLastLineStyle;
        a.Color = fLastLineColor;
        // The comment and its location are kept only when the dialog left the arrow attached
        // (fAssociatedArrow); otherwise -1 and 0 are stored.
        a.Associated = fAssociatedArrow ? fAssociatedComment : -1;
        a.AssociatedPosition = fAssociatedArrow ? fAssociatedLocation : 0;
        Annotation1.AddArrow(a);
    } else if (fAnnotationType >= at_HighlightPoly && fAnnotationType <= at_HighlightRect) {
        THighlightInfo h;
        h.Action = highlightAction(fAnnotationType);
        h.PointList = fPointList;
        h.Color = fLastLineColor;
        h.Style = fLastLineStyle;
        h.Width = fLastLineWidth;
        Annotation1.AddHighlight(h);
    }
    // Runs for every type: with any other type, Close only ends input and stores nothing.
    EndAnnotation();
}

TSelectColorDlg *TdlgAdvDwgMgr_OS::SelectColorDlg() const
{
    // The colour dialog belongs to the comment dialog; the line style dialogs borrow it
    // (prepareLineStyleDialog).
    return AnnotateDlg->SelectColorDlg;
}

void TdlgAdvDwgMgr_OS::SetSelectColorDlg(TSelectColorDlg *Value)
{
    AnnotateDlg->SelectColorDlg = Value;
}

// --- The line style dialogs -----------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::prepareLineStyleDialog(TdlgAdvLineStyle &Dlg, const QString &Section, int Width,
                                              TPenStyle Style, TColor Color)
{
    Dlg.setFont(font());
    // The line style dialog follows the manager's style and font.
    Dlg.SetTheme(this->Style());
    Dlg.SetLineColor(Color);
    Dlg.SetLineStyle(Style);
    Dlg.SetLineWidth(Width);
    Dlg.SetINIFile(INIFile());
    // Each caller passes its own section, so the arrow and the highlight dialog keep their
    // settings apart.
    Dlg.SetINISection(Section);
    Dlg.HelpFile = HelpFile;
    // The shared colour dialog is handed on, so every dialog picks colours from the same one.
    Dlg.SetSelectColorDlg(AnnotateDlg->SelectColorDlg);
}

bool TdlgAdvDwgMgr_OS::EditArrowProperties(int &Width, TPenStyle &Style, TColor &Color, int &Comment, int &Location)
{
    TdlgAdvLineStyle dlg(this);
    prepareLineStyleDialog(dlg, QStringLiteral("Arrow Properties Dialog"), Width, Style, Color);
    dlg.SetShowArrow(true);
    dlg.SetCommentLines(Annotation1.CommentLines());
    // An arrow whose comment is not in the drawing (lines edited by hand) is offered as not attached.
    const int comment = attachedComment(Comment);
    dlg.SetAssociatedComment(comment);
    // A location is offered only with an attached comment; a free arrow shows 0.
    dlg.SetAssociatedLocation(comment >= 0 ? Location : 0);
    // attachedComment returns -1 or a valid index, so the arrow shows as attached exactly when its
    // comment is in the store.
    dlg.SetAssociatedArrow(comment != -1);
    if (dlg.ShowModal() != mrOk)
        return false;
    Color = dlg.LineColor();
    // A negative style from the dialog keeps the style passed in.
    if (dlg.LineStyle() >= 0)
        Style = static_cast<TPenStyle>(dlg.LineStyle());
    Width = dlg.LineWidth();
    // Whether the arrow stays attached is kept in the manager: closeAnnotation and editObject read
    // it after this returns.
    fAssociatedArrow = dlg.AssociatedArrow();
    Comment = dlg.AssociatedComment();
    Location = dlg.AssociatedLocation();
    return true;
}

bool TdlgAdvDwgMgr_OS::EditHighlightStyle(int &Width, TPenStyle &Style, TColor &Color, int Kind)
{
    TdlgAdvLineStyle dlg(this);
    prepareLineStyleDialog(dlg, QStringLiteral("Highlight Properties Dialog"), Width, Style, Color);
    dlg.SetShowArrow(false);
    dlg.SetDialogCaption(highlightCaption(Kind));
    if (dlg.ShowModal() != mrOk)
        return false;
    Color = dlg.LineColor();
    if (dlg.LineStyle() >= 0)
        Style = static_cast<TPenStyle>(dlg.LineStyle());
    Width = dlg.LineWidth();
    return true;
}

void TdlgAdvDwgMgr_OS::dropStaleSelection()
{
    // The store keeps its selection when its items are replaced: an index past its list names nothing.
    const int i = Annotation1.SelectedIndex();
    // The count of the selected kind's items, 0 with nothing selected; e.g. arrow 3 selected after
    // the store was refilled with 2 arrows gives count 2, and the selection is cleared.
    const int count = Annotation1.Selected() == ats_Comment  ? Annotation1.CommentCount()
                      : Annotation1.Selected() == ats_Arrow  ? Annotation1.ArrowCount()
                      : Annotation1.Selected() == ats_Highlight ? Annotation1.HighlightCount()
                                                                : 0;
    if (Annotation1.Selected() != ats_None && (i < 0 || i >= count))
        Annotation1.ClearSelection();
}

int TdlgAdvDwgMgr_OS::attachedComment(int Associated) const
{
    // Keeps an index that names one of the store's comments and turns any other into -1: with 5
    // comments, 4 stays 4 while 5 and -1 give -1.
    return Associated >= 0 && Associated < Annotation1.CommentCount() ? Associated : -1;
}

// --- Pointer --------------------------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::drawEnteredSegment(const TNXWRealPoint &P)
{
    // Draws the new segment at once on the viewer's buffer, since the entered points are painted
    // in full only on the next repaint; the first click has no segment to draw.
    if (fPointList.size() < 2 || !fSelectedViewer)
        return;
    // Callers push P before calling, so P is the last point and the one before it closes the
    // segment.
    const QPoint from = fSelectedViewer->PointDrawingToScreen(fPointList[fPointList.size() - 2]);
    const QPoint to = fSelectedViewer->PointDrawingToScreen(P);
    // The repainted region is the segment's box grown by the pen width plus 2 pixels on each side,
    // so the pen's edges are shown too.
    const int grow = fLastLineWidth + 2;
    QPainter *canvas =
        fSelectedViewer->DrawCanvasPart(QRegion(QRect(from, to).normalized().adjusted(-grow, -grow, grow, grow)));
    if (!canvas)
        return;
    // The viewer's painter gets its pen back when this returns.
    const tvxl::PainterState keep(canvas);
    canvas->setPen(CreateStylePen(fLastLineColor, fLastLineWidth, fLastLineStyle));
    canvas->drawLine(from, to);
}

void TdlgAdvDwgMgr_OS::ViewerMouseIFMousePoint(int Button, int X, int Y)
{
    // Only a left-button click (Button 1) in input mode on a viewer counts.
    if (Button != 1 || !fSelectedViewer || fSelectedViewer->TakeoffCursor() != kInputCursor)
        return;
    const TNXWRealPoint P = toDrawing(X, Y);
    // The band to the previous point is taken off before a point is added or moved.
    NXWRubberband1.BandOff();
    // A comment move ends at the first click: its anchor goes to the clicked point, the index
    // being checked against the store's current count before it is written.
    if (fMoving && fAnnotationType == at_Comment) {
        if (fMoveIndex >= 0 && fMoveIndex < Annotation1.CommentCount()) {
            TCommentInfo c = Annotation1.getCommentInfo(fMoveIndex);
            c.X = P.X;
            c.Y = P.Y;
            Annotation1.setCommentInfo(fMoveIndex, c);
        }
        EndAnnotation();
        return;
    }
    // An arrow move ends at the first click: the chosen point takes the clicked position, index
    // and point checked against the store first.
    if (fMoving && fAnnotationType == at_Arrow) {
        if (fMoveIndex >= 0 && fMoveIndex < Annotation1.ArrowCount()) {
            TArrowInfo a = Annotation1.getArrowInfo(fMoveIndex);
            if (fMovePoint >= 0 && fMovePoint < static_cast<int>(a.PointList.size())) {
                a.PointList[static_cast<size_t>(fMovePoint)] = P;
                Annotation1.setArrowInfo(fMoveIndex, a);
            }
        }
        EndAnnotation();
        return;
    }
    switch (fAnnotationType) {
    case at_Comment: {
        setCommentCursor(-1, -1);
        // The comment takes its text, font, width and style from the dialog run by addComment; its
        // colour goes into FontExtras.
        TCommentInfo c;
        c.Action = daAnnotateStart;
        c.X = P.X;
        c.Y = P.Y;
        c.Width = AnnotateDlg->LineWidth;
        c.Style = static_cast<TPenStyle>(AnnotateDlg->LineStyle);
        c.Comment = AnnotateDlg->Lines();
        c.Font = AnnotateDlg->AnnotationFont;
        c.FontExtras.Color = AnnotateDlg->LineColor;
        Annotation1.AddComment(c);
        // One click places a comment, so input ends here.
        EndAnnotation();
        return;
    }
    case at_Arrow:
    case at_HighlightPoly:
        fPointList.push_back(P);
        drawEnteredSegment(P);
        NXWRubberband1.SetRubberbandStart(P);
        // On the first polygon point the band's end is set to that same point; later clicks move
        // only the start, so the band runs from the last point through the pointer back to the
        // first.
        if (fAnnotationType == at_HighlightPoly && fPointList.size() == 1)
            NXWRubberband1.SetRubberbandEnd(P);
        // Close is enabled from 2 points for an arrow and from 3 for a polygon.
        actClose->setEnabled(fPointList.size() > (fAnnotationType == at_Arrow ? 1u : 2u));
        return;
    case at_HighlightCtrRad:
    case at_HighlightCirc3Pt:
    case at_HighlightRect: {
        fPointList.push_back(P);
        // A centre-and-radius circle is done after 2 clicks, a 3-point circle and a rectangle
        // after 3; the completing click stores the shape at once and draws no segment.
        const size_t complete = fAnnotationType == at_HighlightCtrRad ? 2 : 3;
        if (fPointList.size() >= complete) {
            closeAnnotation();
            return;
        }
        drawEnteredSegment(P);
        NXWRubberband1.SetRubberbandStart(P);
        // The first click sets the band's end on itself, as for a polygon.
        if (fPointList.size() == 1)
            NXWRubberband1.SetRubberbandEnd(P);
        return;
    }
    default:
        return;
    }
}

void TdlgAdvDwgMgr_OS::ViewerMouseIFMouseMove(int X, int Y)
{
    if (!fSelectedViewer)
        return;
    const TCursor cursor = fSelectedViewer->TakeoffCursor();
    // In selection mode a move only lets the store test what lies under the pointer; a change of
    // selection repaints through OnSelectionChange.
    if (cursor == kSelectCursor) {
        Annotation1.TestSelection(toDrawing(X, Y));
        return;
    }
    if (cursor != kInputCursor)
        return;
    const TNXWRealPoint Q = toDrawing(X, Y);
    const TNXWRealPoint start = NXWRubberband1.RubberbandStart(), end = NXWRubberband1.RubberbandEnd();
    if (fAnnotationType == at_Comment) {
        // For a comment the outline follows the pointer until the click places it.
        setCommentCursor(Q.X, Q.Y);
    } else if (fMoving && fAnnotationType == at_Arrow) {
        // Moving an arrow point: the band joins the pointer to one neighbour or to both, as
        // moveObject set fMoveCount.
        NXWRubberband1.Rubberband(start, Q, end, true, false, fMoveCount);
    } else if (!fPointList.empty() && (fAnnotationType == at_Arrow || fAnnotationType == at_HighlightCtrRad ||
                                       fAnnotationType == at_HighlightCirc3Pt || fAnnotationType == at_HighlightRect)) {
        // Arrows and the fixed-count shapes band one line from the last point; before the first
        // click there is nothing to band.
        NXWRubberband1.Rubberband(start, Q, end, true, false, 1);
    } else if (!fPointList.empty() && fAnnotationType == at_HighlightPoly) {
        // The polygon passes its point count where the other shapes pass 1.
        NXWRubberband1.Rubberband(start, Q, end, true, false, static_cast<int>(fPointList.size()));
    }
}

// --- Selection, the pop-up menu and its actions ---------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::selectObject()
{
    // An input left for selection leaves nothing behind: no band, no outline, no points painted again.
    NXWRubberband1.BandOff();
    setCommentCursor(-1, -1);
    NXWDrawList.DrawAnnotateCursor = false;
    fPointList.clear();
    fMoving = false;
    // Selection belongs to the drawing shown now, so a change to another drawing ends it.
    fAnnotationDrawing = fLastDrawing;
    fAnnotationType = at_None;
    actCancelAnnotation->setEnabled(false);
    actClose->setEnabled(false);
    // The add actions and the drawing actions are disabled while selecting; EndAnnotation restores
    // them.
    EnableAnnotationActions(false);
    for (TAction *a : {actOpenDrawing, actRotateDrawing, actScaleDrawing})
        a->setEnabled(false);
    // The interface is enabled so moves reach ViewerMouseIFMouseMove; its mouse action is left as
    // it was.
    ViewerMouseIF.SetEnabled(true);
    if (fSelectedViewer)
        fSelectedViewer->Invalidate();
    // The draw list shows points while selecting; EndAnnotation and the input modes turn them off
    // again.
    NXWDrawList.SetShowPoints(true);
    if (fSelectedViewer)
        setViewerCursor(kSelectCursor);
}

void TdlgAdvDwgMgr_OS::popDrawingPopup()
{
    if (!fSelectedViewer)
        return;
    // Delete, edit and move are offered only in selection mode; in any other mode they are
    // disabled below.
    if (fSelectedViewer->TakeoffCursor() == kSelectCursor) {
        // A stale index is dropped first, so nothing below reads an item past the store's list.
        dropStaleSelection();
        const TAnnotationSelection selected = Annotation1.Selected();
        actDeleteObject->setEnabled(selected != ats_None);
        actEditObject->setEnabled(actDeleteObject->isEnabled());
        // Select is off while selecting already; Cancel leaves selection mode.
        actSelectObject->setEnabled(false);
        actCancelAnnotation->setEnabled(true);
        // The caption is set back each time, since an arrow selected before renamed it to "Move
        // Point".
        actMoveObject->setText(QStringLiteral("Move Object"));
        if (selected == ats_Comment) {
            actMoveObject->setEnabled(true);
        } else if (selected == ats_Arrow) {
            actMoveObject->setText(QStringLiteral("Move Point"));
            // The index is in range here, since dropStaleSelection just ran and the selection is
            // an arrow.
            const TArrowInfo a = Annotation1.getArrowInfo(Annotation1.SelectedIndex());
            // The first point of an attached arrow sits on its comment's box and moves with the comment.
            actMoveObject->setEnabled(Annotation1.SelectedPoint() != 0 || attachedComment(a.Associated) == -1);
        } else {
            actMoveObject->setEnabled(false);
        }
    } else {
        for (TAction *a : {actDeleteObject, actEditObject, actMoveObject})
            a->setEnabled(false);
    }
    // The layer entry and its separator show only when the CAD or the vector PDF tool bar is
    // shown.
    const bool layers = !atbCAD->isHidden() || !atbVectorPDF->isHidden();
    N1->setVisible(layers);
    ShowLayerPanel1->setVisible(layers);
}

void TdlgAdvDwgMgr_OS::editObject()
{
    // Selection mode ends whatever the dialog's answer.
    const tvxl::ScopeExit end([this] { EndAnnotation(); });
    // A stale index is dropped first; with nothing left selected the switch ends at ats_None.
    dropStaleSelection();
    const int i = Annotation1.SelectedIndex();
    switch (Annotation1.Selected()) {
    case ats_Comment: {
        // The stored comment fills the dialog line by line; on OK the dialog's values are written
        // into the copy, which then replaces the stored comment.
        TCommentInfo c = Annotation1.getCommentInfo(i);
        AnnotateDlg->TakeoffCell = false;
        AnnotateDlg->Clear();
        AnnotateDlg->Zoom = annotationZoom();
        AnnotateDlg->AnnotationFont = c.Font;
        for (const QString &line : c.Comment)
            AnnotateDlg->Append(line);
        AnnotateDlg->LineColor = c.Color();
        AnnotateDlg->LineWidth = c.Width;
        AnnotateDlg->LineStyle = c.Style;
        // Cancel returns with the comment unchanged; the guard still ends selection.
        if (!AnnotateDlg->Execute())
            return;
        c.Comment = AnnotateDlg->Lines();
        c.Font = AnnotateDlg->AnnotationFont;
        c.FontExtras.Color = AnnotateDlg->LineColor;
        c.Width = AnnotateDlg->LineWidth;
        c.Style = static_cast<TPenStyle>(AnnotateDlg->LineStyle);
        Annotation1.setCommentInfo(i, c);
        return;
    }
    case ats_Arrow: {
        TArrowInfo a = Annotation1.getArrowInfo(i);
        // The arrow's own fields are edited in place; Cancel drops the copy.
        if (!EditArrowProperties(a.Width, a.Style, a.Color, a.Associated, a.AssociatedPosition))
            return;
        // When the dialog detached the arrow, its stored comment and location are cleared to -1
        // and 0.
        if (!fAssociatedArrow) {
            a.Associated = -1;
            a.AssociatedPosition = 0;
        }
        Annotation1.setArrowInfo(i, a);
        return;
    }
    case ats_Highlight: {
        THighlightInfo h = Annotation1.getHighlightInfo(i);
        // The kind passed only picks the dialog's caption.
        if (!EditHighlightStyle(h.Width, h.Style, h.Color, 0))
            return;
        Annotation1.setHighlightInfo(i, h);
        return;
    }
    case ats_None:
        return;
    }
}

void TdlgAdvDwgMgr_OS::deleteObject()
{
    // Selection mode ends after the delete, which repaints the viewer.
    Annotation1.DeleteSelected();
    EndAnnotation();
}

void TdlgAdvDwgMgr_OS::moveObject()
{
    dropStaleSelection();
    // The move flag is set before the kind is checked; input starts only for a selected comment or
    // arrow with a viewer.
    fMoving = true;
    const int i = Annotation1.SelectedIndex();
    if (Annotation1.Selected() == ats_Comment && fSelectedViewer) {
        fMoveIndex = i;
        setCommentCursor(-1, -1);
        const TCommentInfo c = Annotation1.getCommentInfo(i);
        // The comment's box is held in screen pixels: moved by its anchor's screen point it
        // becomes relative to the anchor, as the outline is drawn; e.g. anchor (300, 200) and box
        // (290, 180)-(400, 240) give (-10, -20)-(100, 40).
        const QPoint at = fSelectedViewer->PointDrawingToScreen(TNXWRealPoint{c.X, c.Y});
        NXWDrawList.AnnotateCursor = c.Box.translated(-at);
        fAnnotationType = at_Comment;
        // Both the interface and the viewer get the input cursor, so the next click lands in the
        // move branch of ViewerMouseIFMousePoint.
        ViewerMouseIF.SetTakeOffCursor(kInputCursor);
        setViewerCursor(kInputCursor);
        NXWDrawList.SetShowPoints(false);
        NXWDrawList.DrawAnnotateCursor = true;
        // Called last: it disables the add actions and sets draw mode.
        BeginAnnotationInput();
    } else if (Annotation1.Selected() == ats_Arrow && fSelectedViewer) {
        const TArrowInfo a = Annotation1.getArrowInfo(i);
        // The index of the arrow's final point, -1 for an empty list.
        const int last = static_cast<int>(a.PointList.size()) - 1;
        // The selected point is clamped into the list, e.g. point 7 of a 4-point arrow becomes 3.
        const int p = std::clamp(Annotation1.SelectedPoint(), 0, std::max(0, last));
        if (last < 1) {
            // Nothing to lean the band on: the point cannot be moved.
            EndAnnotation();
            return;
        }
        fMoveIndex = i;
        fMovePoint = p;
        setCommentCursor(-1, -1);
        const auto point = [&a](int k) { return a.PointList[static_cast<size_t>(k)]; };
        // An end point has one neighbour: band start and end both sit on it, so a single line
        // follows the pointer; a middle point has two, e.g. point 2 of 5 bands from point 1
        // through the pointer to point 3.
        if (p == 0) {
            fMoveCount = 1;
            NXWRubberband1.SetRubberbandStart(point(1));
            NXWRubberband1.SetRubberbandEnd(point(1));
        } else if (p == last) {
            fMoveCount = 1;
            NXWRubberband1.SetRubberbandStart(point(p - 1));
            NXWRubberband1.SetRubberbandEnd(point(p - 1));
        } else {
            fMoveCount = 2;
            NXWRubberband1.SetRubberbandStart(point(p - 1));
            NXWRubberband1.SetRubberbandEnd(point(p + 1));
        }
        fAnnotationType = at_Arrow;
        NXWDrawList.SetShowPoints(false);
        NXWRubberband1.SetCanvas([this](const QRegion &Changed) {
            return fSelectedViewer ? fSelectedViewer->DrawCanvasPart(Changed) : nullptr;
        });
        NXWRubberband1.BandOff();
        // As for a comment, both the interface and the viewer get the input cursor before input
        // starts.
        ViewerMouseIF.SetTakeOffCursor(kInputCursor);
        setViewerCursor(kInputCursor);
        BeginAnnotationInput();
    }
}

void TdlgAdvDwgMgr_OS::cancelAnnotation()
{
    if (!fSelectedViewer)
        return;
    // Ends input, a move or selection alike.
    EndAnnotation();
    // The viewer goes back to the default cursor, so neither pointer handler acts until a new mode
    // sets one.
    setViewerCursor(crDefault);
}

// --- Painting -------------------------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::ViewerDraw()
{
    // The drawing was painted into the buffer again: a band or an outline drawn before is gone with it.
    NXWRubberband1.BufferRepainted();
    // Nothing is painted with no viewer or an empty drawing list.
    if (!fSelectedViewer || lbDrawings->count() == 0)
        return;
    QPainter *canvas = fSelectedViewer->DrawCanvas();
    if (!canvas)
        return;
    // The store paints only during this call: the guard takes the canvas back on every way out.
    Annotation1.Canvas = canvas;
    const tvxl::ScopeExit noCanvas([this] { Annotation1.Canvas = nullptr; });
    Annotation1.Scale = fSelectedViewer->Scale();
    // DpiX is 0 when no drawing is chosen.
    Annotation1.DpiX = fDrawingListOS->DrawingIndex() >= 0 ? fDrawingListOS->DpiX() : 0;
    // The same zoom the comment dialog was given, so comments are painted at the size the dialog
    // showed.
    Annotation1.Zoom = annotationZoom();
    Annotation1.SelectionColor = SelectionColor();
    Annotation1.Draw();
    // While input is on, the points entered so far are painted as one polyline, since the
    // repainted buffer no longer holds them.
    if (ViewerMouseIF.Enabled() && !fPointList.empty()) {
        const tvxl::PainterState keep(canvas);
        canvas->setPen(CreateStylePen(fLastLineColor, fLastLineWidth, fLastLineStyle));
        canvas->setBrush(Qt::NoBrush);
        QPolygon line;
        line.reserve(static_cast<qsizetype>(fPointList.size()));
        for (const TNXWRealPoint &p : fPointList)
            line << fSelectedViewer->PointDrawingToScreen(p);
        canvas->drawPolyline(line);
        // The band starts again at the last point and ends on the first, as during polygon input.
        NXWRubberband1.SetRubberbandStart(fPointList.back());
        NXWRubberband1.SetRubberbandEnd(fPointList.front());
    }
    // The comment outline at the pointer went with the old buffer: it is put back where the pointer is.
    if (NXWDrawList.DrawAnnotateCursor && NXWDrawList.CursorPosition() != QPoint(-1, -1)) {
        NXWDrawList.SelectionColor = SelectionColor();
        NXWDrawList.SetDrawCanvas(canvas);
        const tvxl::ScopeExit release([this] { NXWDrawList.SetDrawCanvas(nullptr); });
        NXWDrawList.DrawCursor();
    }
}
