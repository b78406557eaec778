#pragma once
// Plays a system sound alias or a sound file without waiting for it: every call returns at once and never raises,
// and a new sound replaces the one still playing. Aliases are the names the point sounds and the setup dialog use
// ("SystemAsterisk", ".Default", ...); each stands for a sound name of the XDG sound theme, looked up in the user's
// theme and then in "freedesktop". Whatever cannot be played (no such sound, no audio device, a file that is
// missing or cannot be decoded) is silence.
//
// Every request goes to a sink; the default sink plays through Qt Multimedia (QSoundEffect for WAV files,
// QMediaPlayer for the theme's Ogg files). Tests put a recording sink in its place.

#include <QString>
#include <QStringList>
#include <functional>

struct TSoundRequest
{
    QString Alias;     // the alias asked for; empty for a file
    QString SoundName; // the theme's sound name the alias stands for; empty for a file or an unknown alias
    QString FileName;  // what is played: the theme file found, or the file asked for; empty: silence
};

using TSoundSink = std::function<void(const TSoundRequest &Request)>;
// Replaces where requests go; returns the previous sink. An empty sink restores the player.
TSoundSink SetSoundSink(TSoundSink sink);

// The freedesktop sound name of a system alias ("SystemHand" -> "dialog-error"); empty for an unknown alias.
QString SoundNameOfAlias(const QString &Alias);

// The folders sound themes are looked for in: $XDG_DATA_HOME/sounds, then each of $XDG_DATA_DIRS/sounds.
QStringList SoundThemeFolders();
// The user's sound theme (gtk-sound-theme-name of the GTK settings), "freedesktop" when none is set.
QString CurrentSoundThemeName();
// The file of a sound name in a theme, its parents and "freedesktop"; a name that is not found is tried again
// without its last "-" part ("dialog-question" -> "dialog"). Empty when nothing fits.
QString FindThemeSound(const QString &SoundName, const QString &ThemeName = CurrentSoundThemeName());

// Plays an alias asynchronously; an unknown alias or a sound the theme lacks is silence.
void PlaySoundAlias(const QString &Alias);
// Plays a file asynchronously; an empty name is silence.
void PlaySoundFile(const QString &FileName);
// Stops what is playing.
void StopSound();
