// INI files arrive from other machines and older versions: any bytes must read without a crash, and writing one key
// must change nothing else the file says.
#include "platform/ini/ini_file.h"
#include "platform/ini/text_encoding.h"

#include <cstddef>
#include <cstdint>

namespace {

using Snapshot = std::vector<std::pair<QString, QStringList>>;

Snapshot snapshot(const TMemIniFile &ini)
{
    Snapshot s;
    for (const QString &section : ini.ReadSections())
        s.emplace_back(section, ini.ReadSectionValues(section));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TMemIniFile ini{QString()};
    ini.SetStrings({DecodeText(bytes)});

    const Snapshot before = snapshot(ini);
    for (const auto &[section, values] : before) {
        if (!ini.SectionExists(section))
            __builtin_trap();
        for (const QString &key : ini.ReadSection(section))
            if (!ini.ValueExists(section, key))
                __builtin_trap();
        (void)ini.ReadInteger(section, QStringLiteral("Top"), -1);
        (void)ini.ReadBool(section, QStringLiteral("Flag"), false);
    }

    // Re-reading what would be written gives the same file.
    TMemIniFile again{QString()};
    again.SetStrings(ini.GetStrings());
    if (again.GetStrings() != ini.GetStrings())
        __builtin_trap();

    // One key written into the first section (or a new one) survives a round trip and leaves the rest alone.
    const QString section = before.empty() ? QStringLiteral("New") : before.front().first;
    const QString value = QString::fromLatin1(bytes.left(40)).simplified();
    again.WriteString(section, QStringLiteral("Fuzz Key"), value);
    TMemIniFile written{QString()};
    written.SetStrings(again.GetStrings());
    if (written.ReadString(section, QStringLiteral("fuzz key"), QStringLiteral("<none>")) != value)
        __builtin_trap();
    const auto withoutFuzzKey = [&section](Snapshot s) {
        for (auto &[name, values] : s)
            if (name.compare(section, Qt::CaseInsensitive) == 0)
                values.removeIf(
                    [](const QString &v) { return v.startsWith(QLatin1String("Fuzz Key="), Qt::CaseInsensitive); });
        return s;
    };
    const Snapshot after = withoutFuzzKey(snapshot(written));
    Snapshot expected = withoutFuzzKey(before);
    if (before.empty())
        expected.emplace_back(section, QStringList());
    if (after != expected)
        __builtin_trap();
    return 0;
}
