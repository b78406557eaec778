#pragma once
// Colour spaces of page content and their conversion to RGB: the device spaces, ICC-based spaces by their
// component count, CalGray/CalRGB/Lab, Indexed through its lookup table, Separation and DeviceN through their tint
// transform functions (sampled, exponential, stitching and PostScript calculator), and Pattern. Everything read
// from the file is bounded (table sizes, nesting, calculator steps); what cannot be read converts by the number of
// components given, like a device space.

#include "platform/pdf/pdf_object.h"

#include <QByteArray>

#include <memory>
#include <vector>

struct PdfRGB
{
    double R = 0;
    double G = 0;
    double B = 0;
};

// A PDF function (types 0, 2, 3 and 4).
class PdfFunction
{
public:
    // Null when obj is no readable function.
    static std::shared_ptr<const PdfFunction> FromObject(const PdfObject &obj);
    virtual ~PdfFunction() = default;
    int Inputs() const { return fInputs; }
    int Outputs() const { return fOutputs; }
    // Evaluates at in (Inputs() values); out gets Outputs() values, clipped to the function's range.
    virtual void Evaluate(const double *in, std::vector<double> &out) const = 0;

protected:
    int fInputs = 1;
    int fOutputs = 1;
    std::vector<double> fDomain;
    std::vector<double> fRange;
    void ClipInputs(const double *in, std::vector<double> &x) const;
    void ClipOutputs(std::vector<double> &out) const;
    friend struct PdfFunctionReader;
};

class PdfColourSpace
{
public:
    enum class Family { Gray, RGB, CMYK, Lab, Indexed, Separation, DeviceN, Pattern, Unknown };

    // DeviceGray.
    PdfColourSpace();
    // A device space by its name ("DeviceGray", "DeviceRGB", "DeviceCMYK", "Pattern", also the abbreviations of
    // inline images); Unknown for anything else.
    static PdfColourSpace FromName(const QByteArray &name);
    // A colour space object as found in the resources (a name or an array).
    static PdfColourSpace FromObject(const PdfObject &obj);

    Family Kind() const;
    // Components of a colour in this space; 0 for Unknown (the operands decide) and for an uncoloured Pattern.
    int ComponentCount() const;
    // The standard's initial colour of the space.
    std::vector<double> InitialColour() const;
    PdfRGB ToRGB(const std::vector<double> &components) const;

    struct Impl;

private:
    explicit PdfColourSpace(std::shared_ptr<const Impl> impl);
    std::shared_ptr<const Impl> d;
};
