#pragma once
// The stand-in workbook's window. In this first form it shows one plan drawing in the raster viewer with the view
// tools an estimator uses before any takeoff: fit, zoom in and out, actual size, drag pan, click zoom and zoom to a
// dragged rectangle. The status bar tells the drawing, its size and the zoom.

#include <QMainWindow>
#include <QString>

class QAction;
class QActionGroup;
class QLabel;
class TNXWLEADImage;
class TNXWLEADViewer;

class TWorkbookWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit TWorkbookWindow(QWidget *parent = nullptr);
    ~TWorkbookWindow() override;

    // Loads page 1 of a drawing and fits it. On failure the drawing shown before stays and `error` gets the file
    // name, the imaging kit's text and its code.
    bool OpenDrawing(const QString &fileName, QString *error = nullptr);
    // OpenDrawing, telling the user of a failure in a message box.
    bool OpenDrawingInteractive(const QString &fileName);

    TNXWLEADViewer *Viewer() const { return fViewer; }
    TNXWLEADImage *Image() const { return fImage; }
    QString StatusText() const;

    // The pointer tools of the drawing area: left button pans, zooms by 1.2 (right button back), or zooms to a
    // dragged rectangle. The middle button always pans; Shift gives the zoom, Ctrl+Shift the rectangle.
    enum class PointerTool { Pan, Zoom, ZoomRectangle };
    void SetPointerTool(PointerTool tool);
    PointerTool CurrentPointerTool() const { return fPointerTool; }

    void Fit();
    void ZoomIn();
    void ZoomOut();
    void ActualSize();

private:
    void buildActions();
    void updateStatus();
    void openFromDialog();

    TNXWLEADImage *fImage;
    TNXWLEADViewer *fViewer;
    QLabel *fStatus;
    QActionGroup *fToolGroup = nullptr;
    QAction *fPanAction = nullptr;
    QAction *fZoomAction = nullptr;
    QAction *fRectAction = nullptr;
    PointerTool fPointerTool = PointerTool::Pan;
};
