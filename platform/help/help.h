#pragma once
// Help is a folder of HTML pages. The help file a form names is either that folder, or a file whose folder of the
// same base name sits beside it ("TallyvaneXL.chm" -> "TallyvaneXL/"), or one HTML page whose folder is the set.
// The contents page is "index.html"; context n is the page "contexts.ini" maps it to (section [Contexts], n=page),
// else "<n>.html". Pages open in the desktop's browser through a replaceable function, so tests open nothing.

#include <QString>
#include <QUrl>
#include <functional>

using TOpenUrlFunction = std::function<bool(const QUrl &url)>;
// Replaces how pages are opened (the default is QDesktopServices::openUrl); returns the previous function. An empty
// function restores the default.
TOpenUrlFunction SetOpenUrlFunction(TOpenUrlFunction open);

// The page of a context (0: the contents page). False with a message when the help file or the page is missing.
bool HelpPageUrl(const QString &helpFile, int context, QUrl *url, QString *error);

// Opens the page of a context. False with a message when there is no help file, no such page, or the browser could
// not be started.
bool ShowHelpContext(const QString &helpFile, int context, QString *error = nullptr);
