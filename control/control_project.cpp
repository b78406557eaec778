// The project texts of the control form: the header it writes and reads back, the project data it reopens a project
// from, and the project defaults.
#include "control/control_form.h"

#include "core/cell_info.h"
#include "core/stored_text.h"
#include "takeoff/digitizer_adapter.h"

#include <cstring>
#include <utility>

QString TTallyvane_IF_Adv::DefaultHeader()
{
    TProjectTexts t;
    t.Job = fIF_Takeoff->Job();
    t.Location = fIF_Takeoff->Location();
    t.Measurement = fIF_Takeoff->Measurement();
    return WriteProjectHeader(fProject, t, fCurrentCell_Info->DrawingIndex, fIF_Takeoff->DrawingCount(),
                              ControlVersion());
}

void TTallyvane_IF_Adv::SetDefaultHeader(const QString &Text)
{
    const TProjectHeaderRead r = ReadProjectHeader(Text, fProject, programDefaults(), ControlVersion());
    fProject = r.Fields;
    fIF_Takeoff->SetJob(r.Texts.Job);
    fIF_Takeoff->SetLocation(r.Texts.Location);
    fIF_Takeoff->SetMeasurement(r.Texts.Measurement);
    fIF_Takeoff->SetVersion(r.Texts.Version);
    fIF_Takeoff->SetCreationVersion(static_cast<int>(r.Texts.CreationVersion));
    fIF_Takeoff->InitDrawingData();
}

void TTallyvane_IF_Adv::SetDefaultData(const QString &Text)
{
    // Raises the index error before anything changes when the counts promise more lines than there are.
    const TProjectData d = ReadProjectData(Text);
    fProject.DefaultHeader = d.DefaultHeader;
    if (!d.HasMarker)
        return;
    fIF_Takeoff->SetJob(d.Texts.Job);
    fIF_Takeoff->SetLocation(d.Texts.Location);
    fIF_Takeoff->SetMeasurement(d.Texts.Measurement);
    fIF_Takeoff->SetVersion(d.Texts.Version);
    fProject.LastDrawing = d.LastDrawing;
    fProject.CreationVersion = d.CreationVersion;
    fIF_Takeoff->SetCreationVersion(static_cast<int>(d.Texts.CreationVersion));
    fIF_Takeoff->InitDrawingData();
    fProject.UpdateRequired = d.UpdateRequired;
    for (const QString &folder : d.PathLines)
        fIF_Takeoff->LoadPathInfo(folder);
    for (const QString &record : d.DrawingLines)
        fIF_Takeoff->LoadDrawingInfo(record, d.Texts.Version);
    if (d.DrawingIndex)
        fIF_Takeoff->SetDrawingIndex(*d.DrawingIndex);
}

void TVorrel_IF_Adv::SetDefaultDataUtf8(std::string Bytes)
{
    // The marker is ASCII: found in the bytes exactly where it would be found in the text.
    const std::string marker = DrawingDataHeader().toStdString();
    if (::memmem(Bytes.data(), Bytes.size(), marker.data(), marker.size())) {
        SetDefaultData(QString::fromUtf8(Bytes.data(), qsizetype(Bytes.size())));
        return;
    }
    // Without it the text is only kept, as SetDefaultData keeps it.
    fProject.DefaultHeader = TUtf8Text::FromUtf8(std::move(Bytes));
}

void TTallyvane_IF_Adv::NewProject()
{
    ApplyProjectDefaults();
    InitCellFromDrawing(*fCurrentCell_Info);
    Clear(true);
}

void TTallyvane_IF_Adv::ApplyDefaults()
{
    fIF_Takeoff->SetDrawingIndex(fProject.LastDrawing);
}

void TTallyvane_IF_Adv::ApplyProjectDefaults()
{
    ::ApplyProjectDefaults(fProject, programDefaults(), true);
}
