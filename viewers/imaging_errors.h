#pragma once
// English texts of the imaging kit's return codes, as the raster page image reports them.

#include <QString>

QString GetLEADErrorText(int code);
