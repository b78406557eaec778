#pragma once
// The style and cell hooks a takeoff window level above must answer, answered as a level without styles, drawing
// data or snapping does: the test levels and the benchmark level share them instead of each spelling them out.

#include "core/drawing_list.h"
#include "takeoff/dig_ctrl_vb.h"

#include <QString>

namespace tvxltest {

template <class Window> class PlainStyles : public Window
{
public:
    using Window::Window;
    // The window's other get_CellInfo overloads stay callable through a level (the second level adds its own).
    using Window::get_CellInfo;

    bool UseStyles() const override { return false; }
    int Style() const override { return 0; }
    QString DrawingData() const override { return QString(); }
    QString DrawingName() const override { return QString(); }
    TNXWCustomDrawingList *DrawingList() const override { return nullptr; }
    void SetStyle(int) override {}
    void ApplyCellStyle() override {}
    TNXWRealPoint SnapPoint(double X, double Y, bool, TTabletAction) override { return {X, Y}; }
    void get_CellInfo(const QString &, QString &, QString &, TColor &, bool &, int &) override {}
};

} // namespace tvxltest
