#pragma once
// A viewer for the layer panel and dialog tests: layers held in plain fields, every call that changes something
// written to a log ("vis 2 0", "freeze 1 1", "begin", "end", "layout", "inhibit 1", "pdfinhibit 0").
// As a CAD viewer layer numbers address layers; as a PDF viewer visibility is addressed by group (OCG) and the page
// layers map groups to layer numbers.

#include "viewers/custom_viewer.h"
#include "viewers/viewer_layers.h"

#include <QStringList>

#include <map>
#include <vector>

namespace tvxltest {

struct TFakeLayer
{
    QString Name;
    bool HasEntities = true;
    bool Visible = true;
    bool Frozen = false;
    TColor Color = 0x0000FF;
};

struct TFakePageLayer
{
    int OCG;
    int Layer;
    QString Name;
};

class TRecordingLayerViewer : public TNXWCustomViewer, public ILayerViewerExtras
{
public:
    // A CAD viewer over `layers`.
    explicit TRecordingLayerViewer(std::vector<TFakeLayer> layers) : fLayers(std::move(layers))
    {
        SetViewerType(tv_CAD);
    }
    // A PDF viewer: `layers` by layer number (index 0 the content outside groups), the page's layer list.
    TRecordingLayerViewer(std::vector<TFakeLayer> layers, std::vector<TFakePageLayer> page)
        : fLayers(std::move(layers)), fPage(std::move(page))
    {
        SetViewerType(tv_Vector);
        for (const TFakePageLayer &p : fPage)
            fGroupVisible[p.OCG] = true;
    }

    QStringList Log;
    bool PDFImage = true;

    bool GroupVisible(int ocg) const { return fGroupVisible.at(ocg); }
    const TFakeLayer &Layer(int i) const { return fLayers.at(size_t(i)); }
    TFakeLayer &Layer(int i) { return fLayers.at(size_t(i)); }

    int LayerCount() const override
    {
        // A PDF document's layer count leaves out the content outside groups.
        return ViewerType() == tv_Vector ? int(fLayers.size()) - 1 : int(fLayers.size());
    }
    QString getLayerName(int i) const override { return valid(i) ? fLayers[size_t(i)].Name : QString(); }
    TColor getLayerColor(int i) const override { return valid(i) ? fLayers[size_t(i)].Color : 0; }
    bool getHasEntities(int i) const override { return valid(i) && fLayers[size_t(i)].HasEntities; }
    bool getLayerVisible(int i) const override
    {
        if (ViewerType() == tv_Vector)
            return fGroupVisible.count(i) ? fGroupVisible.at(i) : true;
        return valid(i) ? fLayers[size_t(i)].Visible : true;
    }
    void setLayerVisible(int i, bool value) override
    {
        Log << QStringLiteral("vis %1 %2").arg(i).arg(int(value));
        if (ViewerType() == tv_Vector)
            fGroupVisible[i] = value;
        else if (valid(i))
            fLayers[size_t(i)].Visible = value;
    }
    void BeginUpdate() override { Log << QStringLiteral("begin"); }
    void EndUpdate() override { Log << QStringLiteral("end"); }

    bool getIsFrozen(int i) const override { return valid(i) && fLayers[size_t(i)].Frozen; }
    void FreezeLayer(int i, bool f) override
    {
        Log << QStringLiteral("freeze %1 %2").arg(i).arg(int(f));
        if (valid(i))
            fLayers[size_t(i)].Frozen = f;
    }
    QString CreateFrozenLayerString() const override
    {
        QString s;
        for (const TFakeLayer &l : fLayers)
            s += l.Frozen ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    void UpdateLayout() override { Log << QStringLiteral("layout"); }
    void SetLayerChangeInhibit(bool v) override { Log << QStringLiteral("inhibit %1").arg(int(v)); }
    bool HoldsPDFImage() const override { return PDFImage; }
    void SetPDFPaintInhibit(bool v) override { Log << QStringLiteral("pdfinhibit %1").arg(int(v)); }
    int GetPageLayerCount(int) const override { return int(fPage.size()); }
    QString GetPageLayerName(int, int i) const override { return fPage.at(size_t(i)).Name; }
    int GetPageLayerLayer(int, int i) const override { return fPage.at(size_t(i)).Layer; }
    int GetPageLayerOCG(int, int i) const override { return fPage.at(size_t(i)).OCG; }

private:
    bool valid(int i) const { return i >= 0 && size_t(i) < fLayers.size(); }

    std::vector<TFakeLayer> fLayers;
    std::vector<TFakePageLayer> fPage;
    std::map<int, bool> fGroupVisible;
};

} // namespace tvxltest
