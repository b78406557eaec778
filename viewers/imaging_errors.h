#pragma once
// English texts of the imaging kit's return codes, as the raster page image reports them.

#include <QString>

QString GetLEADErrorText(int code);

// Why a file cannot be opened when its name exists: "<name> is a folder, not a file" or "Permission denied: <name>
// cannot be read". Empty when the name is missing or the file can be read, so the code's own text applies.
QString FileAccessErrorText(const QString &fileName);
