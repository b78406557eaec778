#pragma once
// A file name shortened to a width in pixels the way status bars show long paths: the first folder and the name are
// kept and the folders between give way, from the left, to "...". The result may still be wider than asked when the
// first folder and the name alone are; the caller decides what to do then. (The recent-files menus shorten further,
// down to the bare name: ui's MinimizeName.)

#include <QFontMetrics>
#include <QString>

namespace vcl {

QString MinimizeName(const QString &FileName, const QFontMetrics &Metrics, int MaxLen);

} // namespace vcl
